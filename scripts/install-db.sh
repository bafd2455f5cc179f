#!/usr/bin/env bash
# Installs the database of a Velmora Desk home: <home>/Database/Velmora.db from src/data/schema.sql
# when it is missing (with the reserved customer 1 and the SystemInfo row), and the user data
# source VelmoraID (SQLite3 ODBC driver, WAL journal, busy timeout) when none of that name exists.
# Safe to run again. The user's odbc.ini is $ODBCINI when set, else where unixODBC looks for it.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 <home>" >&2
  exit 2
fi
home=$(realpath -m "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
# Installed, the schema lies beside this script; in the source tree, in src/data.
schema="$(dirname "$0")/schema.sql"
[ -f "$schema" ] || schema="$here/src/data/schema.sql"
db="$home/Database/Velmora.db"

mkdir -p "$home/Database"
if [ ! -s "$db" ]; then
  tmp="$db.new.$$"
  rm -f "$tmp"
  {
    cat "$schema"
    echo "INSERT INTO Customer (CustomerID, Name, JuminID, Phone, Fax, Mobile, Address, HomePhone, Email, Notes)"
    echo "  VALUES (1, '[Noname]', '             ', '', '', '', '', '', '', '');"
    echo "INSERT INTO SystemInfo (ID, dwWaveSequence, dwGroupID) VALUES (1, 1, 0);"
  } | sqlite3 -bail "$tmp" >/dev/null
  mv "$tmp" "$db"
fi

# The driver: the registered SQLite3 driver's library, else the library where Debian puts it.
driver=$(odbcinst -q -d -n SQLite3 2>/dev/null | sed -n 's/^Driver=//p' | head -n1 || true)
if [ -n "$driver" ] && [ "${driver#/}" = "$driver" ]; then
  driver="/usr/lib/x86_64-linux-gnu/odbc/$driver"
fi
if [ -z "$driver" ] || [ ! -e "$driver" ]; then
  driver=$(dpkg -L libsqliteodbc 2>/dev/null | grep '/libsqlite3odbc\.so$' | head -n1 || true)
fi
if [ -z "$driver" ]; then
  echo "install-db: the SQLite3 ODBC driver (libsqliteodbc) is not installed" >&2
  exit 1
fi

# A data source of that name, the user's or the system's (an office server), is left as it is.
# unixODBC reads the user's data sources where `odbcinst -j` says (the account's home, not $HOME).
user_ini=$(odbcinst -j 2>/dev/null | sed -n 's/^USER DATA SOURCES\.*: //p' | head -n1)
ini=${ODBCINI:-${user_ini:-$HOME/.odbc.ini}}
if [ -f "$ini" ] && grep -qiE '^[[:space:]]*\[VelmoraID\][[:space:]]*$' "$ini"; then
  exit 0
fi
if odbcinst -q -s -n VelmoraID >/dev/null 2>&1; then
  exit 0
fi
mkdir -p "$(dirname "$ini")"
{
  [ -s "$ini" ] && echo
  echo "[VelmoraID]"
  echo "Description=Velmora Desk"
  echo "Driver=$driver"
  echo "Database=$db"
  echo "JournalMode=WAL"
  echo "Timeout=10000"
  echo "NoCreat=1"
  echo "StepAPI=0"
} >> "$ini"
