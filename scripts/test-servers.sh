#!/usr/bin/env bash
# Throwaway PostgreSQL and MariaDB servers for the driver tests.
#
#   test-servers.sh start DIR   fresh servers on 127.0.0.1, data and logs under
#                               DIR, connection strings in DIR/servers.env
#   test-servers.sh stop DIR    stops them; harmless when nothing runs
#   test-servers.sh halt DIR postgres|mariadb
#                               stops one of them and keeps its data, port
#                               and logins (for tests of a lost server)
#   test-servers.sh resume DIR postgres|mariadb
#                               starts a halted one again as it was
#   test-servers.sh freeze|thaw DIR mariadb
#                               stops and continues the MariaDB process
#                               (SIGSTOP/SIGCONT): a server that holds its
#                               connections open but no longer answers
#
# Each run makes a new admin login "korvalo" with a random password that may
# create databases and users. Nothing of the machine's own database services
# is used or touched.
set -euo pipefail

readonly ADMIN=korvalo
readonly WAIT_SECONDS=30
# Below the kernel's ephemeral range (32768 and up): a client connection's
# own port there would make a server's bind fail although nothing listens.
readonly PG_BASE_PORT=25430
readonly MARIADB_BASE_PORT=23330

die() { echo "test-servers: $*" >&2; exit 1; }
note() { echo "test-servers: $*" >&2; }

usage() { die "usage: $0 start|stop DIR | halt|resume DIR postgres|mariadb | freeze|thaw DIR mariadb"; }

(($# == 2 || $# == 3)) || usage
command=$1
server=${3:-}
mkdir -p "$2"
dir=$(cd "$2" && pwd -P)

is_root() { ((EUID == 0)); }

# Runs a command as a service account: initdb and postgres refuse to run as
# root. Without root the servers simply run as the current user.
as_user() {
  local user=$1; shift
  if is_root; then
    (cd / && runuser -u "$user" -- "$@")
  else
    (cd / && "$@")
  fi
}

own() {
  local user=$1; shift
  if is_root; then chown -R "$user:" "$@"; fi
}

random_password() {
  local password=""
  while ((${#password} < 24)); do
    password+=$(head -c 48 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  done
  printf '%s' "${password:0:24}"
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Not free for a new server when something listens there, or when any socket
# has it as its own port.
port_taken() {
  port_in_use "$1" && return 0
  command -v ss >/dev/null && [[ -n "$(ss -Htan "sport = :$1" 2>/dev/null)" ]]
}

pick_port() {
  local port
  for ((port = $1; port < $1 + 200; port++)); do
    if [[ " ${taken_ports:-} " != *" $port "* ]] && ! port_taken "$port"; then
      taken_ports="${taken_ports:-} $port"
      echo "$port"
      return 0
    fi
  done
  die "no free port on 127.0.0.1 from $1 to $(($1 + 199))"
}

# A driver named by its file so the machine's odbcinst.ini is not needed.
driver_path() {
  local package=$1 file=$2 path
  path=$(dpkg-query -L "$package" 2>/dev/null | grep -m1 "/$file\$" || true)
  [[ -n "$path" && -e "$path" ]] || die "ODBC driver $file not found (package $package; run scripts/install-deps.sh --tests)"
  echo "$path"
}

pg_bin() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
  [[ -x "$bin/initdb" ]] || die "PostgreSQL server binaries not found (run scripts/install-deps.sh --tests)"
  echo "$bin"
}

# Where a server keeps its data, socket and logs: DIR/NAME, unless the service
# account cannot reach DIR (a private home folder) or the socket path would
# exceed the kernel's 107-byte limit. Then a folder under /tmp is used and
# recorded in DIR, so that stop finds it and copies its logs back.
server_home() {
  local name=$1 user=$2 home
  home="$dir/$name"
  mkdir -p "$home"
  own "$user" "$home"
  chmod 700 "$home"
  if ((${#home} > 80)) || ! as_user "$user" test -w "$home"; then
    rm -rf "$home"
    home=$(mktemp -d "/tmp/korvalo-$name.XXXXXX")
    own "$user" "$home"
    echo "$home" >"$dir/$name.location"
    note "$name keeps its data in $home (DIR is too long or not reachable by $user)"
  fi
  echo "$home"
}

home_of() {
  if [[ -f "$dir/$1.location" ]]; then cat "$dir/$1.location"; else echo "$dir/$1"; fi
}

# Waits until a check passes; gives up at once when the server process (if a
# process id is given) has died.
wait_for() {
  local pid=$1; shift
  local deadline=$((SECONDS + WAIT_SECONDS))
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    [[ -z "$pid" ]] || kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
}

show_log() {
  [[ -f "$1" ]] || return 0
  echo "---- last lines of $1" >&2
  tail -n 25 "$1" >&2
  echo "----" >&2
}

# Connects through unixODBC with the given string, ignoring the machine's
# ODBC configuration.
odbc_check() {
  local empty="$dir/odbc-empty"
  mkdir -p "$empty"
  : >"$empty/odbc.ini"
  : >"$empty/odbcinst.ini"
  echo "SELECT 1" | ODBCSYSINI="$empty" ODBCINI="$empty/odbc.ini" isql -k -b -v "$1" >"$dir/$2-odbc-check.log" 2>&1
}

start_postgres() {
  local bin home data port password
  bin=$(pg_bin)
  home=$(server_home postgres postgres)
  data="$home/data"
  port=$(pick_port "$PG_BASE_PORT")
  password=$(random_password)

  printf '%s\n' "$password" >"$home/pwfile"
  own postgres "$home/pwfile"
  chmod 600 "$home/pwfile"
  if ! as_user postgres "$bin/initdb" -D "$data" -U "$ADMIN" --pwfile="$home/pwfile" \
      --auth=scram-sha-256 --encoding=UTF8 --locale=C.UTF-8 --no-sync >"$home/initdb.log" 2>&1; then
    show_log "$home/initdb.log"
    return 1
  fi
  rm -f "$home/pwfile"

  # Durability is worthless for throwaway data; speed is not.
  cat >>"$data/postgresql.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$home'
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
  cat >"$data/pg_hba.conf" <<EOF
local all all scram-sha-256
host  all all 127.0.0.1/32 scram-sha-256
EOF

  if ! as_user postgres "$bin/pg_ctl" -D "$data" -l "$home/postgresql.log" -w -t "$WAIT_SECONDS" start >"$home/pg_ctl.log" 2>&1 \
      || ! wait_for "" "$bin/pg_isready" -q -h 127.0.0.1 -p "$port"; then
    cat "$home/pg_ctl.log" >&2
    show_log "$home/postgresql.log"
    return 1
  fi

  postgres_string="DRIVER={$(driver_path odbc-postgresql psqlodbcw.so)};SERVER=127.0.0.1;PORT=$port;DATABASE=postgres;UID=$ADMIN;PWD=$password"
  postgres_port=$port
}

# The server's options, into the caller's "options" array. --no-defaults
# keeps the machine's my.cnf (its socket, port and data directory) out; the
# character set is the one Debian's own config sets. The packet size takes a
# value past the 16 MiB Korvalo holds of one long text.
mariadb_options() {
  options=(--no-defaults)
  is_root && options+=(--user=mysql)
  options+=(--datadir="$1" --skip-name-resolve
    --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci
    --innodb-buffer-pool-size=128M --innodb-log-file-size=48M
    --innodb-flush-log-at-trx-commit=2 --innodb-doublewrite=0
    --max-allowed-packet=64M)
}

# Starts mariadbd on an installed data folder in HOME; further arguments go
# to the server. The process id is kept in HOME/mariadbd.launched.
launch_mariadb() {
  local home=$1 port=$2; shift 2
  local options
  mariadb_options "$home/data"
  echo "$port" >"$home/port"
  setsid mariadbd "${options[@]}" --port="$port" --bind-address=127.0.0.1 --skip-networking=0 \
    --socket="$home/mariadbd.sock" --pid-file="$home/mariadbd.pid" --log-error="$home/mariadbd.log" \
    --max-connections=200 "$@" \
    </dev/null >>"$home/mariadbd.out" 2>&1 &
  echo "$!" >"$home/mariadbd.launched"
}

start_mariadb() {
  local home data port password
  command -v mariadbd >/dev/null || die "mariadbd not found (run scripts/install-deps.sh --tests)"
  home=$(server_home mariadb mysql)
  data="$home/data"
  port=$(pick_port "$MARIADB_BASE_PORT")
  password=$(random_password)

  # Run by the server before it starts listening (the bootstrap cannot create
  # users). Over TCP with name resolution off the client is 127.0.0.1.
  cat >"$home/admin.sql" <<EOF
CREATE USER '$ADMIN'@'127.0.0.1' IDENTIFIED BY '$password';
CREATE USER '$ADMIN'@'localhost' IDENTIFIED BY '$password';
GRANT ALL PRIVILEGES ON *.* TO '$ADMIN'@'127.0.0.1' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON *.* TO '$ADMIN'@'localhost' WITH GRANT OPTION;
EOF
  own mysql "$home/admin.sql"
  chmod 600 "$home/admin.sql"

  local options
  mariadb_options "$data"
  if ! mariadb-install-db "${options[@]}" --skip-test-db --auth-root-authentication-method=socket \
      >"$home/install.log" 2>&1; then
    show_log "$home/install.log"
    return 1
  fi

  if ! launch_mariadb "$home" "$port" --init-file="$home/admin.sql" \
      || ! wait_for "$(cat "$home/mariadbd.launched")" env MYSQL_PWD="$password" mariadb-admin --no-defaults \
        --protocol=tcp -h 127.0.0.1 -P "$port" -u "$ADMIN" --connect-timeout=2 status; then
    show_log "$home/mariadbd.log"
    show_log "$home/mariadbd.out"
    return 1
  fi
  rm -f "$home/admin.sql"

  mariadb_string="DRIVER={$(driver_path odbc-mariadb libmaodbc.so)};SERVER=127.0.0.1;PORT=$port;UID=$ADMIN;PWD=$password"
  mariadb_port=$port
}

stop_postgres() {
  local home bin data pid
  home=$(home_of postgres)
  data="$home/data"
  [[ -f "$data/postmaster.pid" ]] || return 0
  bin=$(pg_bin)
  if ! as_user postgres "$bin/pg_ctl" -D "$data" -m fast -w -t "$WAIT_SECONDS" stop >/dev/null 2>&1; then
    pid=$(head -n1 "$data/postmaster.pid" 2>/dev/null || true)
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
      note "PostgreSQL did not stop in time; ending it"
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
}

stop_mariadb() {
  local home pid
  home=$(home_of mariadb)
  for file in "$home/mariadbd.pid" "$home/mariadbd.launched"; do
    [[ -f "$file" ]] || continue
    pid=$(head -n1 "$file" 2>/dev/null || true)
    [[ "$pid" =~ ^[0-9]+$ ]] || continue
    # Only a mariadbd of ours: a stale file may name a reused process id.
    [[ "$(cat "/proc/$pid/comm" 2>/dev/null)" == mariadbd ]] || continue
    kill -TERM "$pid" 2>/dev/null || continue
    local deadline=$((SECONDS + WAIT_SECONDS))
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.2; done
    if kill -0 "$pid" 2>/dev/null; then
      note "MariaDB did not stop in time; ending it"
      kill -KILL "$pid" 2>/dev/null || true
    fi
  done
  rm -f "$home/mariadbd.launched"
}

# A server kept outside DIR leaves its logs in DIR and its data nowhere.
forget_outside_homes() {
  local name home
  for name in postgres mariadb; do
    [[ -f "$dir/$name.location" ]] || continue
    home=$(cat "$dir/$name.location")
    mkdir -p "$dir/$name-logs"
    cp -f "$home"/*.log "$home"/*.out "$dir/$name-logs/" 2>/dev/null || true
    [[ "$home" == /tmp/korvalo-* ]] && rm -rf "$home"
    rm -f "$dir/$name.location"
  done
}

stop_all() {
  stop_postgres
  stop_mariadb
  forget_outside_homes
}

start_all() {
  stop_all
  rm -rf "$dir/postgres" "$dir/mariadb" "$dir/postgres-logs" "$dir/mariadb-logs" "$dir/servers.env"

  if ! start_postgres; then
    stop_all
    die "PostgreSQL could not start (logs in $(home_of postgres))"
  fi
  if ! start_mariadb; then
    stop_all
    die "MariaDB could not start (logs in $(home_of mariadb))"
  fi

  if ! odbc_check "$postgres_string" postgres; then
    cat "$dir/postgres-odbc-check.log" >&2
    stop_all
    die "PostgreSQL is up but the ODBC driver cannot log in"
  fi
  if ! odbc_check "$mariadb_string" mariadb; then
    cat "$dir/mariadb-odbc-check.log" >&2
    stop_all
    die "MariaDB is up but the ODBC driver cannot log in"
  fi

  (
    umask 077
    cat >"$dir/servers.env" <<EOF
# Admin logins of the throwaway servers; made anew by every start.
export KORVALO_TEST_POSTGRES='$postgres_string'
export KORVALO_TEST_MARIADB='$mariadb_string'
EOF
  )
  note "PostgreSQL on 127.0.0.1:$postgres_port, MariaDB on 127.0.0.1:$mariadb_port; connection strings in $dir/servers.env"
}

resume_postgres() {
  local home bin
  home=$(home_of postgres)
  bin=$(pg_bin)
  [[ -f "$home/data/postgresql.conf" ]] || die "no PostgreSQL was started in $dir"
  [[ -f "$home/data/postmaster.pid" ]] && return 0
  as_user postgres "$bin/pg_ctl" -D "$home/data" -l "$home/postgresql.log" -w -t "$WAIT_SECONDS" start \
    >"$home/pg_ctl.log" 2>&1 || { cat "$home/pg_ctl.log" >&2; die "PostgreSQL did not start again"; }
}

resume_mariadb() {
  local home port
  home=$(home_of mariadb)
  [[ -f "$home/port" ]] || die "no MariaDB was started in $dir"
  port=$(cat "$home/port")
  port_in_use "$port" && return 0
  launch_mariadb "$home" "$port"
  wait_for "$(cat "$home/mariadbd.launched")" port_in_use "$port" \
    || { show_log "$home/mariadbd.log"; die "MariaDB did not start again"; }
}

# Sends a signal to our own mariadbd only: a stale file may name a reused
# process id.
signal_mariadb() {
  local pid
  pid=$(head -n1 "$(home_of mariadb)/mariadbd.pid" 2>/dev/null || true)
  [[ "$pid" =~ ^[0-9]+$ && "$(cat "/proc/$pid/comm" 2>/dev/null)" == mariadbd ]] || die "MariaDB is not running"
  kill "-$1" "$pid"
}

one_server() {
  [[ "$server" == postgres || "$server" == mariadb ]] || usage
  "$1_$server"
}

case "$command" in
  start) start_all ;;
  stop) stop_all; rm -f "$dir/servers.env" ;;
  halt) one_server stop ;;
  resume) one_server resume ;;
  freeze) [[ "$server" == mariadb ]] || usage; signal_mariadb STOP ;;
  thaw) [[ "$server" == mariadb ]] || usage; signal_mariadb CONT ;;
  *) usage ;;
esac
