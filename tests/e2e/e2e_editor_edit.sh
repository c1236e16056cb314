# Editing a real binary with real keys: typing digits, Delete and Backspace,
# Ctrl+S checked with cmp; Ctrl+C read with xclip; text put on the clipboard
# by xclip pasted with Ctrl+V; closing a modified window and clicking
# "Don't Save". A key that is no digit beeps, and the sound library's
# failures on a machine without a sound card stay off the editor's stderr.
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"

sample="$E2E_TMP/sample.bin"
cp "$E2E_BUILD/tarnwicket" "$sample"
cp "$sample" "$E2E_TMP/original.bin"
editor_start "$sample"
e2e_wait_window "sample.bin"
wid=$E2E_WINDOW
e2e_activate "$wid"

# G beeps. 1 2 A B insert the bytes 12 AB before the first byte; Delete removes that
# first byte, Backspace the AB: the file starts with 12 and then the original
# without its first byte.
e2e_key g 1 2 a b Delete BackSpace ctrl+s
{ printf '\x12'; tail -c +2 "$E2E_TMP/original.bin"; } >"$E2E_TMP/expected.bin"
editor_wait_file "$sample" "$E2E_TMP/expected.bin"

# The first three bytes, 12 45 4C, selected from the top and copied as
# grouped hexadecimal.
e2e_key ctrl+Up shift+Right shift+Right shift+Right ctrl+c
e2e_wait_clipboard "1245 4C"

# Text from another program: its hexadecimal digits become bytes after the
# selection.
e2e_set_clipboard "cafe babe"
e2e_key Right ctrl+v ctrl+s
{ head -c 3 "$E2E_TMP/expected.bin"; printf '\xca\xfe\xba\xbe'; tail -c +4 "$E2E_TMP/expected.bin"; } \
    >"$E2E_TMP/pasted.bin"
editor_wait_file "$sample" "$E2E_TMP/pasted.bin"

# A change, then Ctrl+W: the question about it, answered by a click on
# "Don't Save"; the file keeps the last save and the editor ends.
e2e_key 9
e2e_key ctrl+w
editor_wait_focus_change "$wid"
alert=$E2E_WINDOW
editor_click_first_of_three "$alert"
e2e_wait_exit editor
[ "$E2E_STATUS" = 0 ] || e2e_fail "the editor exited with status $E2E_STATUS"
cmp "$sample" "$E2E_TMP/pasted.bin" || e2e_fail "the unsaved change reached the file"
! grep -q '^ALSA lib' "$(e2e_log editor)" || e2e_fail "the bell left the sound library's complaints on stderr"
