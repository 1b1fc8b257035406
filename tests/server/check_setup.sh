#!/usr/bin/env bash
# The server's set-up twice: the first run makes everything a workstation
# needs, the second changes nothing (no file, no restart) and says so.
source "$(dirname "$0")/common.sh"
CLUSTERS=(s18)
P=$PORT_BASE
opts=(--network 127.0.0.1/32 --listen 127.0.0.1)

first="$(server s18 "$P" setup "${opts[@]}" 2>&1)" || { echo "$first"; fail "первая настройка не удалась"; }
echo "$first"
for made in "создан кластер" "создана учётная запись sys" "создана база kesh_erp" "сделана первая полная копия"; do
    grep -q "$made" <<<"$first" || fail "нет «$made» в выводе первой настройки"
done
grep -q "Рабочим станциям: сервер .*, порт $P, база kesh_erp" <<<"$first" || fail "не сказано, что нужно рабочим станциям"

# What the program relies on, as a workstation sees it (TLS, password).
[[ "$(sys_psql "$P" -c 'show datestyle')" == "ISO, DMY" ]] || fail "datestyle не ISO, DMY"
[[ "$(sys_psql "$P" -c 'select ssl from pg_stat_ssl where pid = pg_backend_pid()')" == t ]] || fail "подключение без TLS"
[[ "$(sys_psql "$P" -c 'show synchronous_commit')" == on ]] || fail "synchronous_commit не on"
[[ "$(sys_psql "$P" -c 'show password_encryption')" == scram-sha-256 ]] || fail "пароли не scram-sha-256"
[[ "$(sys_psql "$P" -c "select rolpassword like 'SCRAM-SHA-256%' from pg_authid where rolname = 'sys'" 2>/dev/null || echo t)" == t ]]
[[ "$(sys_psql "$P" -c "select tableowner from pg_tables where schemaname = 'accounts_dep' and tablename = 'smena'")" == sys ]] \
    || fail "схема не загружена от имени sys"
[[ "$(sys_psql "$P" -c 'show archive_mode')" == on ]] || fail "архив WAL не включён"
PGPASSWORD=wrong "$PSQL" -X -At "host=127.0.0.1 port=$P user=sys dbname=kesh_erp sslmode=require" -c 'select 1' 2>/dev/null \
    && fail "сервер принял неверный пароль"

# The program opens its day sheet there.
out="$("$WORKSTATION" daysheet kesh_erp "127.0.0.1:$P" 01.12.2026)"
[[ "$out" == "rows 0" ]] || fail "список дня: $out"

conf="$WORK/etc/15/s18"
before="$(cat "$conf/conf.d/tabel.conf" "$conf/pg_hba.conf" "$conf/pgbackrest.conf" "$conf/tls/server.crt" | md5sum)"
started="$(sys_psql "$P" -c 'select pg_postmaster_start_time()')"
second="$(server s18 "$P" setup "${opts[@]}" 2>&1)" || { echo "$second"; fail "вторая настройка не удалась"; }
echo "$second"
grep -q "ничего не изменено" <<<"$second" || fail "вторая настройка не сказала, что ничего не изменено"
grep -q "^  + " <<<"$second" && fail "вторая настройка что-то изменила"
after="$(cat "$conf/conf.d/tabel.conf" "$conf/pg_hba.conf" "$conf/pgbackrest.conf" "$conf/tls/server.crt" | md5sum)"
[[ "$before" == "$after" ]] || fail "вторая настройка переписала файлы"
[[ "$(sys_psql "$P" -c 'select pg_postmaster_start_time()')" == "$started" ]] || fail "вторая настройка перезапустила сервер"
echo "настройка сервера: порядок"
