#!/usr/bin/env bash
# The test command: installs what is missing, builds a release build and a
# sanitizer build, starts throwaway PostgreSQL and MariaDB servers, runs the
# whole suite on both builds, builds and checks the Debian package, then runs
# the fuzz targets for a minute each. Exits non-zero when a build fails, a
# server cannot start, any test fails, the package or one of its checks fails,
# or a fuzz target finds a failure.
set -uo pipefail

cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/.."

servers=build/test-servers

fail() { echo "test: $*" >&2; exit 1; }

bash scripts/install-deps.sh --tests || fail "installing the dependencies failed"

build() {
  local dir=$1; shift
  # A build folder configured with another generator cannot be reused.
  if [[ -f "$dir/CMakeCache.txt" ]] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  cmake -S . -B "$dir" -G Ninja "$@" && cmake --build "$dir" -j2
}

# Tests and benchmarks are named: scripts/run.sh configures the release build
# without the benchmarks, whose libraries only this command installs.
all=(-DKORVALO_BUILD_TESTS=ON -DKORVALO_BUILD_BENCHMARKS=ON)
build build/release -DCMAKE_BUILD_TYPE=Release "${all[@]}" || fail "the release build failed"
build build/asan -DCMAKE_BUILD_TYPE=Debug -DKORVALO_SANITIZE=ON "${all[@]}" || fail "the sanitizer build failed"

trap 'bash scripts/test-servers.sh stop "$servers"' EXIT
trap 'exit 130' INT TERM
servers_up=1
if bash scripts/test-servers.sh start "$servers"; then
  # shellcheck source=/dev/null
  source "$servers/servers.env"
else
  servers_up=0
  echo "test: the database servers could not start; their tests will be skipped and this run fails" >&2
fi

passed=0 failed=0 skipped=0 status=0

# Runs one build's suite and adds its counts from ctest's own report.
run_suite() {
  local dir=$1 log
  log="$dir/ctest.log"
  echo "test: ctest on $dir"
  ctest --test-dir "$dir" --output-on-failure --timeout 900 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local summary total bad skip
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1)
  if [[ -z "$summary" ]]; then
    echo "test: ctest on $dir gave no summary" >&2
    status=1
    return
  fi
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
  bad=$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$summary")
  skip=$(grep -cE '\*\*\*Skipped|Skipped[[:space:]]+[0-9.]+ sec' "$log" || true)
  passed=$((passed + total - bad - skip))
  failed=$((failed + bad))
  skipped=$((skipped + skip))
  ((rc == 0 && total > 0)) || status=1
}

run_suite build/release
run_suite build/asan

bash scripts/test-servers.sh stop "$servers"
trap - EXIT INT TERM

# The Debian package from the release build, checked, installed and removed.
echo "test: the Debian package"
package_status=0
if deb=$(bash scripts/package.sh build/release | tail -n1); then
  bash scripts/package-check.sh "$deb" build/release/tests/package/korvalo-close-window || package_status=1
else
  package_status=1
fi
((package_status == 0)) || { echo "test: FAILED: the Debian package failed to build or its checks failed" >&2; status=1; }

# The fuzz targets, each for a bounded time (fuzz/run).
echo "test: fuzzing"
fuzz_status=0
bash fuzz/run || fuzz_status=1
((fuzz_status == 0)) || { echo "test: FAILED: a fuzz target failed" >&2; status=1; }

((servers_up)) || { echo "test: FAILED: the database servers could not start" >&2; status=1; }
echo "ctest: $passed passed, $failed failed, $skipped skipped"
exit "$status"
