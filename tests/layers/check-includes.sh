#!/usr/bin/env bash
# Fails when a file under the given source folder includes a header of a layer
# above its own, or of its sibling. The layers, lowest first:
#   core <- odbc <- data <- view <- catalogue, sql <- app <- the program
# A folder that is not in this order fails too, so a new one must be placed.
set -uo pipefail

src=${1:?usage: check-includes.sh SOURCE_FOLDER}
cd "$src" || exit 2

# One line per file ("file") and per quoted include ("file:line:text").
{
  find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) | sed 's|^\./||'
  grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' . |
    sed 's|^\./||'
} | sort | awk '
  BEGIN {
    split("core odbc data view catalogue sql app program", names, " ")
    split("0 1 2 3 4 4 5 6", ranks, " ")
    for (i in names) rank[names[i]] = ranks[i]
  }
  function layerOf(path) { return index(path, "/") ? substr(path, 1, index(path, "/") - 1) : "program" }
  !/:[0-9]+:/ {
    layer = layerOf($0)
    if (!(layer in rank)) { print $0 ": folder \x27" layer "\x27 is not in the layer order"; offences++ }
    next
  }
  {
    split($0, part, ":")
    file = part[1]; number = part[2]
    layer = layerOf(file)
    if (!(layer in rank)) next
    header = $0; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
    if (!index(header, "/")) next   # beside the file
    target = layerOf(header)
    if (!(target in rank)) next     # not one of ours
    if (rank[target] > rank[layer] || (rank[target] == rank[layer] && target != layer)) {
      print file ":" number ": " layer " includes " header; offences++
    }
  }
  END {
    if (offences) { print offences " offences against the layer order"; exit 1 }
    print "every include follows the layer order"
  }'
