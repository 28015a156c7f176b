#!/usr/bin/env bash
# Writes the demo's private ODBC configuration into a folder: odbcinst.ini
# with every driver the machine has installed, under its usual name (the
# names the README's strings use, such as "PostgreSQL Unicode"), and odbc.ini
# with the DSN "Demo" for a database file.
# Usage: demo-odbc.sh FOLDER DATABASE
set -euo pipefail

folder=$1
database=$2

driver=$(dpkg-query -L libsqliteodbc 2>/dev/null | grep -m1 '/libsqlite3odbc\.so$' || true)
[[ -n "$driver" ]] || { echo "demo-odbc: the SQLite ODBC driver (libsqliteodbc) is not installed" >&2; exit 1; }

# The machine's own driver list, whatever ODBCSYSINI this script runs with.
system_drivers=$(env -u ODBCSYSINI -u ODBCINI odbcinst -j 2>/dev/null | sed -n 's/^DRIVERS\.*: //p')
[[ -n "$system_drivers" ]] || system_drivers=/etc/odbcinst.ini

mkdir -p "$folder"
{
  cat <<INI
[SQLite3]
Description=SQLite 3 ODBC driver
Driver=$driver

INI
  # Every other section, as installed (a driver named by its file alone is
  # found in the driver manager's own folder).
  if [[ -r "$system_drivers" ]]; then
    awk '/^\[/ { keep = ($0 != "[SQLite3]" && $0 != "[ODBC]") } keep' "$system_drivers"
  fi
} >"$folder/odbcinst.ini"
# The driver manager resolves an empty data source name ("DSN=") to the
# first section of odbc.ini. This first section names no driver, so that such
# a Connect fails as "not found" and no data source is the default; without
# it "DSN=" would open the SQLite driver on a new file named after the text.
cat >"$folder/odbc.ini" <<INI
[Default]
Driver=

[Demo]
Description=Korvalo demo database
Driver=SQLite3
Database=$database
INI
