#!/usr/bin/env bash
# Backup and restore to a moment: position A is saved, the moment noted,
# position B saved; restored to that moment, the day sheet shows A and not B.
source "$(dirname "$0")/common.sh"
CLUSTERS=(r18)
P=$((PORT_BASE + 1))
server r18 "$P" setup --network 127.0.0.1/32 --listen 127.0.0.1 >/dev/null
mapfile -t ids < <(fixture "$P" 2)
read -r product operation <<<"$(tr '|' ' ' <<<"${ids[0]}")"
a="${ids[1]}" b="${ids[2]}"
# A neighbour in the backup itself: a position of another day.
"$WORKSTATION" saveone kesh_erp "127.0.0.1:$P" "$b" "$product" "$operation" 10.12.2026 | grep -qx saved
server r18 "$P" backup --type full >/dev/null

"$WORKSTATION" saveone kesh_erp "127.0.0.1:$P" "$a" "$product" "$operation" 11.12.2026 | grep -qx saved || fail "A не сохранена"
sleep 1
moment="$(sys_psql "$P" -c "select to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.US')")"
sleep 1
"$WORKSTATION" saveone kesh_erp "127.0.0.1:$P" "$b" "$product" "$operation" 11.12.2026 | grep -qx saved || fail "B не сохранена"
[[ "$("$WORKSTATION" daysheet kesh_erp "127.0.0.1:$P" 11.12.2026 | head -n 1)" == "rows 2" ]] || fail "до восстановления не две позиции"

server r18 "$P" restore --to "$moment" || fail "восстановление не удалось"
sheet="$("$WORKSTATION" daysheet kesh_erp "127.0.0.1:$P" 11.12.2026)"
echo "$sheet"
[[ "$(head -n 1 <<<"$sheet")" == "rows 1" ]] || fail "после восстановления в списке дня не одна позиция"
[[ "$(sys_psql "$P" -c "select w_id from accounts_dep.smena where data = '2026-12-11'")" == "$a" ]] || fail "позиции A нет"
[[ "$("$WORKSTATION" daysheet kesh_erp "127.0.0.1:$P" 10.12.2026 | head -n 1)" == "rows 1" ]] || fail "позиция из копии пропала"
# The hours sheet came back with the positions, not after them.
[[ "$(sys_psql "$P" -c "select count(*) from accounts_dep.h_tabel where w_id = $b and month = 12 and d11 is not null")" == 0 ]] \
    || fail "в табеле осталась ячейка B"
# The restored server takes saves again.
"$WORKSTATION" saveone kesh_erp "127.0.0.1:$P" "$b" "$product" "$operation" 12.12.2026 | grep -qx saved \
    || fail "после восстановления запись не идёт"
# A moment typed wrong changes nothing.
if wrong="$(server r18 "$P" restore --to "13.12.2026 14:05" 2>&1)"; then fail "неверный момент принят"; fi
grep -q "нужен вид ГГГГ-ММ-ДД ЧЧ:ММ:СС" <<<"$wrong" || fail "неверный момент: $wrong"
[[ "$(sys_psql "$P" -c "select count(*) from accounts_dep.smena")" == 3 ]] || fail "неверный момент что-то изменил"
echo "копия и восстановление на момент: порядок"
