#!/usr/bin/env bash
# Installs what is missing, builds the release build, prepares the demo
# database and starts Korvalo with a private ODBC configuration in which the
# DSN "Demo" names that database. The program reads no command line.
set -euo pipefail

cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.."
root=$(pwd -P)

bash scripts/install-deps.sh

# The build folder another user made (root, by an earlier run) cannot be
# written to: this user then builds in a folder of its own.
build="$root/build"
owned_by_another() {
  local path
  for path in "$build" "$build/release" "$build/release/CMakeCache.txt" "$build/release/build.ninja" "$build/demo"; do
    [[ -e "$path" && ! -w "$path" ]] && return 0
  done
  [[ ! -e "$build" && ! -w "$root" ]]
}
if owned_by_another; then
  build="${XDG_CACHE_HOME:-$HOME/.cache}/korvalo"
  echo "run: $root/build is not writable by $(id -un); building in $build instead" >&2
fi
release="$build/release"

# A build folder configured with another generator cannot be reused.
if [[ -f "$release/CMakeCache.txt" ]] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$release/CMakeCache.txt"; then
  rm -rf "$release"
fi
# The benchmarks need libraries that only the test command installs.
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVALO_BUILD_BENCHMARKS=OFF
# Only the program: the test command builds the rest.
cmake --build "$release" -j2 --target korvalo

demo="$build/demo"
database="$demo/demo.sqlite"
mkdir -p "$demo"
if [[ ! -f "$database" || demo/demo.sql -nt "$database" ]]; then
  echo "run: building the demo database $database"
  rm -f "$database.new"
  sqlite3 -bail "$database.new" <demo/demo.sql
  mv -f "$database.new" "$database"
fi

bash scripts/demo-odbc.sh "$demo" "$database"

# unixODBC reads odbcinst.ini and the system odbc.ini from ODBCSYSINI and the
# user DSNs from ODBCINI: both point here, so /etc and the home folder are
# neither read nor written.
export ODBCSYSINI="$demo"
export ODBCINI="$demo/odbc.ini"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  cat >&2 <<EOF
run: no display: neither DISPLAY nor WAYLAND_DISPLAY is set, so the window has
run: nowhere to appear. Build and demo database are ready. Start it on a desktop
run: session, or on a virtual display:  xvfb-run -a bash scripts/run.sh
EOF
  exit 1
fi

echo "run: starting Korvalo; type DSN=Demo into the connection string field and press Connect"
exec "$release/src/korvalo"
