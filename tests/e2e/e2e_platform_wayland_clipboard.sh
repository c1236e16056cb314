#!/usr/bin/env bash
# The clipboard on Wayland at its limits, as on X11: a 20 MiB copy reaches a
# reader whole even when the reader takes its time, a large text from another
# program pastes whole (and is refused past a reader's limit), and an owner
# that never answers costs about a second and keeps the program responsive.
set -u
. "$2/tests/e2e/lib.sh"
. "$2/tests/e2e/wayland_lib.sh"
wl_init "$@"

wl_start app "$E2E_BUILD/e2e/prog_clipboard"
wl_wait_window "Platform Clipboard"

# 20 MiB out, read once at full speed and once by a reader that stalls for
# a second before it starts.
wl_key c
e2e_wait_log app '^committed 20971520$'
yes 0123456789ABCDEF | tr -d '\n' | head -c 20971520 >"$E2E_TMP/big"
wl_clipboard >"$E2E_TMP/pasted"
cmp -s "$E2E_TMP/big" "$E2E_TMP/pasted" ||
    e2e_fail "a reader got $(wc -c <"$E2E_TMP/pasted") bytes of the 20 MiB copy"
timeout 20 "${WL_AS[@]}" "${WL_ENV[@]}" sh -c 'wl-paste -n | { sleep 1; cat; }' >"$E2E_TMP/slow"
cmp -s "$E2E_TMP/big" "$E2E_TMP/slow" ||
    e2e_fail "a slow reader got $(wc -c <"$E2E_TMP/slow") bytes of the 20 MiB copy"

# 5 MB in.
{ echo -n "BEGIN-0123456789"; head -c 4999968 /dev/zero | tr '\0' x; echo -n "9876543210-END.."; } >"$E2E_TMP/in"
wl_set_clipboard "$E2E_TMP/in"
wl_key p
e2e_wait_log app '^got 5000000 BEGIN-0123456789 9876543210-END\.\. '
# A reader's limit (1 MiB) refuses it as it arrives.
wl_key l
e2e_wait_log app '^limited 0 - - '

# An owner that is stopped: the paste gives up empty after about a second,
# and the program still answers keys afterwards.
printf 'stuck owner' >"$E2E_TMP/stuck"
wl_set_clipboard "$E2E_TMP/stuck"
kill -STOP "$WL_OWNER"
wl_key p
e2e_wait_log app '^got 0 - - '
ms=$(grep -E '^got 0 ' "$(e2e_log app)" | tail -n 1 | awk '{print $NF}')
[ "$ms" -ge 500 ] && [ "$ms" -le 5000 ] || e2e_fail "a silent owner cost $ms ms"
kill -CONT "$WL_OWNER"
wl_key c
e2e_wait_log app '^committed 20971520$' 2

wl_key -M ctrl q -m ctrl
e2e_wait_exit app
[ "$E2E_STATUS" = 0 ] || e2e_fail "the program exited with status $E2E_STATUS"
echo "ok"
