# Unsaved changes survive the editor being killed: typing, paste, cut, Undo,
# Replace All and Revert at random, SIGKILL (as root and as nobody), a fault
# inside the editor (a null pointer written through on one of its threads),
# and an untitled window; each restart recovers with Enter and shows exactly a state
# the user saw, none older than a second before the kill. TW_KILL_MOMENTS
# sets the kills per case (3 here, about 40 s in all; 200 for the long run).
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
command -v python3 >/dev/null || e2e_fail "missing tool: python3"
for mode in root nobody segv untitled; do
    if [ "$mode" = nobody ] && { [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null; }; then
        echo "not root or no setpriv: the editor is not run as nobody"
        continue
    fi
    python3 "$E2E_SRC/tests/e2e/recovery_kill.py" "$E2E_BUILD" "$E2E_TMP" "$mode" ||
        { cat "$E2E_TMP"/editor-"$mode".log >&2; e2e_fail "the $mode case"; }
done
