#!/usr/bin/env bash
# Checks a built Debian package as a user gets it: lintian finds no error, the
# AppStream and desktop files it installs validate, apt installs it, the
# installed korvalo starts on a virtual display and ends with exit code 0
# when its window is closed, and apt removes it again. Needs root.
#   bash scripts/package-check.sh DEB CLOSE_WINDOW_TOOL
# Exits non-zero when any check fails.
set -uo pipefail

deb=$(readlink -f "$1")
closer=$(readlink -f "$2")
status=0
bad() { echo "package-check: FAILED: $*" >&2; status=1; }

[[ -f "$deb" ]] || { echo "package-check: no package $1" >&2; exit 1; }
[[ -x "$closer" ]] || { echo "package-check: no tool $2" >&2; exit 1; }
((EUID == 0)) || { echo "package-check: installing the package needs root" >&2; exit 1; }

echo "package-check: lintian $deb"
lintian --fail-on error --display-info "$deb" || bad "lintian reports errors"

content=$(mktemp -d)
trap 'rm -rf "$content"' EXIT
dpkg-deb -x "$deb" "$content"
for file in "$content"/usr/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$file" || bad "appstreamcli validate ${file#"$content"}"
done
for file in "$content"/usr/share/applications/*.desktop; do
  desktop-file-validate "$file" || bad "desktop-file-validate ${file#"$content"}"
done

export DEBIAN_FRONTEND=noninteractive
if dpkg-query -W -f='${db:Status-Status}' korvalo 2>/dev/null | grep -q '^installed$'; then
  apt-get remove -y -q korvalo >/dev/null
fi
if apt-get install -y -q "$deb"; then
  program=$(command -v korvalo)
  [[ "$program" == /usr/bin/korvalo ]] || bad "korvalo is $program, not /usr/bin/korvalo"
  # On a virtual display of its own, with no ODBC settings but the system's.
  rc=0
  classes=$(mktemp)
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    /usr/bin/korvalo & pid=$!
    if ! "$1" "Korvalo " 30 >"$2"; then kill "$pid"; wait "$pid"; exit 101; fi
    timeout 30 tail --pid="$pid" -f /dev/null || { kill -9 "$pid"; exit 102; }
    wait "$pid"' _ "$closer" "$classes" || rc=$?
  ((rc == 0)) || bad "the installed korvalo, started and closed, ended with $rc"
  # Docks match a window to its menu entry by the window's class.
  shown_class=$(sed -n 's/^class: [^ ]* //p' "$classes")
  rm -f "$classes"
  for file in /usr/share/applications/com.ostrel.Korvalo.desktop; do
    wanted=$(sed -n 's/^StartupWMClass=//p' "$file")
    [[ -n "$wanted" && "$shown_class" == "$wanted" ]] ||
      bad "the window's class \"$shown_class\" is not the StartupWMClass \"$wanted\" of ${file}"
  done
  apt-get remove -y -q korvalo || bad "apt-get remove korvalo"
  [[ ! -e /usr/bin/korvalo ]] || bad "/usr/bin/korvalo is still there after removal"
else
  bad "apt-get install $deb"
fi

((status == 0)) && echo "package-check: passed"
exit "$status"
