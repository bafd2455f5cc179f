#!/usr/bin/env bash
# Installs the database of a Velmora Desk home and registers the user data source VelmoraID.
#
#   install-db.sh <home>
#     The desk's own database: <home>/Database/Velmora.db from schema.sql when it is missing (with
#     the reserved customer 1 and the SystemInfo row), and VelmoraID on the SQLite3 ODBC driver
#     (WAL journal, busy timeout) when no data source of that name exists. A database of an older
#     schema (its user_version below the one schema.sql sets) is brought up to the current one in
#     one transaction, keeping every row.
#
#   install-db.sh --host <host> [--port <port>] --database <name> [--user <user>] <home>
#     An office's database on a PostgreSQL server, shared by several desks: the schema of
#     schema-pg.sql in that (existing) database when it has none yet (one of an older schema is
#     brought up to the current one in one transaction, keeping every row), and VelmoraID on the
#     PostgreSQL ODBC driver in place of the user's own entry of that name. The user is the log-in
#     the programs use, Velmora.ini [Install] "Database UID" (default Admin); the password is that
#     file's "Database PWD" (default KZWP) and reaches the server through a private password file
#     only, never a command line, and is not written into the data source.
#
# Safe to run again. The user's odbc.ini is $ODBCINI when set, else where unixODBC looks for it.
set -euo pipefail

usage() {
  echo "usage: $0 [--host <host> [--port <port>] --database <name> [--user <user>]] <home>" >&2
  exit 2
}

pg_host="" pg_port=5432 pg_database="" pg_user=""
while [ $# -gt 1 ]; do
  case "$1" in
    --host) pg_host=$2 ;;
    --port) pg_port=$2 ;;
    --database) pg_database=$2 ;;
    --user) pg_user=$2 ;;
    *) usage ;;
  esac
  shift 2 || usage
done
[ $# -eq 1 ] || usage
if [ -n "$pg_host$pg_database$pg_user" ] && { [ -z "$pg_host" ] || [ -z "$pg_database" ]; }; then
  usage
fi
case "$pg_port" in '' | *[!0-9]*) usage ;; esac

home=$(realpath -m "$1")
here=$(cd "$(dirname "$0")/.." && pwd)
# Installed, the schemas lie beside this script; in the source tree, in src/data.
schema_file() {
  if [ -f "$(dirname "$0")/$1" ]; then echo "$(dirname "$0")/$1"; else echo "$here/src/data/$1"; fi
}

# The user's odbc.ini, where unixODBC reads the user's data sources (the account's home, not $HOME).
user_ini=$(odbcinst -j 2>/dev/null | sed -n 's/^USER DATA SOURCES\.*: //p' | head -n1)
ini=${ODBCINI:-${user_ini:-$HOME/.odbc.ini}}

# The library of a registered ODBC driver, else the named library of the Debian package.
driver_library() {
  local name=$1 package=$2 library=$3 driver
  driver=$(odbcinst -q -d -n "$name" 2>/dev/null | sed -n 's/^Driver=//p' | head -n1 || true)
  if [ -n "$driver" ] && [ "${driver#/}" = "$driver" ]; then
    driver="/usr/lib/x86_64-linux-gnu/odbc/$driver"
  fi
  if [ -z "$driver" ] || [ ! -e "$driver" ]; then
    driver=$(dpkg -L "$package" 2>/dev/null | grep "/$library\$" | head -n1 || true)
  fi
  echo "$driver"
}

# A value of Velmora.ini's [Install] section (sections and keys without regard to case, the
# value as it stands after "="), else the default.
install_setting() {
  local key=$1 default=$2 value
  value=$(awk -v want="$key" '
    /^[[:space:]]*\[/ { s = tolower($0); gsub(/^[[:space:]]*\[[[:space:]]*|[[:space:]]*\][[:space:]]*\r?$/, "", s); inst = (s == "install"); next }
    inst { i = index($0, "="); if (i == 0) next
           k = substr($0, 1, i - 1); gsub(/^[[:space:]]+|[[:space:]]+$/, "", k)
           if (tolower(k) == tolower(want)) { v = substr($0, i + 1); sub(/\r$/, "", v); gsub(/^[[:space:]]+|[[:space:]]+$/, "", v); print "=" v; exit } }
  ' "$home/Velmora.ini" 2>/dev/null || true)
  if [ -n "$value" ]; then echo "${value#=}"; else echo "$default"; fi
}

# Brings an office's database up to schema-pg.sql when it is older (its SchemaVersion below the
# one the schema records, or no SchemaVersion at all). The schema is made afresh in a scratch
# schema, every row of the tables it names is copied there (a column the schema no longer has
# stops the upgrade), the day summaries and the customers' digits are counted again from the
# rows, the grants on the old tables, views and sequences go to the new ones, and the new objects
# take the old ones' place. One transaction: a failure leaves the database as it was. An object
# of the office's own that depends on our tables stops it too (nothing of theirs is dropped).
pg_upgrade() {
  local schema=$1 want have
  want=$(sed -n 's/^INSERT INTO SchemaVersion (Version) VALUES (\([0-9][0-9]*\));.*/\1/p' "$schema" | head -n1)
  have=0
  if [ "$(psql_run -At -c "SELECT to_regclass('schemaversion') IS NOT NULL")" = "t" ]; then
    have=$(psql_run -At -c "SELECT coalesce(max(Version), 0) FROM SchemaVersion")
  fi
  if [ -z "$want" ] || [ "$have" -ge "$want" ]; then
    return 0
  fi
  if ! {
    echo "SET LOCAL client_min_messages = warning;"
    echo "CREATE SCHEMA velmora_upgrade;"
    echo "SET LOCAL search_path = velmora_upgrade, public;"
    cat "$schema"
    cat <<'SQL'
SET LOCAL search_path = public;
DO $upgrade$
DECLARE
    r record;
    list text;
BEGIN
    FOR r IN SELECT o.table_name, o.column_name FROM information_schema.columns o
             JOIN information_schema.tables n ON n.table_schema = 'velmora_upgrade' AND n.table_name = o.table_name
                                              AND n.table_type = 'BASE TABLE'
             WHERE o.table_schema = 'public'
               AND NOT EXISTS (SELECT 1 FROM information_schema.columns c WHERE c.table_schema = 'velmora_upgrade'
                                 AND c.table_name = o.table_name AND c.column_name = o.column_name)
             ORDER BY o.table_name, o.ordinal_position LOOP
        RAISE EXCEPTION 'the schema has no column % of %', r.column_name, r.table_name;
    END LOOP;

    -- The rows as they are; the triggers wait until the summaries are counted below.
    FOR r IN SELECT table_name FROM information_schema.tables
             WHERE table_schema = 'velmora_upgrade' AND table_type = 'BASE TABLE' LOOP
        EXECUTE format('ALTER TABLE velmora_upgrade.%I DISABLE TRIGGER USER', r.table_name);
        CONTINUE WHEN r.table_name = 'schemaversion' OR to_regclass(format('public.%I', r.table_name)) IS NULL;
        SELECT string_agg(quote_ident(column_name), ', ' ORDER BY ordinal_position) INTO list
        FROM information_schema.columns WHERE table_schema = 'public' AND table_name = r.table_name;
        EXECUTE format('DELETE FROM velmora_upgrade.%I', r.table_name);
        EXECUTE format('INSERT INTO velmora_upgrade.%I (%s) SELECT %s FROM public.%I', r.table_name, list, list,
                       r.table_name);
    END LOOP;
    DELETE FROM velmora_upgrade.CustomerDigits;
    INSERT INTO velmora_upgrade.CustomerDigits (CustomerID, Digits)
    SELECT DISTINCT CustomerID, d
    FROM (SELECT CustomerID, regexp_replace(v, '[^0-9]', '', 'g') AS d
          FROM velmora_upgrade.Customer, unnest(ARRAY[Phone::text, Mobile::text, HomePhone::text]) AS v) AS s
    WHERE d <> '';
    FOR r IN SELECT unnest(ARRAY['callerlog', 'dialbook']) AS calls LOOP
        EXECUTE format('DELETE FROM velmora_upgrade.%I', r.calls || 'days');
        EXECUTE format('INSERT INTO velmora_upgrade.%I (StartDay, EndDay, Calls, Seconds) '
                       'SELECT coalesce(to_char(StartDateTime, %L), %L), coalesce(to_char(EndDateTime, %L), %L), '
                       'count(*), coalesce(sum(Duration), 0) FROM velmora_upgrade.%I GROUP BY 1, 2',
                       r.calls || 'days', 'YYYY-MM-DD', '', 'YYYY-MM-DD', '', r.calls);
    END LOOP;
    FOR r IN SELECT table_name FROM information_schema.tables
             WHERE table_schema = 'velmora_upgrade' AND table_type = 'BASE TABLE' LOOP
        EXECUTE format('ALTER TABLE velmora_upgrade.%I ENABLE TRIGGER USER', r.table_name);
    END LOOP;

    -- Whoever may use an old table, view or sequence may use the new one.
    CREATE TEMPORARY TABLE velmora_grants ON COMMIT DROP AS
    SELECT c.relname, c.relkind, a.privilege_type, a.grantee
    FROM pg_class c CROSS JOIN LATERAL aclexplode(c.relacl) a
    WHERE c.relnamespace = 'public'::regnamespace AND a.grantee <> c.relowner
      AND EXISTS (SELECT 1 FROM pg_class n WHERE n.relnamespace = 'velmora_upgrade'::regnamespace AND n.relname = c.relname);

    -- The old objects go: the views, the tables with their triggers, then the functions.
    SELECT string_agg(format('public.%I', table_name), ', ') INTO list FROM information_schema.views
    WHERE table_schema = 'velmora_upgrade' AND to_regclass(format('public.%I', table_name)) IS NOT NULL;
    IF list IS NOT NULL THEN
        EXECUTE 'DROP VIEW ' || list;
    END IF;
    SELECT string_agg(format('public.%I', table_name), ', ') INTO list FROM information_schema.tables
    WHERE table_schema = 'velmora_upgrade' AND table_type = 'BASE TABLE'
      AND to_regclass(format('public.%I', table_name)) IS NOT NULL;
    IF list IS NOT NULL THEN
        EXECUTE 'DROP TABLE ' || list;
    END IF;
    FOR r IN SELECT p.oid::regprocedure AS old FROM pg_proc p
             WHERE p.pronamespace = 'public'::regnamespace
               AND EXISTS (SELECT 1 FROM pg_proc n WHERE n.pronamespace = 'velmora_upgrade'::regnamespace
                             AND n.proname = p.proname) LOOP
        EXECUTE format('DROP FUNCTION %s', r.old);
    END LOOP;

    FOR r IN SELECT table_name FROM information_schema.tables
             WHERE table_schema = 'velmora_upgrade' AND table_type = 'BASE TABLE' LOOP
        EXECUTE format('ALTER TABLE velmora_upgrade.%I SET SCHEMA public', r.table_name);
    END LOOP;
    FOR r IN SELECT table_name FROM information_schema.views WHERE table_schema = 'velmora_upgrade' LOOP
        EXECUTE format('ALTER VIEW velmora_upgrade.%I SET SCHEMA public', r.table_name);
    END LOOP;
    FOR r IN SELECT oid::regprocedure AS f FROM pg_proc WHERE pronamespace = 'velmora_upgrade'::regnamespace LOOP
        EXECUTE format('ALTER FUNCTION %s SET SCHEMA public', r.f);
    END LOOP;
    -- New keys follow the copied ones.
    FOR r IN SELECT table_name, column_name FROM information_schema.columns
             WHERE table_schema = 'public' AND is_identity = 'YES' LOOP
        EXECUTE format('SELECT setval(pg_get_serial_sequence(%L, %L), coalesce((SELECT max(%I) FROM public.%I), 0) + 1, false)',
                       format('public.%I', r.table_name), r.column_name, r.column_name, r.table_name);
    END LOOP;
    FOR r IN SELECT * FROM velmora_grants LOOP
        EXECUTE format('GRANT %s ON %s public.%I TO %s', r.privilege_type,
                       CASE r.relkind WHEN 'S' THEN 'SEQUENCE' ELSE 'TABLE' END, r.relname,
                       CASE r.grantee WHEN 0 THEN 'PUBLIC' ELSE quote_ident(pg_get_userbyid(r.grantee)) END);
    END LOOP;
END;
$upgrade$;
DROP SCHEMA velmora_upgrade;
SQL
  } | psql_run -1 -f - >/dev/null; then
    echo "install-db: the database $pg_database could not be upgraded to schema $want; it is left as it was" >&2
    exit 1
  fi
}

if [ -n "$pg_host" ]; then
  uid=$(install_setting "Database UID" Admin)
  if [ -n "$pg_user" ] && [ "$pg_user" != "$uid" ]; then
    echo "install-db: the programs log in as \"$uid\" (Velmora.ini [Install] Database UID); give that user or change the setting" >&2
    exit 1
  fi
  pwd_value=$(install_setting "Database PWD" KZWP)
  case "$pwd_value" in
    vlp1:*)
      echo "install-db: the database password in Velmora.ini is stored protected; write it there in the clear to install" >&2
      exit 1
      ;;
  esac
  if ! command -v psql >/dev/null; then
    echo "install-db: psql (postgresql-client) is not installed" >&2
    exit 1
  fi
  driver=$(driver_library "PostgreSQL Unicode" odbc-postgresql psqlodbcw.so)
  if [ -z "$driver" ]; then
    echo "install-db: the PostgreSQL ODBC driver (odbc-postgresql) is not installed" >&2
    exit 1
  fi

  # The password in a password file of this run only, readable by this user alone.
  passfile=$(umask 077 && mktemp)
  trap 'rm -f "$passfile"' EXIT
  escaped=$(printf '%s' "$pwd_value" | sed -e 's/\\/\\\\/g' -e 's/:/\\:/g')
  printf '*:*:*:*:%s\n' "$escaped" >"$passfile"
  unset PGPASSWORD PGSERVICE
  export PGPASSFILE=$passfile PGHOST=$pg_host PGPORT=$pg_port PGDATABASE=$pg_database PGUSER=$uid
  export PGCONNECT_TIMEOUT=${PGCONNECT_TIMEOUT:-15}
  psql_run() { psql -X -q -w -v ON_ERROR_STOP=1 "$@"; }

  present=$(psql_run -At -c "SELECT to_regclass('systeminfo') IS NOT NULL") || {
    echo "install-db: cannot reach the database $pg_database on $pg_host:$pg_port as $uid" >&2
    exit 1
  }
  pg_schema=$(schema_file schema-pg.sql)
  if [ "$present" != "t" ]; then
    psql_run -1 -f "$pg_schema" >/dev/null
  else
    pg_upgrade "$pg_schema"
  fi

  # The user's own VelmoraID gives way to the server's.
  if [ -f "$ini" ]; then
    awk '
      /^[[:space:]]*\[/ { skip = (tolower($0) ~ /^[[:space:]]*\[velmoraid\][[:space:]]*\r?$/) }
      !skip
    ' "$ini" >"$ini.new.$$"
    mv "$ini.new.$$" "$ini"
  fi
  mkdir -p "$(dirname "$ini")"
  {
    [ -s "$ini" ] && echo
    echo "[VelmoraID]"
    echo "Description=Velmora Desk (office database)"
    echo "Driver=$driver"
    echo "Servername=$pg_host"
    echo "Port=$pg_port"
    echo "Database=$pg_database"
    echo "Username=$uid"
    echo "MaxVarcharSize=4096"
    echo "UnknownsAsLongVarchar=0"
    echo "TextAsLongVarchar=0"
    echo "UseDeclareFetch=0"
    echo "CommLog=0"
    echo "Debug=0"
  } >>"$ini"
  exit 0
fi

schema=$(schema_file schema.sql)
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

driver=$(driver_library SQLite3 libsqliteodbc libsqlite3odbc.so)
if [ -z "$driver" ]; then
  echo "install-db: the SQLite3 ODBC driver (libsqliteodbc) is not installed" >&2
  exit 1
fi

# A data source of that name, the user's or the system's (an office server), is left as it is.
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
  echo "StepAPI=1"
} >> "$ini"
