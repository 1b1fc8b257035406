#!/usr/bin/env bash
# A synchronous standby takes over: four copies of the program save
# positions through "primary,standby"; the primary is killed (immediate
# stop, as a crash) and the standby promoted with one verb. Every save the
# program confirmed is on the new primary, every copy carries on, and none
# shows more than one message after the promotion. Prints the failover as a
# workstation sees it: from the kill to the first save after it.
source "$(dirname "$0")/common.sh"
CLUSTERS=(p18 q18)
P1=$((PORT_BASE + 2)) P2=$((PORT_BASE + 3))
SERVERS="127.0.0.1:$P1,127.0.0.1:$P2"
net=(--network 127.0.0.1/32 --listen 127.0.0.1)
server p18 "$P1" setup "${net[@]}" >/dev/null
server q18 "$P2" standby "${net[@]}" --primary "127.0.0.1:$P1" --password-file "$WORK/etc/15/p18/replicator.password" >/dev/null
server p18 "$P1" sync on >/dev/null
[[ "$(su_psql "$P1" -c "select sync_state from pg_stat_replication")" == quorum ]] || fail "резервный не синхронный"

mapfile -t ids < <(fixture "$P1" 4)
read -r product operation <<<"$(tr '|' ' ' <<<"${ids[0]}")"
workers=("${ids[@]:1}")

# Exports and reports read from the standby, and a write there is refused.
ro="$("$WORKSTATION" export kesh_erp "127.0.0.1:$P2")"
echo "$ro"
grep -qx "recovery true" <<<"$ro" || fail "чтение не на резервном"
grep -q "^refused 25006 " <<<"$ro" || fail "запись через соединение для чтения не отклонена"
ro="$("$WORKSTATION" export kesh_erp "$SERVERS")"
grep -qx "recovery true" <<<"$ro" || fail "со списком серверов чтение не на резервном"
ro="$("$WORKSTATION" export kesh_erp "127.0.0.1:$P1")"
grep -qx "recovery false" <<<"$ro" && grep -q "^refused 25006 " <<<"$ro" || fail "соединение для чтения пишет на основном: $ro"

stop="$WORK/stop"
for w in "${workers[@]}"; do
    "$WORKSTATION" save kesh_erp "$SERVERS" "$w" "$product" "$operation" "$stop" >"$WORK/copy-$w.log" 2>&1 &
    PIDS+=($!)
done
saves() { grep -c '^saved ' "$WORK/copy-$1.log" || true; }
wait_saves() { # every copy has at least $1 saves, or fail after 60 s
    local w i
    for ((i = 0; i < 600; i++)); do
        local short=0
        for w in "${workers[@]}"; do [[ $(saves "$w") -ge $1 ]] || short=1; done
        [[ $short -eq 0 ]] && return 0
        sleep 0.1
    done
    fail "копии программы не сохранили по $1 позиций"
}
wait_saves 10

pg_ctlcluster 15 p18 stop -m immediate
killed=$(date +%s%3N)
"$SERVER" promote --name q18 >/dev/null
promoted=$(date +%s%3N)
declare -A before
for w in "${workers[@]}"; do before[$w]=$(saves "$w"); done
wait_saves $((before[${workers[0]}] + 10))
for w in "${workers[@]}"; do wait_saves $((before[$w] + 10)); done
touch "$stop"
wait "${PIDS[@]}"
PIDS=()

first_after=""
for w in "${workers[@]}"; do
    log="$WORK/copy-$w.log"
    # Every confirmed save is there, once.
    confirmed="$(awk '$1 == "saved" {print $2}' "$log" | sort -n | tr '\n' ' ')"
    there="$(sys_psql "$P2" -c "select (data - date '2026-01-01') from accounts_dep.smena where w_id = $w order by 1" | tr '\n' ' ')"
    for i in $confirmed; do
        [[ " $there " == *" $i "* ]] || fail "рабочий $w: подтверждённой позиции $i нет на новом основном"
    done
    [[ "$(sys_psql "$P2" -c "select count(*) - count(distinct data) from accounts_dep.smena where w_id = $w")" == 0 ]] \
        || fail "рабочий $w: позиция записана дважды"
    messages=$(awk -v t="$promoted" '$1 == "message" && $2 > t' "$log" | wc -l)
    echo "копия рабочего $w: сохранено $(saves "$w"), сообщений после переключения $messages"
    awk '$1 == "message"' "$log" | head -n 3
    [[ $messages -le 1 ]] || fail "рабочий $w: больше одного сообщения после переключения"
    grep -q "[A-Za-z]\{4,\}" < <(awk '$1 == "message" {$1=""; $2=""; print}' "$log" | sed 's/Подробности для администратора:.*//') \
        && fail "рабочий $w: сообщение не по-русски"
    t=$(awk -v k="$killed" '$1 == "saved" && $3 > k {print $3; exit}' "$log")
    [[ -z "$first_after" || "$t" -lt "$first_after" ]] && first_after=$t
done
[[ -n "$first_after" ]] || fail "после остановки основного ничего не сохранено"
echo "переключение: резервный повышен за $((promoted - killed)) мс после остановки основного, первое сохранение через $((first_after - killed)) мс после неё"
echo "резервный сервер принял работу: порядок"
