#!/usr/bin/env bash
# Pictures of the real program on a 1366×768 laptop screen, driven from the
# keyboard only: the login word, Alt+Т and the underlined letter of a
# timesheet. Needs Xvfb, xdotool, xwd and netpbm.
#   tools/laptop-shots.sh BUILD_DIR DATABASE SERVER OUT_DIR [LOGIN_WORD]
set -euo pipefail
build=$1 database=$2 server=$3 out=$4 word=${5:-7348}
display=:$((90 + RANDOM % 9))
Xvfb "$display" -screen 0 1366x768x24 -nolisten tcp &
xvfb=$!
trap 'kill $program $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb
sleep 1
"$build/app/tabel" "$database" "$server" &
program=$!
sleep 4
# No window manager gives the focus: the window by its caption takes it.
focus() { xdotool search --sync --onlyvisible --name "$1" | tail -1 | xargs -I{} xdotool windowfocus --sync {}; }
shot() { xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$out/$1"; }
focus "Авторизация"
xdotool type --delay 50 "$word"
xdotool key Return
sleep 3
# «Табель» → «Табель сделка»: Alt+Т, then с.
focus "^Табель$"
xdotool key alt+Cyrillic_te
sleep 1
xdotool key Cyrillic_es
sleep 4
shot laptop-timesheet.png
