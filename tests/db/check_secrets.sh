#!/usr/bin/env bash
# Looks for the login words and the owner's password in the program's
# binary, as an attacker with a copy would: 8-bit and UTF-16 strings.
set -euo pipefail
bin="$1"
[[ -x "$bin" ]] || { echo "no program at $bin" >&2; exit 1; }
found=0
for word in 63570142 7348 vilgut truvell gelvo pelvuxa; do
    if { strings -a "$bin"; strings -a -el "$bin"; } | grep -qw -- "$word"; then
        echo "the program holds «$word»" >&2
        found=1
    fi
done
exit $found
