#!/usr/bin/env bash
# Builds the factory-sized benchmark database:
#   bench/gen_factory.sh DIR DBNAME [--workers N] [--years Y]
# (re)creates DBNAME with the schema in the private cluster of DIR (started if
# needed, see db/cluster.sh) and fills it with bench/gen_factory.sql: N workers
# (1000 by default) and Y years of positions ending today (2 by default).
# Prints the load time and the database size.
set -euo pipefail
usage() { echo "usage: bench/gen_factory.sh DIR DBNAME [--workers N] [--years Y]" >&2; exit 2; }
[[ $# -ge 2 ]] || usage
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cluster="$here/../db/cluster.sh"
dir="$1" db="$2"
shift 2
workers=1000 years=2
while [[ $# -gt 0 ]]; do
    case "$1" in
        --workers) [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]{0,5}$ ]] || usage; workers="$2"; shift 2 ;;
        --years)   [[ $# -ge 2 && "$2" =~ ^[1-9][0-9]?$ ]] || usage; years="$2"; shift 2 ;;
        *) usage ;;
    esac
done

start=$(date +%s)
"$cluster" load "$dir" "$db"
sock="$("$cluster" sockdir "$dir")"
sys_psql() {
    PGPASSWORD=pelvuxa PGOPTIONS="-c client_min_messages=warning" \
        psql -X -q -v ON_ERROR_STOP=1 -h "$sock" -p 5432 -U sys -d "$db" "$@"
}
# Two years of rows are filled with the history's triggers off; the history
# of the last three months is then written as the program would have.
history_triggers() {
    sys_psql -c "DO \$\$ DECLARE t record; BEGIN FOR t IN SELECT tgrelid::regclass AS tbl, tgname FROM pg_trigger
                 WHERE tgname LIKE '%history%' AND NOT tgisinternal LOOP
                 EXECUTE format('ALTER TABLE %s $1 TRIGGER %I', t.tbl, t.tgname); END LOOP; END \$\$"
}
history_triggers DISABLE
sys_psql -v workers="$workers" -v years="$years" -f "$here/gen_factory.sql"
history_triggers ENABLE
sys_psql -f "$here/gen_history.sql"
end=$(date +%s)

echo "loaded $db ($workers workers, $years years) in $((end - start)) s"
"$cluster" psql "$dir" -d "$db" -X -A -t -F ' ' -c "
select 'database size:', pg_size_pretty(pg_database_size(current_database()));
select relname, n_live_tup, pg_size_pretty(pg_total_relation_size(relid))
  from pg_stat_user_tables
 where n_live_tup > 0
 order by pg_total_relation_size(relid) desc;"
