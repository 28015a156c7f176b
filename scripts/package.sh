#!/usr/bin/env bash
# Builds the Debian package korvalo_<version>_amd64.deb with cpack from a
# release build: the build folder given; else build/release, the folder
# run.sh and the test command build, brought up to date (nothing to do where
# it is current); else build/package, made for the program alone. Prints the
# package's path as its last line.
#   bash scripts/package.sh [BUILD_DIR]
set -euo pipefail

cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.."

dir=${1:-}
if [[ -z "$dir" ]]; then
  dir=build/package
  if grep -qs '^CMAKE_BUILD_TYPE:STRING=Release$' build/release/CMakeCache.txt; then
    dir=build/release
  fi
fi
if [[ ! -f "$dir/CMakeCache.txt" ]]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKORVALO_BUILD_TESTS=OFF -DKORVALO_BUILD_BENCHMARKS=OFF >&2
fi
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$dir/CMakeCache.txt" || {
  echo "package: $dir is not a release build" >&2
  exit 1
}
cmake --build "$dir" -j2 >&2

out=$(readlink -f "$dir")/deb
rm -rf "$out"
(cd "$dir" && cpack -G DEB -B "$out" >&2)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
deb="$out/korvalo_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || { echo "package: cpack made no $deb" >&2; exit 1; }
echo "$deb"
