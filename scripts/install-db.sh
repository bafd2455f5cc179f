#!/usr/bin/env bash
# Installs the database of a Velmora Desk home: <home>/Database/Velmora.db from src/data/schema.sql
# when it is missing (with the reserved customer 1 and the SystemInfo row), and the user data
# source VelmoraID (SQLite3 ODBC driver, WAL journal, busy timeout) when none of that name exists.
# A database of an older schema (its user_version below the one schema.sql sets) is brought up to
# the current one in one transaction, keeping every row. Safe to run again. The user's odbc.ini is $ODBCINI when set, else where unixODBC looks for it.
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

# The schema's version, as schema.sql records it in user_version.
schema_version() {
  sed -n 's/^PRAGMA user_version = \([0-9][0-9]*\);.*/\1/p' "$schema" | head -n1
}

# Brings the database up to schema.sql when it is older: tables the schema has and the database
# lacks are made; a table whose columns differ is made anew from the schema and every row copied
# in key (rowid) order, a new integer key taking each row's rowid; views, triggers and indexes are
# made from the schema; the day summaries are counted again from the calls. One transaction, so
# a failure leaves the database as it was. A column the schema no longer has stops the upgrade.
upgrade_database() (
  local want have ref sql
  want=$(schema_version)
  have=$(sqlite3 -readonly "$db" 'PRAGMA user_version;')
  if [ -z "$want" ] || [ "$have" -ge "$want" ]; then
    return 0
  fi
  ref="$db.schema.$$" sql="$db.upgrade.$$"
  rm -f "$ref" "$sql"
  trap 'rm -f "$ref" "$sql"' EXIT
  sqlite3 -bail "$ref" <"$schema" >/dev/null

  q() { sqlite3 -bail -batch -noheader -list "$@"; }
  quote() { printf '"%s"' "${1//\"/\"\"}"; }
  columns() { q "$1" "SELECT name FROM pragma_table_info('${2//\'/\'\'}') ORDER BY cid;"; }
  {
    echo ".bail on"
    echo ".timeout 10000"
    echo "BEGIN IMMEDIATE;"
    # Views and triggers first, so that no table is held by them while it is made anew.
    q "$db" "SELECT 'DROP ' || upper(type) || ' IF EXISTS \"' || replace(name, '\"', '\"\"') || '\";'
             FROM sqlite_master WHERE type IN ('trigger', 'view');"
    local table old new column key list
    while IFS= read -r table; do
      old=$(columns "$db" "$table")
      new=$(columns "$ref" "$table")
      if [ -z "$old" ]; then
        q "$ref" "SELECT sql || ';' FROM sqlite_master WHERE type = 'table' AND name = '${table//\'/\'\'}';"
        continue
      fi
      [ "$old" = "$new" ] && continue
      list="" key=""
      while IFS= read -r column; do
        if ! grep -qixF -- "$column" <<<"$new"; then
          echo "install-db: the schema has no column $column of $table; the database is left as it is" >&2
          return 1
        fi
        list+="${list:+, }$(quote "$column")"
      done <<<"$old"
      # A key the old table did not have takes the rowid each row already had.
      key=$(q "$ref" "SELECT name FROM pragma_table_info('${table//\'/\'\'}') WHERE pk = 1 AND upper(type) = 'INTEGER'
                      AND (SELECT count(*) FROM pragma_table_info('${table//\'/\'\'}') WHERE pk > 0) = 1;")
      if [ -n "$key" ] && grep -qixF -- "$key" <<<"$old"; then key=""; fi
      local t saved
      t=$(quote "$table") saved=$(quote "${table}_before_upgrade")
      echo "ALTER TABLE $t RENAME TO $saved;"
      q "$ref" "SELECT sql || ';' FROM sqlite_master WHERE type = 'table' AND name = '${table//\'/\'\'}';"
      if [ -n "$key" ]; then
        echo "INSERT INTO $t ($list, $(quote "$key")) SELECT $list, rowid FROM $saved ORDER BY rowid;"
      else
        echo "INSERT INTO $t ($list) SELECT $list FROM $saved ORDER BY rowid;"
      fi
      echo "DROP TABLE $saved;"
    done < <(q "$ref" "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid;")
    q "$ref" "SELECT replace(replace(sql, 'CREATE INDEX ', 'CREATE INDEX IF NOT EXISTS '),
                     'CREATE UNIQUE INDEX ', 'CREATE UNIQUE INDEX IF NOT EXISTS ') || ';'
              FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY rowid;"
    q "$ref" "SELECT sql || ';' FROM sqlite_master WHERE type IN ('trigger', 'view') ORDER BY rowid;"
    # The day summaries are what the triggers would have made of every call.
    local calls
    for calls in CallerLog Dialbook; do
      cat <<SQL
DELETE FROM ${calls}Days;
INSERT INTO ${calls}Days (StartDay, EndDay, Calls, Seconds)
SELECT coalesce(date(StartDateTime), ''), coalesce(date(EndDateTime), ''), count(*), coalesce(sum(Duration), 0)
FROM $calls GROUP BY 1, 2;
SQL
    done
    echo "PRAGMA user_version = $want;"
    echo "COMMIT;"
  } >"$sql"
  if ! sqlite3 -bail "$db" <"$sql" >/dev/null; then
    echo "install-db: the database $db could not be upgraded to schema $want; it is left as it was" >&2
    return 1
  fi
)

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
else
  upgrade_database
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
