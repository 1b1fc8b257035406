#!/usr/bin/env bash
# The factory's database server for «Табель»: set-up, backups, a standby.
#
#   db/server.sh setup   --network CIDR[,CIDR...] [options]   make or adopt the cluster and set it up
#   db/server.sh backup  [--type full|diff|incr] [options]    back up now (pgBackRest)
#   db/server.sh restore --to "YYYY-MM-DD HH:MM:SS" [options] restore the cluster as it was at that moment
#   db/server.sh standby --primary HOST[:PORT] --password-file FILE --network CIDR [options]
#                                                            make this server a streaming standby of HOST
#   db/server.sh sync    on|flush|off [options]               on the primary: every commit waits until the standby
#                                                            has it (on: written there, flush: on its disk too)
#   db/server.sh promote [options]                            make this standby the primary
#   db/server.sh status  [options]                            what the cluster is and where its backups stand
#   db/server.sh drop    [options]                            stop and delete the cluster and its backups
#
# Options of every verb:
#   --name NAME        cluster name (Debian's pg_createcluster), also the pgBackRest stanza; default tabel
#   --port PORT        TCP port of a new cluster; default 5432
#   --data DIR         data directory of a new cluster; default /var/lib/postgresql/15/NAME
#   --repo DIR         pgBackRest repository; default /var/lib/pgbackrest/NAME
#   --log FILE         server log of a new cluster; default Debian's /var/log/postgresql/...
# Options of setup:
#   --listen ADDRS     addresses the server listens on; default '*'
#   --cert FILE --key FILE   the server's TLS certificate and key (default: one is generated)
#   --db NAME          the program's database; default kesh_erp
#   --owner ROLE --password PW   the program's account; default sys with the program's built-in password
#
# Runs as root. Everything it does is done again only where it is missing or
# differs, so a second run changes nothing and says so. PG_CLUSTER_CONF_ROOT
# (postgresql-common's own variable) moves the clusters' configuration out of
# /etc/postgresql, as the tests do.
set -euo pipefail

SCRIPT_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
KIT="$SCRIPT_DIR/server"
PGVER=15
PGBIN=/usr/lib/postgresql/$PGVER/bin
CONF_ROOT="${PG_CLUSTER_CONF_ROOT:-/etc/postgresql}"
SOCKET_DIR=/var/run/postgresql
REPLICATION_ROLE=replicator

NAME=tabel PORT=5432 DATA= REPO= LOGFILE= LISTEN='*' NETWORK= CERT= KEY=
DB=kesh_erp OWNER=sys PASSWORD=pelvuxa
TYPE=diff TO= PRIMARY= PASSWORD_FILE= SYNC=

CHANGES=()
changed() { CHANGES+=("$1"); echo "  + $1"; }
say() { echo "server.sh: $*"; }
die() { echo "server.sh: $*" >&2; exit 1; }
usage() {
    cat >&2 <<'EOF'
Сервер базы данных «Табеля»: настройка, резервные копии, резервный сервер.

  db/server.sh setup   --network СЕТЬ[,СЕТЬ]           создать или принять кластер и настроить его
  db/server.sh backup  [--type full|diff|incr]         сделать копию сейчас (pgBackRest)
  db/server.sh restore --to "ГГГГ-ММ-ДД ЧЧ:ММ:СС"      восстановить кластер на этот момент
  db/server.sh standby --primary ХОСТ[:ПОРТ] --password-file ФАЙЛ --network СЕТЬ
                                                       сделать этот сервер резервным для ХОСТА
  db/server.sh sync    on|flush|off                    на основном: сохранение ждёт резервного
                                                       (on: он записал, flush: и сбросил на диск)
  db/server.sh promote                                 сделать резервный основным
  db/server.sh status                                  роль, репликация, копии
  db/server.sh drop                                    остановить и удалить кластер и его копии

Параметры: --name ИМЯ (tabel), --port ПОРТ (5432), --data ПАПКА, --repo ПАПКА, --log ФАЙЛ;
для setup ещё --listen АДРЕСА ('*'), --cert ФАЙЛ --key ФАЙЛ, --db ИМЯ (kesh_erp),
--owner РОЛЬ --password ПАРОЛЬ (sys и пароль программы). Запускается от имени root.
EOF
    exit 2
}

# A program as the postgres user, from / (the caller's folder, and the
# checkout's files, may be closed to that user: scripts reach it on stdin).
as_pg() { (cd / && runuser -u postgres -- "$@"); }

parse_options() {
    while [[ $# -gt 0 ]]; do
        [[ $# -ge 2 ]] || die "у параметра $1 нет значения"
        case "$1" in
            --name) NAME="$2" ;;
            --port) PORT="$2" ;;
            --data) DATA="$(realpath -m -- "$2")" ;;
            --repo) REPO="$(realpath -m -- "$2")" ;;
            --log) LOGFILE="$(realpath -m -- "$2")" ;;
            --listen) LISTEN="$2" ;;
            --network) NETWORK="$2" ;;
            --cert) CERT="$(realpath -m -- "$2")" ;;
            --key) KEY="$(realpath -m -- "$2")" ;;
            --db) DB="$2" ;;
            --owner) OWNER="$2" ;;
            --password) PASSWORD="$2" ;;
            --type) TYPE="$2" ;;
            --to) TO="$2" ;;
            --primary) PRIMARY="$2" ;;
            --password-file) PASSWORD_FILE="$2" ;;
            *) die "неизвестный параметр $1" ;;
        esac
        shift 2
    done
    [[ "$NAME" =~ ^[a-z][a-z0-9_]*$ ]] || die "имя кластера «$NAME»: латинские строчные буквы, цифры и _"
    [[ "$PORT" =~ ^[0-9]+$ ]] || die "порт «$PORT» не число"
    CONF="$CONF_ROOT/$PGVER/$NAME"
    BACKREST_CONF="$CONF/pgbackrest.conf"
    # A cluster set up before keeps its repository.
    if [[ -z "$REPO" && -f "$BACKREST_CONF" ]]; then
        REPO="$(sed -n 's/^repo1-path=//p' "$BACKREST_CONF")"
    fi
    REPO="${REPO:-/var/lib/pgbackrest/$NAME}"
}

# --- packages -------------------------------------------------------------

ensure_packages() {
    local wanted=(postgresql-$PGVER pgbackrest openssl) missing=() p
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [[ ${#missing[@]} -gt 0 ]]; then
        say "устанавливаю пакеты: ${missing[*]}"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
        changed "установлены пакеты: ${missing[*]}"
    fi
}

# --- the cluster ----------------------------------------------------------

cluster_exists() { [[ -f "$CONF/postgresql.conf" ]]; }

# The cluster's data directory and port, as its configuration says.
read_cluster() {
    DATA="$(sed -n "s/^data_directory *= *'\(.*\)'.*/\1/p" "$CONF/postgresql.conf")"
    PORT="$(sed -n "s/^port *= *\([0-9]*\).*/\1/p" "$CONF/postgresql.conf" | tail -n 1)"
}

is_running() { pg_ctlcluster "$PGVER" "$NAME" status >/dev/null 2>&1; }

start_cluster() {
    is_running && return 0
    pg_ctlcluster "$PGVER" "$NAME" start || die "кластер $NAME не запустился; смотрите журнал сервера"
}

stop_cluster() {
    is_running || return 0
    pg_ctlcluster "$PGVER" "$NAME" stop -m fast
}

# psql as postgres on the cluster's socket.
su_psql() {
    as_pg env PGOPTIONS="-c client_min_messages=warning" \
        psql -X -q -v ON_ERROR_STOP=1 -h "$SOCKET_DIR" -p "$PORT" -U postgres "$@"
}
su_value() { su_psql -At "$@"; }

in_recovery() { [[ "$(su_value -d postgres -c 'select pg_is_in_recovery()')" == t ]]; }

# Waits up to $1 seconds for the server to take connections.
wait_ready() {
    local i
    for ((i = 0; i < $1 * 5; i++)); do
        as_pg "$PGBIN/pg_isready" -q -h "$SOCKET_DIR" -p "$PORT" && return 0
        sleep 0.2
    done
    return 1
}

# Makes the folder $1 for the user postgres (mode 0700 unless $2).
pg_dir() {
    if [[ ! -d "$1" ]]; then
        mkdir -p "$1"
        chown postgres:postgres "$1"
        chmod "${2:-0700}" "$1"
    fi
}

create_cluster() {
    local args=(-p "$PORT" --locale C.UTF-8 -e UTF8 --start-conf auto)
    [[ -n "$DATA" ]] && args+=(-d "$DATA")
    [[ -n "$LOGFILE" ]] && args+=(-l "$LOGFILE")
    [[ -n "$LOGFILE" ]] && pg_dir "$(dirname "$LOGFILE")" 0755
    # Names are sorted the Russian way; data checksums let a backup notice a
    # damaged page.
    pg_createcluster "${args[@]}" "$PGVER" "$NAME" -- \
        --locale-provider=icu --icu-locale=ru-RU --data-checksums \
        --auth-local=peer --auth-host=scram-sha-256 >/dev/null
    read_cluster
    changed "создан кластер $PGVER/$NAME в $DATA, порт $PORT"
}

# --- configuration --------------------------------------------------------

# Writes $2 (text) to file $1 owned by postgres with mode $3, only when it
# differs; true when it was written.
put_file() {
    local file="$1" text="$2" mode="${3:-0644}"
    if [[ -f "$file" ]] && [[ "$(cat "$file")" == "$text" ]]; then
        return 1
    fi
    printf '%s\n' "$text" >"$file.new"
    chown postgres:postgres "$file.new"
    chmod "$mode" "$file.new"
    mv "$file.new" "$file"
}

# Russian server messages where the system has the Russian locale.
messages_locale() {
    if locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
        echo ru_RU.UTF-8
    else
        echo C.UTF-8
    fi
}

settings_text() {
    cat <<EOF
# «Табель»: settings of the factory's server (written by db/server.sh; changes go there)
listen_addresses = '$LISTEN'
password_encryption = 'scram-sha-256'
# A save is confirmed only when it is on disk (and, with a synchronous
# standby, on the standby as well).
synchronous_commit = on
# The program and other tools send dates as DD.MM.YYYY text.
datestyle = 'iso, dmy'
lc_messages = '$(messages_locale)'
ssl = on
ssl_cert_file = '$CONF/tls/server.crt'
ssl_key_file = '$CONF/tls/server.key'
max_connections = 200
# Streaming replication and continuous archiving with pgBackRest.
wal_level = replica
wal_log_hints = on
max_wal_senders = 10
wal_keep_size = '1GB'
hot_standby = on
archive_mode = on
archive_command = 'pgbackrest --config=$BACKREST_CONF --stanza=$NAME archive-push %p'
archive_timeout = 300
EOF
}

# The pg_hba lines of the factory's network, between two marks.
hba_block() {
    local net
    echo "# --- «Табель»: рабочие станции и резервный сервер (db/server.sh) ---"
    IFS=',' read -ra nets <<<"$NETWORK"
    for net in "${nets[@]}"; do
        printf 'hostssl  all          all                %-18s scram-sha-256\n' "$net"
        printf 'host     all          all                %-18s scram-sha-256\n' "$net"
        printf 'hostssl  replication  %-18s %-18s scram-sha-256\n' "$REPLICATION_ROLE" "$net"
    done
    echo "# --- «Табель»: конец ---"
}

ensure_tls() {
    pg_dir "$CONF/tls"
    if [[ -n "$CERT" || -n "$KEY" ]]; then
        [[ -r "$CERT" && -r "$KEY" ]] || die "нужны оба файла, --cert и --key, и они должны читаться"
        local c k
        c="$(cat "$CERT")"; k="$(cat "$KEY")"
        put_file "$CONF/tls/server.crt" "$c" 0644 && changed "установлен сертификат $CERT"
        put_file "$CONF/tls/server.key" "$k" 0600 && changed "установлен ключ $KEY"
        return 0
    fi
    if [[ ! -f "$CONF/tls/server.crt" ]]; then
        local host
        host="$(hostname -f 2>/dev/null || hostname)"
        openssl req -x509 -newkey rsa:3072 -nodes -days 3650 -subj "/CN=$host" \
            -addext "subjectAltName=DNS:$host" \
            -keyout "$CONF/tls/server.key" -out "$CONF/tls/server.crt" 2>/dev/null
        chown postgres:postgres "$CONF/tls/server.key" "$CONF/tls/server.crt"
        chmod 0600 "$CONF/tls/server.key"
        changed "создан сертификат TLS для $host (на 10 лет)"
    fi
}

backrest_text() {
    cat <<EOF
# «Табель»: pgBackRest of cluster $PGVER/$NAME (written by db/server.sh)
[global]
repo1-path=$REPO
repo1-retention-full=2
repo1-retention-diff=7
start-fast=y
compress-type=lz4
process-max=2
log-path=$REPO/log
log-level-console=warn
log-level-file=info

[$NAME]
pg1-path=$DATA
pg1-port=$PORT
pg1-socket-path=$SOCKET_DIR
EOF
}

# Writes the settings, pg_hba, TLS and pgBackRest configuration; restarts
# the server when something it reads at start changed.
configure_cluster() {
    local restart=0 hba
    pg_dir "$CONF/conf.d" 0755
    ensure_tls
    [[ ${#CHANGES[@]} -gt 0 && "${CHANGES[-1]}" == *сертификат* ]] && restart=1
    if put_file "$CONF/conf.d/tabel.conf" "$(settings_text)"; then
        changed "записаны настройки сервера $CONF/conf.d/tabel.conf"
        restart=1
    fi
    if [[ -n "$NETWORK" ]]; then
        hba="$(sed '/^# --- «Табель»: рабочие станции/,/^# --- «Табель»: конец ---/d' "$CONF/pg_hba.conf")"
        hba="$hba"$'\n'"$(hba_block)"
        if put_file "$CONF/pg_hba.conf" "$hba" 0640; then
            changed "разрешены подключения из сети $NETWORK (только с паролем)"
            is_running && su_psql -d postgres -c 'select pg_reload_conf()' >/dev/null
        fi
    fi
    pg_dir "$REPO" 0750
    pg_dir "$REPO/log" 0750
    put_file "$BACKREST_CONF" "$(backrest_text)" 0640 && changed "записана настройка pgBackRest $BACKREST_CONF"
    if is_running && [[ $restart -eq 1 ]]; then
        pg_ctlcluster "$PGVER" "$NAME" restart -m fast
        changed "сервер перезапущен с новыми настройками"
    fi
    start_cluster
    wait_ready 60 || die "сервер не принимает подключения"
}

# --- accounts and the database ---------------------------------------------

ensure_roles() {
    local exists
    exists="$(su_value -d postgres -v r="$OWNER" <<<"select count(*) from pg_roles where rolname = :'r'")"
    if [[ "$exists" == 0 ]]; then
        su_psql -d postgres -v r="$OWNER" -v pw="$PASSWORD" <<<"create role :\"r\" login createdb password :'pw'"
        changed "создана учётная запись $OWNER"
    fi
    if [[ "$(su_value -d postgres -v r="$OWNER" <<<"select count(*) from pg_db_role_setting s join pg_roles r on r.oid = s.setrole
            where r.rolname = :'r' and s.setdatabase = 0 and 'DateStyle=iso, dmy' = any(s.setconfig)")" == 0 ]]; then
        su_psql -d postgres -v r="$OWNER" <<<"alter role :\"r\" set datestyle = 'iso, dmy'"
        changed "у $OWNER даты читаются день первым (datestyle iso, dmy)"
    fi
    exists="$(su_value -d postgres <<<"select count(*) from pg_roles where rolname = '$REPLICATION_ROLE'")"
    if [[ "$exists" == 0 || ! -s "$CONF/replicator.password" ]]; then
        local pw
        pw="$(openssl rand -hex 24)"
        if [[ "$exists" == 0 ]]; then
            su_psql -d postgres -v pw="$pw" <<<"create role $REPLICATION_ROLE login replication password :'pw'"
        else
            su_psql -d postgres -v pw="$pw" <<<"alter role $REPLICATION_ROLE password :'pw'"
        fi
        put_file "$CONF/replicator.password" "$pw" 0600 || true
        changed "учётная запись резервного сервера $REPLICATION_ROLE, пароль в $CONF/replicator.password"
    fi
}

ensure_database() {
    if [[ "$(su_value -d postgres -v db="$DB" <<<"select count(*) from pg_database where datname = :'db'")" == 0 ]]; then
        su_psql -d postgres -v db="$DB" -v o="$OWNER" \
            <<<"create database :\"db\" owner :\"o\" template template0 encoding 'UTF8'"
        # The schema is the owner's, loaded in one transaction: all or nothing.
        if ! as_pg psql -X -q -v ON_ERROR_STOP=1 -1 -h "$SOCKET_DIR" -p "$PORT" -U postgres -d "$DB" \
                -c "set role \"$OWNER\"" -f - <"$SCRIPT_DIR/schema.sql" >/dev/null; then
            su_psql -d postgres -v db="$DB" <<<'drop database :"db"'
            die "схема не загрузилась; база $DB удалена, исправьте ошибку и запустите снова"
        fi
        changed "создана база $DB (владелец $OWNER) со схемой программы"
    fi
    # The change history (the owner's triggers and table; idempotent).
    if [[ -f "$SCRIPT_DIR/history.sql" ]]; then
        as_pg psql -X -q -v ON_ERROR_STOP=1 -1 -h "$SOCKET_DIR" -p "$PORT" -U postgres -d "$DB" \
            -c "set role \"$OWNER\"" -f - <"$SCRIPT_DIR/history.sql" >/dev/null \
            || die "history.sql не выполнен; история изменений в базе не изменена"
    fi
    # The database's own roles and rights, when the kit has them. The file
    # grants what is missing and changes nothing else.
    if [[ -f "$SCRIPT_DIR/roles.sql" ]]; then
        as_pg psql -X -q -v ON_ERROR_STOP=1 -1 -h "$SOCKET_DIR" -p "$PORT" -U postgres -d "$DB" \
            -f - <"$SCRIPT_DIR/roles.sql" >/dev/null || die "roles.sql не выполнен; права в базе не изменены"
    fi
}

# --- backups ----------------------------------------------------------------

backrest() { as_pg pgbackrest --config="$BACKREST_CONF" --stanza="$NAME" "$@"; }

stanza_ok() { backrest check >/dev/null 2>&1; }
has_backup() { backrest info --output=json 2>/dev/null | grep -q '"label"'; }

ensure_backups() {
    if ! backrest info --output=json 2>/dev/null | grep -q '"status":{"code":0'; then
        backrest stanza-create >/dev/null
        changed "создано хранилище копий pgBackRest в $REPO"
    fi
    if ! has_backup; then
        backrest --type=full backup
        changed "сделана первая полная копия"
    fi
    install_timers
}

install_timers() {
    if [[ ! -d /run/systemd/system || -n "${PG_CLUSTER_CONF_ROOT:-}" ]]; then
        return 0
    fi
    local unit any=0
    for unit in tabel-backup-full@.service tabel-backup-full@.timer tabel-backup-diff@.service tabel-backup-diff@.timer; do
        put_file "/etc/systemd/system/$unit" "$(cat "$KIT/$unit")" 0644 && any=1
    done
    [[ $any -eq 1 ]] && systemctl daemon-reload
    for unit in "tabel-backup-full@$NAME.timer" "tabel-backup-diff@$NAME.timer"; do
        if ! systemctl is-enabled --quiet "$unit" 2>/dev/null; then
            systemctl enable --now --quiet "$unit"
            changed "включён таймер $unit"
        fi
    done
}

# --- verbs ------------------------------------------------------------------

need_root() { [[ $EUID -eq 0 ]] || die "запустите от имени root"; }

print_workstation_help() {
    local host
    host="$(hostname -f 2>/dev/null || hostname)"
    cat <<EOF

Рабочим станциям: сервер $host, порт $PORT, база $DB.
Пакет программы с этим сервером:
  cmake -B build -DTABEL_DEFAULT_SERVER=$host$([[ $PORT != 5432 ]] && echo ":$PORT") && cmake --build build --target package
С резервным сервером — оба адреса через запятую: -DTABEL_DEFAULT_SERVER="$host,АДРЕС_РЕЗЕРВНОГО".
EOF
}

cmd_setup() {
    need_root
    ensure_packages
    if cluster_exists; then
        read_cluster
    else
        [[ -n "$NETWORK" ]] || die "первый запуск: укажите сеть рабочих станций, например --network 192.168.1.0/24"
        create_cluster
    fi
    configure_cluster
    if in_recovery; then
        say "это резервный сервер: база и учётные записи приходят с основного"
    else
        ensure_roles
        ensure_database
        ensure_backups
    fi
    if [[ ${#CHANGES[@]} -eq 0 ]]; then
        say "ничего не изменено: сервер $PGVER/$NAME уже настроен"
    else
        say "изменений: ${#CHANGES[@]}"
    fi
    print_workstation_help
}

cmd_backup() {
    need_root
    cluster_exists || die "нет кластера $NAME"
    read_cluster
    case "$TYPE" in full | diff | incr) ;; *) die "вид копии «$TYPE»: full, diff или incr" ;; esac
    backrest --type="$TYPE" backup
    backrest info | sed -n '/full backup\|diff backup\|incr backup/{h};${x;p}'
}

# Restores the whole cluster to the moment given (server time) from the last
# backup before it and the archived WAL after it.
cmd_restore() {
    need_root
    [[ -n "$TO" ]] || die "укажите момент: --to \"ГГГГ-ММ-ДД ЧЧ:ММ:СС\""
    [[ "$TO" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{2}:[0-9]{2}(:[0-9]{2}(\.[0-9]+)?)?$ ]] \
        || die "момент «$TO»: нужен вид ГГГГ-ММ-ДД ЧЧ:ММ:СС"
    cluster_exists || die "нет кластера $NAME"
    read_cluster
    if is_running; then
        # The server still runs: the WAL it has not archived yet goes to the
        # repository first, else the moment may lie past what can be replayed.
        backrest check >/dev/null || die "архив WAL не работает; восстановление не начато"
        say "останавливаю сервер $PGVER/$NAME"
        stop_cluster
    fi
    say "восстанавливаю на момент $TO"
    local delta=()
    # Over what is left of the cluster only the files that differ are copied.
    [[ -f "$DATA/PG_VERSION" ]] && delta=(--delta)
    backrest "${delta[@]}" --type=time "--target=$TO" --target-action=promote restore
    start_cluster
    local i
    for ((i = 0; i < 600; i++)); do
        # PostgreSQL stops when the archive ends before the moment.
        is_running || die "сервер остановился при восстановлении (момент позже последней записи в архиве?); смотрите журнал сервера"
        if wait_ready 1 && ! in_recovery; then
            say "восстановлено на момент $TO; сервер работает"
            # A new history begins here; a full copy starts the backups of it.
            say "сделайте полную копию: db/server.sh backup --type full --name $NAME"
            return 0
        fi
        sleep 1
    done
    die "сервер не вышел из восстановления за 10 минут; смотрите журнал сервера"
}

cmd_standby() {
    need_root
    ensure_packages
    [[ -n "$PRIMARY" ]] || die "укажите основной сервер: --primary ХОСТ[:ПОРТ]"
    [[ -n "$PASSWORD_FILE" && -r "$PASSWORD_FILE" ]] \
        || die "укажите файл с паролем $REPLICATION_ROLE основного сервера: --password-file (на основном: $CONF/replicator.password)"
    local phost="${PRIMARY%:*}" pport=5432
    [[ "$PRIMARY" == *:* ]] && pport="${PRIMARY##*:}"
    if cluster_exists; then
        read_cluster
        start_cluster
        wait_ready 60 || die "сервер не принимает подключения"
        in_recovery || die "кластер $NAME уже работает как основной; резервный делается на пустом месте (drop)"
        configure_cluster
        [[ ${#CHANGES[@]} -eq 0 ]] && say "ничего не изменено: $PGVER/$NAME уже резервный сервер $PRIMARY"
        return 0
    fi
    [[ -n "$NETWORK" ]] || die "укажите сеть рабочих станций: --network (для того дня, когда он станет основным)"
    create_cluster
    stop_cluster
    # The standby's copy of the primary, with what it needs to follow it
    # (standby.signal and primary_conninfo from -R).
    pg_dir "$CONF"
    put_file "$CONF/primary.pgpass" "$phost:$pport:*:$REPLICATION_ROLE:$(cat "$PASSWORD_FILE")" 0600 || true
    find "$DATA" -mindepth 1 -delete
    as_pg "$PGBIN/pg_basebackup" -D "$DATA" -R -X stream -c fast \
        -d "host=$phost port=$pport user=$REPLICATION_ROLE passfile=$CONF/primary.pgpass sslmode=prefer application_name=$NAME" \
        || die "копия основного сервера не снята"
    changed "снята копия основного сервера $PRIMARY"
    configure_cluster
    say "резервный сервер работает. На основном включите синхронную запись: db/server.sh sync on"
}

cmd_sync() {
    need_root
    cluster_exists || die "нет кластера $NAME"
    read_cluster
    # Read after tabel.conf, so its synchronous_commit wins.
    local file="$CONF/conf.d/tabel.sync.conf" level
    case "$SYNC" in
        on) level=remote_write ;;
        flush) level=on ;;
        off) level= ;;
        *) die "sync on, sync flush или sync off" ;;
    esac
    if [[ -n "$level" ]]; then
        # Every commit then waits for a standby; without one it would wait
        # for ever, so one must be streaming now.
        [[ "$(su_value -d postgres -c "select count(*) from pg_stat_replication where state = 'streaming'")" -gt 0 ]] \
            || die "к этому серверу не подключён ни один резервный; синхронная запись не включена"
        if put_file "$file" "# «Табель»: a save is confirmed when a standby has it too (db/server.sh sync $SYNC)
synchronous_standby_names = 'ANY 1 (*)'
synchronous_commit = $level"; then
            su_psql -d postgres -c 'select pg_reload_conf()' >/dev/null
            if [[ $level == on ]]; then
                changed "синхронная запись включена: сохранение подтверждается, когда оно на диске и здесь, и на резервном"
            else
                changed "синхронная запись включена: сохранение подтверждается, когда оно на диске здесь и принято резервным"
            fi
        fi
    elif [[ -f "$file" ]]; then
        rm -f "$file"
        su_psql -d postgres -c 'select pg_reload_conf()' >/dev/null
        changed "синхронная запись выключена"
    fi
    [[ ${#CHANGES[@]} -eq 0 ]] && say "ничего не изменено"
    return 0
}

cmd_promote() {
    need_root
    cluster_exists || die "нет кластера $NAME"
    read_cluster
    start_cluster
    wait_ready 60 || die "сервер не принимает подключения"
    if ! in_recovery; then
        say "$PGVER/$NAME уже основной"
        return 0
    fi
    pg_ctlcluster "$PGVER" "$NAME" promote
    local i
    for ((i = 0; i < 300; i++)); do
        in_recovery || break
        sleep 0.1
    done
    in_recovery && die "сервер не стал основным; смотрите журнал сервера"
    say "$PGVER/$NAME — основной сервер; рабочие станции переходят на него при следующем действии"
    # Its own backups from now on.
    if backrest stanza-create >/dev/null 2>&1; then
        say "сделайте полную копию: db/server.sh backup --type full --name $NAME"
    else
        say "хранилище копий не создано: запустите db/server.sh setup --name $NAME"
    fi
}

cmd_status() {
    cluster_exists || die "нет кластера $NAME"
    read_cluster
    pg_lsclusters "$PGVER" "$NAME"
    if is_running; then
        if in_recovery; then
            echo "роль: резервный"
            su_psql -d postgres -c "select status, sender_host, sender_port, latest_end_lsn from pg_stat_wal_receiver"
        else
            echo "роль: основной"
            su_psql -d postgres -c "select application_name, client_addr, state, sync_state from pg_stat_replication"
        fi
    fi
    [[ -f "$BACKREST_CONF" ]] && backrest info || true
}

cmd_drop() {
    need_root
    if cluster_exists; then
        read_cluster
        pg_dropcluster --stop "$PGVER" "$NAME"
    fi
    rm -rf "$REPO" "/tmp/pgbackrest/$NAME"*.lock "$SOCKET_DIR/$PGVER-$NAME.pid" 2>/dev/null || true
}

[[ $# -ge 1 ]] || usage
verb="$1"; shift
if [[ "$verb" == sync ]]; then
    [[ $# -ge 1 ]] || usage
    SYNC="$1"; shift
fi
parse_options "$@"
case "$verb" in
    setup) cmd_setup ;;
    backup) cmd_backup ;;
    restore) cmd_restore ;;
    standby) cmd_standby ;;
    sync) cmd_sync ;;
    promote) cmd_promote ;;
    status) cmd_status ;;
    drop) cmd_drop ;;
    *) usage ;;
esac
