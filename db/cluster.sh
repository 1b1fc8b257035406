#!/usr/bin/env bash
# Private PostgreSQL cluster for the program's demo, tests and benchmarks.
#
#   db/cluster.sh start    DIR [--async-commit]   create (first time) and start the cluster in DIR
#   db/cluster.sh stop     DIR                    stop it (fast); nothing happens if it is not running
#   db/cluster.sh sockdir  DIR                    print the Unix socket directory of the cluster
#   db/cluster.sh load     DIR DBNAME [--demo]    (re)create DBNAME owned by sys with schema.sql
#                                                 (and demo.sql with --demo), history.sql, roles.sql
#   db/cluster.sh template DIR                    (re)create the template database tabel_template
#   db/cluster.sh upgrade  DIR DBNAME             bring DBNAME to the current schema (upgrade.sql,
#                                                 history.sql, roles.sql)
#   db/cluster.sh psql     DIR [psql args...]     psql as postgres on the cluster
#   db/cluster.sh add-user DIR DBNAME NAME GROUP   a personal account in a group of the program
#                                                 (tabel_full, tabel_payroll, tabel_master,
#                                                 tabel_store); asks for its password
#
# A commit is on disk before the server confirms it. --async-commit, for the
# test suite's throw-away clusters only, lets the server confirm first
# (synchronous_commit = off): a crash of the server may then lose the last
# confirmed commits. start without it makes such a cluster safe again.
#
# DIR holds data/ (the cluster) and log (the server log). The server listens on
# no TCP port, only on a Unix socket in a short directory under /tmp derived
# from DIR's absolute path, with port number 5432, so the program connects with
# the database name and that directory as its two command-line arguments.
# Superuser postgres (trusted on the socket); role sys / pelvuxa (scram-sha-256)
# owns the program's databases.
#
# initdb and pg_ctl refuse to run as root: as root they run as the postgres
# user, which then owns DIR. Environment: PGBIN overrides the server binaries.
set -euo pipefail

SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PGBIN="${PGBIN:-}"
if [[ -z "$PGBIN" ]]; then
    if [[ -x /usr/lib/postgresql/15/bin/pg_ctl ]]; then
        PGBIN=/usr/lib/postgresql/15/bin
    else
        PGBIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)"
    fi
fi
[[ -n "$PGBIN" && -x "$PGBIN/pg_ctl" ]] || { echo "cluster.sh: PostgreSQL server binaries not found (set PGBIN)" >&2; exit 1; }

PORT=5432
APP_ROLE=sys
APP_PASSWORD=pelvuxa
TEMPLATE_DB=tabel_template

die() { echo "cluster.sh: $*" >&2; exit 1; }

usage() {
    sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
    exit 2
}

# Runs a server program (initdb, pg_ctl) as the cluster's owner.
as_owner() {
    if [[ $EUID -eq 0 ]]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

abs_dir() { realpath -m -- "$1"; }

sock_dir_of() {
    local hash
    hash="$(printf '%s' "$1" | md5sum | cut -c1-10)"
    printf '/tmp/tabel-%s' "$hash"
}

# True when the user postgres can enter every parent folder of $1. Folders
# that do not exist yet are made by this script as root with the usual mode,
# which postgres can enter, so only the existing ones are asked: otherwise
# the first start of a new folder would put the cluster in /var/tmp and every
# later call would look for it in the folder.
reachable_by_postgres() {
    local p="$1"
    while [[ "$p" != "/" ]]; do
        p="$(dirname "$p")"
        [[ -e "$p" ]] || continue
        runuser -u postgres -- test -x "$p" || return 1
    done
}

# Sets ABS, HOME_DIR, DATA, LOG and SOCK for cluster folder $1. As root, when
# the user postgres cannot reach DIR (a checkout in a private folder, as a CI
# clone may be), the cluster lives in /var/tmp under a name derived from DIR
# instead, and DIR/cluster-location says where.
setup_paths() {
    [[ -n "${1:-}" ]] || usage
    ABS="$(abs_dir "$1")"
    HOME_DIR="$ABS"
    if [[ $EUID -eq 0 ]] && getent passwd postgres >/dev/null && ! reachable_by_postgres "$ABS"; then
        HOME_DIR="/var/tmp/tabel-cluster-$(printf '%s' "$ABS" | md5sum | cut -c1-10)"
    fi
    DATA="$HOME_DIR/data"
    LOG="$HOME_DIR/log"
    SOCK="$(sock_dir_of "$ABS")"
}

is_running() {
    [[ -f "$DATA/PG_VERSION" ]] || return 1
    as_owner "$PGBIN/pg_ctl" status -D "$DATA" >/dev/null 2>&1
}

# psql as the superuser on the socket. Quiet, stops on the first error.
su_psql() {
    PGOPTIONS="-c client_min_messages=warning" \
        psql -X -q -v ON_ERROR_STOP=1 -h "$SOCK" -p "$PORT" -U postgres "$@"
}

# psql as the program's role.
app_psql() {
    PGPASSWORD="$APP_PASSWORD" PGOPTIONS="-c client_min_messages=warning" \
        psql -X -q -v ON_ERROR_STOP=1 -h "$SOCK" -p "$PORT" -U "$APP_ROLE" "$@"
}

make_sock_dir() {
    mkdir -p "$SOCK"
    if [[ $EUID -eq 0 ]]; then
        chown postgres:postgres "$SOCK"
    fi
    chmod 0700 "$SOCK"
}

prepare_dir() {
    mkdir -p "$ABS" "$HOME_DIR"
    if [[ $EUID -eq 0 ]]; then
        getent passwd postgres >/dev/null || die "running as root needs the user postgres (package postgresql)"
        if [[ "$HOME_DIR" != "$ABS" ]]; then
            printf '%s\n' "$HOME_DIR" >"$ABS/cluster-location"
        fi
        if [[ ! -d "$DATA" ]]; then
            chown postgres:postgres "$HOME_DIR"
        fi
    fi
    as_owner test -w "$HOME_DIR" || die "$HOME_DIR is not writable by the cluster's owner"
}

init_cluster() {
    # Names are sorted the Russian way (Ё after Е), as the factory's own
    # server does; everything else keeps the neutral C.UTF-8 locale.
    as_owner "$PGBIN/initdb" -D "$DATA" -U postgres -E UTF8 --locale=C.UTF-8 \
        --locale-provider=icu --icu-locale=ru-RU \
        --auth-local=trust --auth-host=reject --no-instructions >/dev/null \
        || die "initdb failed in $DATA"
    # Only the socket: the superuser without a password, everybody else
    # (the program's role sys) with a real password check.
    as_owner tee "$DATA/pg_hba.conf" >/dev/null <<'EOF'
# TYPE  DATABASE  USER      METHOD
local   all       postgres  trust
local   all       all       scram-sha-256
EOF
    as_owner tee -a "$DATA/postgresql.conf" >/dev/null <<EOF

# --- Табель: private cluster ---
listen_addresses = ''
port = $PORT
unix_socket_directories = '$SOCK'
unix_socket_permissions = 0777
password_encryption = 'scram-sha-256'
# The program sends dates as DD.MM.YYYY text; read them day first.
datestyle = 'iso, dmy'
lc_messages = 'C'
max_connections = 100
shared_buffers = 128MB
work_mem = 16MB
maintenance_work_mem = 256MB
max_wal_size = 2GB
logging_collector = off
EOF
}

# Earlier versions of this script wrote "synchronous_commit = off" into every
# cluster's configuration; the server's command line now says how it
# commits, and the line goes, so that no way of starting the cluster brings
# it back.
drop_old_commit_setting() {
    if as_owner grep -qx 'synchronous_commit = off' "$DATA/postgresql.conf"; then
        as_owner sed -i '/^synchronous_commit = off$/d' "$DATA/postgresql.conf"
    fi
}

# How the running server commits: on or off.
commit_mode() {
    su_psql -d postgres -Atc 'show synchronous_commit'
}

# Starts the server; $1 is how it commits (on, or off for --async-commit).
start_server() {
    make_sock_dir
    if ! as_owner "$PGBIN/pg_ctl" start -w -t 60 -D "$DATA" -l "$LOG" \
            -o "-k $SOCK -p $PORT -c synchronous_commit=$1" >/dev/null 9>&-; then
        echo "cluster.sh: the server in $DATA did not start; end of $LOG:" >&2
        tail -n 20 "$LOG" >&2 || true
        exit 1
    fi
}

ensure_role() {
    # Idempotent: creates sys when it is missing and pins its session defaults.
    su_psql -d postgres -v role="$APP_ROLE" -v pw="$APP_PASSWORD" <<'EOF'
SELECT NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = :'role') AS need_role \gset
\if :need_role
CREATE ROLE :"role" LOGIN CREATEDB PASSWORD :'pw';
ALTER ROLE :"role" SET datestyle = 'iso, dmy';
\endif
EOF
}

# Makes sure the cluster of $1 runs. $2 is how it must commit: "on" or
# "off" restarts a server that runs otherwise; "" leaves a running server as
# it is and starts a stopped one committing safely.
ensure_running() {
    local wanted="$2"
    setup_paths "$1"
    # One start at a time per cluster (the lock is not passed to the server).
    exec 9>>"$SOCK.lock"
    flock 9
    prepare_dir
    if [[ ! -f "$DATA/PG_VERSION" ]]; then
        init_cluster
    fi
    drop_old_commit_setting
    if is_running && [[ -n "$wanted" && "$(commit_mode)" != "$wanted" ]]; then
        echo "cluster.sh: restarting the server in $ABS with synchronous_commit = $wanted" >&2
        as_owner "$PGBIN/pg_ctl" stop -w -m fast -D "$DATA" >/dev/null
    fi
    if ! is_running; then
        start_server "${wanted:-on}"
    fi
    ensure_role
}

cmd_start() {
    [[ $# -ge 1 && $# -le 2 ]] || usage
    local mode=on
    if [[ $# -eq 2 ]]; then
        [[ "$2" == --async-commit ]] || usage
        mode=off
    fi
    ensure_running "$1" "$mode"
}

cmd_stop() {
    setup_paths "${1:-}"
    if is_running; then
        as_owner "$PGBIN/pg_ctl" stop -w -m fast -D "$DATA" >/dev/null
    fi
}

require_running() {
    is_running || die "no running cluster in $ABS (run: db/cluster.sh start $1)"
}

# (Re)creates database $1 owned by sys and loads the given SQL files as sys.
recreate_db() {
    local db="$1"; shift
    su_psql -d postgres -v db="$db" <<'EOF'
SELECT EXISTS (SELECT 1 FROM pg_database WHERE datname = :'db' AND datistemplate) AS is_tpl \gset
\if :is_tpl
ALTER DATABASE :"db" IS_TEMPLATE false;
\endif
DROP DATABASE IF EXISTS :"db" WITH (FORCE);
CREATE DATABASE :"db" OWNER sys TEMPLATE template0 ENCODING 'UTF8';
EOF
    local f
    for f in "$@" "$SCRIPT_DIR/history.sql"; do
        if [[ ! -r "$f" ]] || ! app_psql -d "$db" -f "$f"; then
            # Leave no half-loaded database behind.
            su_psql -d postgres -v db="$db" <<<'DROP DATABASE IF EXISTS :"db" WITH (FORCE);' || true
            die "loading $(basename "$f") into $db failed"
        fi
    done
    if ! su_psql -1 -d "$db" -f "$SCRIPT_DIR/roles.sql"; then
        su_psql -d postgres -v db="$db" <<<'DROP DATABASE IF EXISTS :"db" WITH (FORCE);' || true
        die "loading roles.sql into $db failed"
    fi
}

cmd_load() {
    [[ $# -ge 2 ]] || usage
    local dir="$1" db="$2" demo=0
    shift 2
    while [[ $# -gt 0 ]]; do
        case "$1" in
            --demo) demo=1 ;;
            *) usage ;;
        esac
        shift
    done
    [[ -n "$db" ]] || usage
    ensure_running "$dir" ""
    local files=("$SCRIPT_DIR/schema.sql")
    [[ $demo -eq 1 ]] && files+=("$SCRIPT_DIR/demo.sql")
    recreate_db "$db" "${files[@]}"
}

cmd_template() {
    [[ $# -eq 1 ]] || usage
    ensure_running "$1" ""
    recreate_db "$TEMPLATE_DB" "$SCRIPT_DIR/schema.sql"
    su_psql -d postgres -c "ALTER DATABASE $TEMPLATE_DB IS_TEMPLATE true"
}

# Runs upgrade.sql on database $2 as sys. On refusal it prints the script's
# Russian report (which rows break which rule) and fails; the database is
# then as it was.
cmd_upgrade() {
    [[ $# -eq 2 && -n "$2" ]] || usage
    local db="$2" out
    ensure_running "$1" ""
    if [[ "$(su_psql -d postgres -v db="$db" -At <<<"select count(*) from pg_database where datname = :'db'")" != 1 ]]; then
        echo "cluster.sh: базы $db нет в кластере $ABS" >&2
        exit 1
    fi
    if ! out="$(app_psql -d "$db" -v VERBOSITY=terse -f "$SCRIPT_DIR/upgrade.sql" 2>&1)"; then
        # psql puts "psql:FILE:LINE: ERROR:  " before the server's text.
        printf '%s\n' "$out" | sed -E 's/^psql:.*:[0-9]+: [^ :]+: +//' >&2
        exit 1
    fi
    app_psql -d "$db" -f "$SCRIPT_DIR/history.sql" || die "history.sql на $db не выполнен"
    su_psql -1 -d "$db" -f "$SCRIPT_DIR/roles.sql" || die "roles.sql на $db не выполнен"
    echo "База $db приведена к текущей схеме."
}

# A personal account NAME in GROUP on the cluster, with the password typed
# on the terminal (or PGTABEL_NEW_PASSWORD for scripts).
cmd_add_user() {
    [[ $# -eq 4 && -n "$2" && -n "$3" ]] || usage
    local db="$2" name="$3" group="$4" pw="${PGTABEL_NEW_PASSWORD:-}"
    setup_paths "$1"
    require_running "$1"
    if [[ -z "$pw" ]]; then
        read -r -s -p "Пароль пользователя $name: " pw; echo >&2
    fi
    [[ -n "$pw" ]] || die "пароль не может быть пустым"
    su_psql -d "$db" -v name="$name" -v pw="$pw" -v grp="$group" \
        <<<"SELECT accounts_dep.tabel_add_user(:'name', :'pw', :'grp');" >/dev/null
    echo "Пользователь $name в группе $group."
}

cmd_sockdir() {
    setup_paths "${1:-}"
    printf '%s\n' "$SOCK"
}

cmd_psql() {
    setup_paths "${1:-}"
    require_running "$1"
    shift
    exec psql -X -h "$SOCK" -p "$PORT" -U postgres -d postgres "$@"
}

[[ $# -ge 1 ]] || usage
sub="$1"; shift
case "$sub" in
    start)    cmd_start "$@" ;;
    stop)     [[ $# -eq 1 ]] || usage; cmd_stop "$@" ;;
    sockdir)  [[ $# -eq 1 ]] || usage; cmd_sockdir "$@" ;;
    load)     cmd_load "$@" ;;
    template) cmd_template "$@" ;;
    upgrade)  cmd_upgrade "$@" ;;
    psql)     [[ $# -ge 1 ]] || usage; cmd_psql "$@" ;;
    add-user) cmd_add_user "$@" ;;
    *)        usage ;;
esac
