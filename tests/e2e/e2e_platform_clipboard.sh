#!/usr/bin/env bash
# The desktop clipboard at its limits: a copy larger than one X request
# reaches other programs whole, a large text from another program pastes
# whole, and an owner that never answers costs about a second and leaves its
# clipboard alone; a reader's limit refuses a longer text as it arrives.
set -u
. "$2/tests/e2e/lib.sh"
e2e_init "$@"

e2e_start app "$E2E_BUILD/e2e/prog_clipboard"
e2e_wait_window "Platform Clipboard"; w=$E2E_WINDOW
e2e_activate "$w"

# 20 MiB out: more than the display takes in one request.
e2e_key c
e2e_wait_log app '^committed 20971520$'
yes 0123456789ABCDEF | tr -d '\n' | head -c 20971520 >"$E2E_TMP/big"
e2e_clipboard >"$E2E_TMP/pasted"
cmp -s "$E2E_TMP/big" "$E2E_TMP/pasted" ||
    e2e_fail "other programs read $(wc -c <"$E2E_TMP/pasted") bytes of the 20 MiB copy"

# 5 MB in, as xclip hands large texts over: in pieces.
{ echo -n "BEGIN-0123456789"; head -c 4999968 /dev/zero | tr '\0' x; echo -n "9876543210-END.."; } >"$E2E_TMP/in"
xclip -selection clipboard -i -quiet <"$E2E_TMP/in" >/dev/null 2>&1 &
E2E_PIDS[xclip$!]=$!
e2e_wait_clipboard "$(cat "$E2E_TMP/in")"
e2e_key p
e2e_wait_log app '^got 5000000 BEGIN-0123456789 9876543210-END\.\. '
e2e_key l
e2e_wait_log app '^limited 0 - - '

# An owner that is stopped: the paste gives up empty after about a second,
# and the clipboard still belongs to that owner afterwards.
printf 'stuck owner' | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
owner=$!
E2E_PIDS[xclip$owner]=$owner
e2e_wait_clipboard "stuck owner"
kill -STOP "$owner"
e2e_key p
e2e_wait_log app '^got 0 - - '
ms=$(grep -E '^got 0 ' "$(e2e_log app)" | tail -n 1 | awk '{print $NF}')
[ "$ms" -ge 500 ] && [ "$ms" -le 5000 ] || e2e_fail "a silent owner cost $ms ms"
kill -CONT "$owner"
e2e_wait_clipboard "stuck owner"

e2e_key ctrl+q
e2e_wait_exit app
[ "$E2E_STATUS" = 0 ] || e2e_fail "the program exited with status $E2E_STATUS"
echo "ok"
