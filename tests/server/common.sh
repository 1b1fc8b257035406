# Shared by the server checks: private clusters of this machine under the
# build folder, their configuration out of /etc (PG_CLUSTER_CONF_ROOT), on
# loopback ports derived from the folder, dropped again however the check
# ends.
set -euo pipefail
SOURCE="$1" WORKSTATION="$2" WORK="$3"
SERVER="$SOURCE/db/server.sh"
PSQL=/usr/lib/postgresql/15/bin/psql

if [[ $EUID -ne 0 ]]; then
    echo "пропущено: проверки сервера запускаются от имени root" >&2
    exit 77
fi

# The user postgres must reach the folder; a checkout in a private home
# folder is not reachable, so the clusters then live under /var/tmp.
reachable() {
    local p="$1"
    while [[ "$p" != / ]]; do
        p="$(dirname "$p")"
        [[ -e "$p" ]] || continue
        runuser -u postgres -- test -x "$p" || return 1
    done
}
WORK="$(realpath -m "$WORK")"
HASH="$(printf '%s' "$WORK" | md5sum | cut -c1-8)"
if ! reachable "$WORK"; then
    WORK="/var/tmp/tabel-server-$HASH"
fi
export PG_CLUSTER_CONF_ROOT="$WORK/etc"
# Servers left by a run that was killed go first.
for conf in "$WORK"/etc/15/*/postgresql.conf; do
    [[ -f "$conf" ]] && "$SERVER" drop --name "$(basename "$(dirname "$conf")")" >/dev/null 2>&1 || true
done
rm -rf "$WORK"
mkdir -p "$WORK/etc"
# Ports 54000-54990, ten per build folder.
PORT_BASE=$((54000 + (16#${HASH:0:4} % 100) * 10))

# The clusters a check makes, named before it makes them: server() may run
# in a subshell, which could not add to the list.
CLUSTERS=()
PIDS=()
cleanup() {
    local pid c
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    for c in "${CLUSTERS[@]}"; do
        "$SERVER" drop --name "$c" >/dev/null 2>&1 || true
    done
}
trap cleanup EXIT

fail() { echo "ОШИБКА: $*" >&2; exit 1; }

# server NAME PORT VERB [options]: db/server.sh with the private places of NAME.
server() {
    local name="$1" port="$2" verb="$3"
    shift 3
    local extra=()
    [[ "$verb" == sync ]] && { extra=("$1"); shift; }
    "$SERVER" "$verb" "${extra[@]}" --name "$name" --port "$port" --data "$WORK/$name/data" \
        --repo "$WORK/$name/repo" --log "$WORK/$name/server.log" "$@"
}

# psql as sys over TCP (TLS), as a workstation connects.
sys_psql() {
    local port="$1"
    shift
    PGPASSWORD=pelvuxa "$PSQL" -X -q -At -v ON_ERROR_STOP=1 \
        "host=127.0.0.1 port=$port user=sys dbname=kesh_erp sslmode=require" "$@"
}

# psql as postgres on the socket: what only the superuser sees.
su_psql() {
    local port="$1"
    shift
    runuser -u postgres -- "$PSQL" -X -q -At -v ON_ERROR_STOP=1 -h /var/run/postgresql -p "$port" -d postgres "$@"
}

# Workers, a product and an operation with a price; prints the product's
# and the operation's ids ("product|operation"), then the workers' ids.
# fixture PORT WORKERS
fixture() {
    sys_psql "$1" -v n="$2" <"$SOURCE/tests/server/fixture.sql"
}
