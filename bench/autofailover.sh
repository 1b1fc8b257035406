#!/usr/bin/env bash
# Automatic failover with pg_auto_failover as a workstation sees it, on this
# machine's loopback: a monitor and two nodes (ports 55291-55293) in
# BUILD_DIR/bench-autofailover; a writer saves a row every 100 ms through
# "node1,node2" with target_session_attrs=read-write; the primary's keeper and
# server are killed; prints the time from the kill to the first save on the
# new primary. Runs as root (the nodes run as postgres); everything is
# stopped and removed at the end.
#   bench/autofailover.sh BUILD_DIR
set -euo pipefail
build="$(realpath "$1")"
work="$build/bench-autofailover"
PM=55291 P1=55292 P2=55293
export PATH="/usr/lib/postgresql/15/bin:/usr/sbin:/usr/bin:/sbin:/bin"
pids=()
as_pg() { runuser -u postgres -- env PATH="$PATH" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/share" "$@"; }
# pg_autoctl keeps its process ids under /tmp/pg_autoctl/<pgdata>.
keeper_pid() { head -n 1 "/tmp/pg_autoctl$work/$1/$2.pid" 2>/dev/null; }
cleanup() {
    local p d
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for d in n2 n1 mon; do
        p="$(keeper_pid $d pg_autoctl)" && [[ -n "$p" ]] && kill -TERM "$p" 2>/dev/null || true
    done
    sleep 3
    for d in mon n1 n2; do
        [[ -f "$work/$d/postmaster.pid" ]] && as_pg pg_ctl stop -m immediate -D "$work/$d" >/dev/null 2>&1 || true
    done
}
trap cleanup EXIT
rm -rf "$work" && mkdir -p "$work" && chown postgres:postgres "$work"
monitor="postgres://autoctl_node@127.0.0.1:$PM/pg_auto_failover?sslmode=disable"

as_pg pg_autoctl create monitor --pgdata "$work/mon" --pgport $PM --hostname 127.0.0.1 --auth trust --no-ssl \
    --run >"$work/mon.log" 2>&1 &
pids+=($!)
until grep -q "Monitor has been successfully initialized" "$work/mon.log"; do sleep 1; done
for n in 1 2; do
    port=$((n == 1 ? P1 : P2))
    as_pg pg_autoctl create postgres --pgdata "$work/n$n" --pgport $port --hostname 127.0.0.1 --monitor "$monitor" \
        --auth trust --no-ssl --dbname kesh_erp --name "node$n" --run >"$work/n$n.log" 2>&1 &
    pids+=($!)
    sleep 5
done
echo "waiting for primary and secondary…"
for ((i = 0; i < 180; i++)); do
    state="$(as_pg pg_autoctl show state --pgdata "$work/mon" 2>/dev/null || true)"
    grep -q "primary *| *primary" <<<"$state" && grep -q "secondary *| *secondary" <<<"$state" && break
    sleep 1
done
echo "$state"
uri="host=127.0.0.1,127.0.0.1 port=$P1,$P2 dbname=kesh_erp user=postgres target_session_attrs=read-write connect_timeout=2"
as_pg psql -X -q "$uri" -c "create table saves(at timestamptz default clock_timestamp())"
(
    while true; do
        if as_pg psql -X -q -At "$uri" -c "insert into saves default values" >/dev/null 2>&1; then
            echo "ok $(date +%s%3N)"
        else
            echo "fail $(date +%s%3N)"
        fi
        sleep 0.1
    done
) >"$work/writer.log" &
pids+=($!)
sleep 5
# The primary's machine dies: its keeper goes without a word to the
# monitor, and its server with it.
for f in pg_autoctl pg_autoctl_postgres pg_autoctl_node-active; do
    p="$(keeper_pid n1 $f)" && [[ -n "$p" ]] && kill -9 "$p" 2>/dev/null || true
done
as_pg pg_ctl stop -m immediate -D "$work/n1" >/dev/null
killed=$(date +%s%3N)
echo "primary killed at $killed; load $(cut -d' ' -f1-3 /proc/loadavg)"
for ((i = 0; i < 120; i++)); do
    first=$(awk -v k="$killed" '$1 == "ok" && $2 > k {print $2; exit}' "$work/writer.log")
    [[ -n "$first" ]] && break
    sleep 1
done
[[ -n "$first" ]] || { echo "no save on a new primary within 120 s"; exit 1; }
echo "first save on the new primary $((first - killed)) ms after the kill"
as_pg pg_autoctl show state --pgdata "$work/mon" || true
