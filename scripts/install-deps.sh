#!/usr/bin/env bash
# Installs the Debian 12 packages Korvalo needs.
#   install-deps.sh          what building and running it need (scripts/run.sh)
#   install-deps.sh --tests  that and what the tests, benchmarks, fuzzing and
#                            the package checks add (scripts/test.sh)
# Cheap when everything is present: apt is only touched for missing packages.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  unixodbc-dev
  # run: driver manager, drivers, SVG icon plugin, fonts, X client libraries
  unixodbc odbcinst libsqliteodbc odbc-postgresql odbc-mariadb
  libqt6svg6 fonts-dejavu-core libxkbcommon-x11-0 libxcb-cursor0
  # the demo database
  sqlite3
  # the Debian package (scripts/package.sh): its library dependencies
  dpkg-dev file
)

case "${1:-}" in
  "") ;;
  --tests)
    packages+=(
      # fuzzing and sanitizer builds with clang
      clang libclang-rt-14-dev
      # benchmarks (native SQLite API, Qt's ODBC plugin)
      libsqlite3-dev libqt6sql6-odbc
      # throwaway test servers
      postgresql mariadb-server mariadb-client
      # end-to-end tests under a virtual display, screenshots
      xvfb xauth x11-apps imagemagick xdotool
      # benchmarks across a delayed link (scripts/far-link.sh)
      vde2 socat iproute2
      # a link that drops packets (tst_droppedlink) and its slow servers
      nftables python3
      # the Debian package's checks
      lintian appstream desktop-file-utils
    )
    ;;
  *)
    echo "install-deps: unknown option $1 (use --tests or nothing)" >&2
    exit 2
    ;;
esac

declare -A installed=()
while read -r name status; do
  [[ "$status" == installed ]] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for package in "${packages[@]}"; do
  [[ -n "${installed[$package]:-}" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if ((EUID != 0)); then
  echo "install-deps: missing packages: ${missing[*]}" >&2
  echo "install-deps: run as root (or install them with sudo apt-get install)" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive

# The packaged database servers must not start as system services: tests run
# private servers of their own. A policy-rc.d answering 101 makes the
# maintainer scripts skip every service start; only ours is removed again.
policy=/usr/sbin/policy-rc.d
own_policy=0
if [[ ! -e "$policy" ]]; then
  printf '#!/bin/sh\nexit 101\n' >"$policy"
  chmod 755 "$policy"
  own_policy=1
fi
cleanup() { if ((own_policy)); then rm -f "$policy"; fi; }
trap cleanup EXIT

apt-get update -q
apt-get install -y -q --no-install-recommends \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold \
  "${missing[@]}"
