#!/usr/bin/env bash
# The cost of synchronous replication on a save, on this machine's loopback:
#   bench/replication.sh BUILD_DIR [ROUNDS] [SAVES] [on|flush]
# A primary and a standby made by db/server.sh in BUILD_DIR/bench-replication
# (ports 55281, 55282); rounds of SAVES saves without a standby (standby
# stopped, sync off) and with the synchronous standby (db/server.sh sync on
# or flush), taken in turns;
# prints each round's median and mean and the ratio of the medians. Runs as
# root; the clusters are dropped at the end.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(realpath "$1")" rounds="${2:-5}" saves="${3:-200}" level="${4:-on}"
server="$here/../db/server.sh"
work="$build/bench-replication"
export PG_CLUSTER_CONF_ROOT="$work/etc"
P1=55281 P2=55282
drop() { "$server" drop --name bp >/dev/null 2>&1 || true; "$server" drop --name bq >/dev/null 2>&1 || true; }
trap drop EXIT
drop
rm -rf "$work" && mkdir -p "$work/etc"
net=(--network 127.0.0.1/32 --listen 127.0.0.1)
"$server" setup --name bp --port $P1 --data "$work/bp/data" --repo "$work/bp/repo" --log "$work/bp/log" "${net[@]}" >/dev/null
"$server" standby --name bq --port $P2 --data "$work/bq/data" --repo "$work/bq/repo" --log "$work/bq/log" "${net[@]}" \
    --primary 127.0.0.1:$P1 --password-file "$work/etc/15/bp/replicator.password" >/dev/null
mapfile -t ids < <(PGPASSWORD=pelvuxa /usr/lib/postgresql/15/bin/psql -X -q -At -v ON_ERROR_STOP=1 -v n=1 \
    "host=127.0.0.1 port=$P1 user=sys dbname=kesh_erp" <"$here/../tests/server/fixture.sql")
IFS='|' read -r product operation <<<"${ids[0]}"
worker="${ids[1]}"
day=0
run() { "$build/bench/bench_replication" kesh_erp "127.0.0.1:$P1" "$worker" "$product" "$operation" "$saves" "$1"; }
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "round without-standby(median mean ms) with-sync-standby(median mean ms)"
alone=() synced=()
for ((r = 1; r <= rounds; r++)); do
    "$server" sync off --name bp >/dev/null
    pg_ctlcluster 15 bq stop -m fast
    a="$(run $(((2 * r - 2) * saves)))"
    pg_ctlcluster 15 bq start
    for ((i = 0; i < 100; i++)); do
        [[ "$(runuser -u postgres -- /usr/lib/postgresql/15/bin/psql -X -At -h /var/run/postgresql -p $P1 -d postgres \
            -c "select count(*) from pg_stat_replication where state = 'streaming'")" == 1 ]] && break
        sleep 0.2
    done
    "$server" sync "$level" --name bp >/dev/null
    s="$(run $(((2 * r - 1) * saves)))"
    echo "$r $a $s"
    alone+=("${a%% *}") synced+=("${s%% *}")
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ma="$(median "${alone[@]}")" ms="$(median "${synced[@]}")"
echo "median of rounds: without $ma ms, synchronous $ms ms, ratio $(awk -v a="$ma" -v s="$ms" 'BEGIN {printf "%.2f", s / a}')"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
