#!/usr/bin/env bash
# A PostgreSQL server of the tests' own, for one test run:
#   pg-test-server.sh start <state file>   initdb and start in a new temporary folder, listening on
#                                          a Unix socket in that folder and on loopback only; the
#                                          log-in "Admin" (password KZWP, the installation's
#                                          default) and the template database velmora_template
#                                          made by install-db.sh's server form
#   pg-test-server.sh stop <state file>    stop it and remove the folder
# The state file gets the folder (the socket's host), the port and a password file for the tests'
# log-in, as shell assignments.
# initdb refuses root, so under root the server runs as the user nobody.
set -euo pipefail

usage() { echo "usage: $0 start|stop <state file>" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
state=$2
here=$(cd "$(dirname "$0")/.." && pwd)

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "pg-test-server: the PostgreSQL server (package postgresql) is not installed" >&2
  exit 1
fi

as_server() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  local folder=$1
  if [ -f "$folder/data/postmaster.pid" ]; then
    as_server "$bindir/pg_ctl" -D "$folder/data" -m fast -w -t 30 stop >/dev/null 2>&1 \
      || as_server "$bindir/pg_ctl" -D "$folder/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$folder"
}

case "$action" in
stop)
  if [ -f "$state" ]; then
    # shellcheck disable=SC1090
    . "$state"
    [ -n "${PGTEST_HOST:-}" ] && [ -d "$PGTEST_HOST" ] && stop_server "$PGTEST_HOST"
    rm -f "$state"
  fi
  exit 0
  ;;
start) ;;
*) usage ;;
esac

# A server of an earlier run that was not stopped goes first.
if [ -f "$state" ]; then
  bash "$0" stop "$state"
fi

folder=$(mktemp -d /tmp/velmora-pg.XXXXXX)
trap 'stop_server "$folder"' ERR
chmod 0755 "$folder"
serveruser=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  serveruser=nobody
  chown nobody: "$folder"
fi

as_server "$bindir/initdb" -D "$folder/data" -U "$serveruser" -E UTF8 --locale=C.UTF-8 \
  --auth-local=peer --auth-host=scram-sha-256 >"$folder/initdb.log" 2>&1 \
  || { cat "$folder/initdb.log" >&2; false; }
# The server's own account by peer, every other log-in by password; nothing but loopback.
as_server tee "$folder/data/pg_hba.conf" >/dev/null <<EOF
local all $serveruser peer
local all all scram-sha-256
host all all 127.0.0.1/32 scram-sha-256
EOF
# Tests need no durability; each test case's process holds a few connections.
as_server tee -a "$folder/data/postgresql.conf" >/dev/null <<EOF
listen_addresses = '127.0.0.1'
unix_socket_directories = '$folder'
max_connections = 300
shared_buffers = 64MB
fsync = off
synchronous_commit = off
full_page_writes = off
EOF

# A free port on loopback: other test runs on this machine may have one of their own.
port=""
for _ in $(seq 1 20); do
  try=$((20000 + RANDOM % 30000))
  if as_server "$bindir/pg_ctl" -D "$folder/data" -l "$folder/server.log" -o "-p $try" -w -t 30 start >/dev/null 2>&1; then
    port=$try
    break
  fi
done
if [ -z "$port" ]; then
  echo "pg-test-server: the server did not start" >&2
  cat "$folder/server.log" >&2 || true
  false
fi

superuser_sql() { as_server "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$folder" -p "$port" -U "$serveruser" -d postgres; }
# The password goes to the server through standard input, never on a command line.
superuser_sql <<'EOF'
CREATE ROLE "Admin" LOGIN CREATEDB CREATEROLE PASSWORD 'KZWP';
CREATE DATABASE velmora_template OWNER "Admin";
EOF

# The template gets its schema the way an office's database does: install-db.sh's server form,
# here with a scratch home and data-source files of its own.
scratch="$folder/install"
mkdir -p "$scratch/odbc"
ODBCINI="$scratch/odbc/odbc.ini" ODBCSYSINI="$scratch/odbc" \
  bash "$here/scripts/install-db.sh" --host "$folder" --port "$port" --database velmora_template --user Admin "$scratch/home" >/dev/null
rm -rf "$scratch"
superuser_sql <<'EOF'
ALTER DATABASE velmora_template IS_TEMPLATE true;
EOF

# The tests' own log-in through a password file of theirs, readable by the test user alone.
(umask 077 && printf '*:*:*:Admin:KZWP\n' >"$folder/pgpass")

trap - ERR
{
  echo "PGTEST_HOST=$folder"
  echo "PGTEST_PORT=$port"
  echo "PGTEST_PASSFILE=$folder/pgpass"
} >"$state"
