# Helpers for end-to-end tests on Wayland, on top of lib.sh: a private
# headless sway, programs run on it, keys typed with wtype, screenshots taken
# with grim, the clipboard read and set with wl-paste and wl-copy.
#
# sway refuses to run as root, so as root the compositor and every program on
# it run as the unprivileged user "nobody", with a runtime directory of their
# own (the scratch directory E2E_WL_DIR, which that user owns). A script
# begins with
#
#     . "$2/tests/e2e/lib.sh"
#     . "$2/tests/e2e/wayland_lib.sh"
#     wl_init "$@"
#
# and ends with status 77 (a skip) and a message saying why where the
# compositor or its tools are missing or cannot start.

# wl_init BUILD_DIR SOURCE_DIR [SCALE]: starts the compositor with one
# 1280x1024 output at SCALE (1 by default) and a keyboard that stays
# (wl_idle_keyboard); with WL_KEYBOARD=none the seat has no keyboard until a
# test makes one. WL_SWAY_CONFIG adds lines to the compositor's configuration.
wl_init() {
    E2E_BUILD=$(cd "${1:?build directory}" && pwd)
    E2E_SRC=$(cd "${2:?source directory}" && pwd)
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tw-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    local tool
    for tool in sway swaymsg wtype grim wl-copy wl-paste convert; do
        command -v "$tool" >/dev/null || wl_skip "missing tool: $tool"
    done
    WL_AS=()
    if [ "$(id -u)" = 0 ]; then
        command -v setpriv >/dev/null || wl_skip "missing tool: setpriv (to run sway as nobody)"
        WL_AS=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    fi
    # The scratch directory is the runtime directory: the user's alone.
    E2E_WL_DIR="$E2E_TMP/run"
    mkdir -m 0700 "$E2E_WL_DIR"
    chmod 0755 "$E2E_TMP"
    [ "$(id -u)" = 0 ] && chown nobody: "$E2E_WL_DIR"
    printf 'output HEADLESS-1 resolution 1280x1024 scale %s\n%s\n' "${3:-1}" "${WL_SWAY_CONFIG:-}" >"$E2E_WL_DIR/sway.conf"
    WL_ENV=(env -i PATH=/usr/bin:/bin HOME="$E2E_WL_DIR" XDG_RUNTIME_DIR="$E2E_WL_DIR")
    # A sanitizer build's settings reach the programs under test.
    local name
    for name in ASAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
        [ -n "${!name:-}" ] && WL_ENV+=("$name=${!name}")
    done
    E2E_LOGS+=(sway)
    "${WL_AS[@]}" "${WL_ENV[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$E2E_WL_DIR/sway.conf" >"$E2E_TMP/sway.log" 2>&1 &
    E2E_PIDS[sway]=$!
    local deadline=$((SECONDS + E2E_TIMEOUT)) socket=""
    while [ -z "$socket" ]; do
        e2e_running sway || wl_skip "sway could not start: $(tail -n 3 "$E2E_TMP/sway.log" | tr '\n' ' ')"
        [ $SECONDS -lt $deadline ] || wl_skip "sway started no Wayland display"
        socket=$(cd "$E2E_WL_DIR" && ls wayland-[0-9] 2>/dev/null | head -n 1)
        [ -n "$(ls "$E2E_WL_DIR"/sway-ipc.*.sock 2>/dev/null)" ] || socket=""
        sleep 0.05
    done
    WL_ENV+=(WAYLAND_DISPLAY="$socket" SWAYSOCK="$(ls "$E2E_WL_DIR"/sway-ipc.*.sock | head -n 1)")
    # The seat keeps a keyboard, as a desktop's does, unless the test is
    # about keyboards that come and go.
    [ "${WL_KEYBOARD:-idle}" = none ] || wl_idle_keyboard
    # A build directory the compositor's user cannot enter (a checkout in
    # root's home) is copied, the programs only, into the scratch directory.
    if ! wl_run test -x "$E2E_BUILD/e2e/prog_clipboard"; then
        mkdir -m 0755 "$E2E_TMP/build"
        cp -p "$E2E_BUILD/tarnwicket" "$E2E_TMP/build/" &&
            cp -rp "$E2E_BUILD/e2e" "$E2E_TMP/build/" &&
            chmod -R a+rX "$E2E_TMP/build" ||
            wl_skip "the build directory $E2E_BUILD is not open to the compositor's user"
        E2E_BUILD="$E2E_TMP/build"
    fi
    # Programs under test find a Wayland display and no X one.
    unset DISPLAY
}

# wl_idle_keyboard: a virtual keyboard that stays for the rest of the test
# (wtype sleeping), and waits until the seat has it. A headless compositor has
# no input devices, and each other wtype brings a keyboard of its own and
# takes it away when it ends: without one that stays, the seat's keyboard
# comes and goes with each, and keys typed before a program has bound the new
# one are lost.
wl_idle_keyboard() {
    "${WL_AS[@]}" "${WL_ENV[@]}" wtype -s 86400000 >/dev/null 2>&1 &
    E2E_PIDS[keyboard$!]=$!
    wl_wait_keyboard
}

# wl_wait_keyboard: waits until the seat has a keyboard.
wl_wait_keyboard() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until wl_run swaymsg -t get_inputs -r 2>/dev/null | grep -q '"type": "keyboard"'; do
        [ $SECONDS -lt $deadline ] || e2e_fail "the seat has no keyboard"
        sleep 0.05
    done
}

# wl_skip MESSAGE: ends the test as skipped.
wl_skip() {
    echo "SKIP: $*"
    exit 77
}

# wl_run COMMAND...: runs a command on the compositor, as its user.
wl_run() {
    "${WL_AS[@]}" "${WL_ENV[@]}" "$@"
}

# wl_start NAME PROGRAM [ARGS...]: starts a program on the compositor in the
# background (as e2e_start does).
wl_start() {
    local name=$1; shift
    [ -x "$1" ] || e2e_fail "no program $1 (is it built?)"
    # Not through wl_run: $! must be the program itself, to stop and kill it.
    "${WL_AS[@]}" "${WL_ENV[@]}" "$@" >"$E2E_TMP/$name.log" 2>&1 &
    E2E_PIDS[$name]=$!
    E2E_LOGS+=("$name")
}

# wl_wait_window TITLE: waits until the compositor shows a window with that
# title and sets WL_RECT to its client area's "X Y WIDTH HEIGHT" on the
# output, in the compositor's logical pixels. (sway tiles: the window fills
# its tile's height, and a window narrower than its tile sits in its middle.)
wl_wait_window() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while :; do
        WL_RECT=$(wl_run swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == sys.argv[1] and node.get("pid") and node.get("visible"):
        r, w, g = node["rect"], node["window_rect"], node["geometry"]
        width = min(g["width"], w["width"])
        print(r["x"] + w["x"] + (w["width"] - width) // 2, r["y"] + w["y"], width, w["height"])
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1" 2>/dev/null)
        [ -n "$WL_RECT" ] && return 0
        [ $SECONDS -lt $deadline ] || e2e_fail "no window titled \"$1\" appeared on the compositor"
        sleep 0.05
    done
}

# wl_key ARGS...: keys as wtype takes them ("1 2", "-M ctrl s -m ctrl").
# Each wtype brings a keyboard with a keymap of its own; SDL 2.26 takes the
# modifiers of keys that follow a new keymap at once wrongly, so the keys
# wait a moment.
wl_key() {
    wl_run wtype -s 100 "$@"
}

# wl_screenshot FILE: the whole output as an image.
wl_screenshot() {
    wl_run grim - >"$1"
}

# wl_clipboard: prints the clipboard's text (nothing when it is empty).
wl_clipboard() {
    timeout 10 "${WL_AS[@]}" "${WL_ENV[@]}" wl-paste -n 2>/dev/null
}

# wl_set_clipboard FILE: another program (wl-copy, kept in the foreground and
# killed at exit) offers the file's text; sets WL_OWNER to its process.
wl_set_clipboard() {
    "${WL_AS[@]}" "${WL_ENV[@]}" wl-copy --foreground <"$1" >/dev/null 2>&1 &
    WL_OWNER=$!
    E2E_PIDS[wlcopy$WL_OWNER]=$WL_OWNER
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until wl_clipboard | cmp -s - "$1"; do
        [ $SECONDS -lt $deadline ] || e2e_fail "wl-copy did not take the clipboard"
        sleep 0.05
    done
}

# wl_state TITLE: "focused", "urgent" or "" for the window of that title.
wl_state() {
    wl_run swaymsg -t get_tree -r | python3 -c '
import json, sys
def walk(node):
    if node.get("name") == sys.argv[1] and node.get("pid"):
        print("focused" if node.get("focused") else "urgent" if node.get("urgent") else "")
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1"
}

# wl_wait_state TITLE STATE WHAT: waits until wl_state TITLE prints STATE.
wl_wait_state() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ "$(wl_state "$1")" = "$2" ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "$3"
        sleep 0.05
    done
}

# wl_wait_gone TITLE: waits until no window of that title is on the compositor.
wl_wait_gone() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while wl_run swaymsg -t get_tree -r | grep -q "\"name\": \"$1\""; do
        [ $SECONDS -lt $deadline ] || e2e_fail "the window \"$1\" did not go away"
        sleep 0.05
    done
}

# wl_pointer: a pointer for the seat (a headless one has none), which the
# compositor's seat commands move and click, and waits until the seat has it.
wl_pointer() {
    wl_start pointer "$E2E_BUILD/e2e/prog_seat_pointer"
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until wl_run swaymsg -t get_inputs -r | grep -q '"type": "pointer"'; do
        [ $SECONDS -lt $deadline ] || e2e_fail "the seat has no pointer"
        sleep 0.05
    done
}

# wl_point X Y: moves the pointer to a point of the output, in two steps:
# a surface learns the pointer entered it by the first motion.
wl_point() {
    wl_run swaymsg -q seat - cursor set $(($1 - 1)) "$2"
    wl_run swaymsg -q seat - cursor set "$1" "$2"
}

# wl_click X Y: points at a point of the output and clicks the first button.
wl_click() {
    wl_point "$1" "$2"
    wl_run swaymsg -q seat - cursor press button1
    wl_run swaymsg -q seat - cursor release button1
}

# wl_menu_titles X Y: sets WL_TITLES to where the text of each title of the
# menu bar at (X, Y) on the output begins, from a screenshot: runs of dark
# columns in the bar's text row, apart by the padding.
wl_menu_titles() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) found
    while :; do
        wl_screenshot "$E2E_TMP/output.png"
        found=$(editor_column_brightness "$E2E_TMP/output.png" "$1" $(($2 + 4)) 400 12 | awk -v x0="$1" '
            { v[$1] = $2; if ($2 > bg) bg = $2; n = $1 + 1 }
            END {
                last = -100
                for (x = 0; x < n; x++) {
                    if (v[x] > bg - 24) continue
                    if (x - last > 6) printf "%d ", x0 + x
                    last = x
                }
            }')
        read -r -a WL_TITLES <<<"$found"
        [ "${#WL_TITLES[@]}" -ge 4 ] && return 0
        [ $SECONDS -lt $deadline ] || e2e_fail "no menu bar with four titles at $1,$2"
        sleep 0.1
    done
}

# wl_region FILE X Y W H: that part of the output, now, as an image.
wl_region() {
    wl_screenshot "$E2E_TMP/region-full.png"
    convert "$E2E_TMP/region-full.png" -crop "$4x$5+$2+$3" +repage "$1"
}

# Pixels two looks at the same part of the output may differ by and still
# count as the same: a blinking caret (a line of one or two pixels).
WL_SAME_PIXELS=60

# wl_differ A B: how many pixels the images A and B (of one size) differ in.
wl_differ() {
    compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}

# wl_wait_region CHANGED|SAME REFERENCE X Y W H WHAT: waits until that part
# of the output differs from (or again equals) the image REFERENCE, taken of
# the same part; leaves the last look in $E2E_TMP/region.png.
wl_wait_region() {
    local want=$1 ref=$2 deadline=$((SECONDS + E2E_TIMEOUT)) differ
    shift 2
    while :; do
        wl_region "$E2E_TMP/region.png" "$1" "$2" "$3" "$4"
        differ=$(wl_differ "$ref" "$E2E_TMP/region.png")
        if [ "$want" = CHANGED ] && [ "$differ" -gt "$WL_SAME_PIXELS" ]; then return 0; fi
        if [ "$want" = SAME ] && [ "$differ" -le "$WL_SAME_PIXELS" ]; then return 0; fi
        [ $SECONDS -lt $deadline ] || e2e_fail "$5"
        sleep 0.05
    done
}

# wl_wait_stable FILE X Y W H: waits until two looks in a row at that part
# of the output agree (a frame is shown whole), and leaves it in FILE.
wl_wait_stable() {
    local file=$1 deadline=$((SECONDS + E2E_TIMEOUT))
    shift
    wl_region "$file" "$@"
    while :; do
        wl_region "$E2E_TMP/stable.png" "$@"
        [ "$(wl_differ "$file" "$E2E_TMP/stable.png")" -le "$WL_SAME_PIXELS" ] && return 0
        cp "$E2E_TMP/stable.png" "$file"
        [ $SECONDS -lt $deadline ] || e2e_fail "the output at $* did not settle"
        sleep 0.05
    done
}

# wl_wait_placed TITLE: waits until the window of that title has its place
# (WL_RECT): a slow program's window is placed, framed and floated only
# after it first shows, so WL_RECT is taken again until a settled frame of
# the window lies where it was.
wl_wait_placed() {
    local before="" deadline=$((SECONDS + E2E_TIMEOUT))
    wl_wait_window "$1"
    while [ "$WL_RECT" != "$before" ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "the window \"$1\" did not settle"
        before=$WL_RECT
        wl_wait_stable "$E2E_TMP/placed.png" $WL_RECT
        wl_wait_window "$1"
    done
}

# wl_changed_box A B: prints "X Y W H", the box around the pixels where the
# images A and B (of the same size) differ, leaving out lines too thin for
# anything but a caret.
wl_changed_box() {
    convert "$1" "$2" -compose difference -composite -colorspace gray -threshold 0 -morphology Open Square:2 \
        -format '%@' info: |
        sed 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/'
}
