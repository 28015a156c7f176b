#!/usr/bin/env bash
# Fails when a file under the given source folder includes a header of a layer
# above its own, or of its sibling. The layers, lowest first:
#   core <- odbc <- data <- view <- catalogue, sql <- app <- the program
# A folder that is not in this order fails too, so a new one must be placed.
set -uo pipefail

src=${1:?usage: check-includes.sh SOURCE_FOLDER}
cd "$src" || exit 2

rank() {
  case $1 in
    core) echo 0 ;;
    odbc) echo 1 ;;
    data) echo 2 ;;
    view) echo 3 ;;
    catalogue | sql) echo 4 ;;
    app) echo 5 ;;
    program) echo 6 ;;
    *) echo -1 ;;
  esac
}

offences=0
while IFS= read -r file; do
  file=${file#./}
  if [[ $file == */* ]]; then layer=${file%%/*}; else layer=program; fi
  own=$(rank "$layer")
  if ((own < 0)); then
    echo "$file: folder '$layer' is not in the layer order"
    offences=$((offences + 1))
    continue
  fi
  while IFS= read -r line; do
    number=${line%%:*}
    header=$(sed -E 's/^[^"]*"([^"]*)".*/\1/' <<<"${line#*:}")
    # A header named without a folder sits beside the file.
    [[ $header == */* ]] || continue
    target=${header%%/*}
    other=$(rank "$target")
    ((other < 0)) && continue # not one of ours (a system or generated path)
    if ((other > own)) || { ((other == own)) && [[ $target != "$layer" ]]; }; then
      echo "$file:$number: $layer includes $header"
      offences=$((offences + 1))
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) | sort)

if ((offences > 0)); then
  echo "$offences offences against the layer order"
  exit 1
fi
echo "every include follows the layer order"
