# Shared helpers for the end-to-end tests: real windows on an X display with a
# window manager, driven with xdotool and read back with xwininfo, xclip and
# ImageMagick.
#
# A test script is run as `bash e2e_NAME.sh BUILD_DIR SOURCE_DIR` with DISPLAY
# naming an X server that has a window manager running (the test runner
# starts Xvfb and openbox). It begins with
#
#     . "$2/tests/e2e/lib.sh"
#     e2e_init "$@"
#
# and then starts programs, waits for windows and log lines, and sends input:
#
#     e2e_start app "$E2E_BUILD/e2e/prog_platform"
#     e2e_wait_window "Platform A"; a=$E2E_WINDOW
#     e2e_activate "$a"
#     e2e_key 7
#     e2e_wait_log app '^key A 37 ' 1
#     e2e_key ctrl+q
#     e2e_wait_exit app; [ "$E2E_STATUS" = 0 ] || e2e_fail "app exited with $E2E_STATUS"
#
# Every wait polls against a deadline (E2E_TIMEOUT seconds, 20 by default) and
# fails the test with a message and the programs' logs when it passes; nothing
# sleeps a fixed time to synchronise. Helpers that can fail hand results back
# in variables (E2E_WINDOW, E2E_STATUS), not on stdout: a failure inside
# $(...) would end only the subshell. Coordinates given to the input helpers
# are client-area coordinates of the window, as the program sees them.
# Started programs are killed and the scratch directory removed at exit.

E2E_TIMEOUT=${E2E_TIMEOUT:-20}
declare -A E2E_PIDS=()  # running programs by name
E2E_LOGS=()              # names of every program started, for the failure report

# e2e_init BUILD_DIR SOURCE_DIR: checks the display and the tools and sets
# E2E_BUILD, E2E_SRC and E2E_TMP (a scratch directory for logs and files).
e2e_init() {
    E2E_BUILD=$(cd "${1:?build directory}" && pwd)
    E2E_SRC=$(cd "${2:?source directory}" && pwd)
    E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tw-e2e.XXXXXX")
    # Recovery journals of this test only: one a killed editor left must not
    # be offered to the next test's.
    export XDG_STATE_HOME="$E2E_TMP/state"
    trap e2e_cleanup EXIT
    local tool
    for tool in xdotool xwininfo xclip import convert; do
        command -v "$tool" >/dev/null || e2e_fail "missing tool: $tool"
    done
    [ -n "${DISPLAY:-}" ] || e2e_fail "DISPLAY is not set; run the end-to-end tests through scripts/run-tests"
    xwininfo -root >/dev/null 2>&1 || e2e_fail "the X display $DISPLAY does not answer"
}

# e2e_start_display WIDTHxHEIGHT [WM]: starts a private Xvfb and, unless WM
# is "none", openbox on it, and exports DISPLAY. The server picks a free
# display number itself and reports it through -displayfd once it accepts
# clients, so two runs never race for one. Sets E2E_XVFB_PID and E2E_WM_PID
# (empty without a window manager); the caller ends both. False when the
# server or the window manager does not come up.
e2e_start_display() {
    local size=$1 wm=${2:-openbox} numberFile n=""
    numberFile=$(mktemp "${TMPDIR:-/tmp}/tw-xvfb.XXXXXX")
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
    E2E_XVFB_PID=$!
    E2E_WM_PID=""
    for _ in $(seq 1 200); do
        n=$(head -n 1 "$numberFile")
        [ -n "$n" ] && break
        kill -0 "$E2E_XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    rm -f "$numberFile"
    if [ -z "$n" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null
        E2E_XVFB_PID=""
        return 1
    fi
    export DISPLAY=":$n"
    [ "$wm" = none ] && return 0
    openbox >/dev/null 2>&1 &
    E2E_WM_PID=$!
    # openbox is ready once it owns the window manager selection.
    for _ in $(seq 1 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        sleep 0.1
    done
    return 1
}

e2e_cleanup() {
    local name
    for name in "${!E2E_PIDS[@]}"; do
        kill "${E2E_PIDS[$name]}" 2>/dev/null
    done
    [ -n "${E2E_TMP:-}" ] && rm -rf "$E2E_TMP"
}

# e2e_fail MESSAGE: ends the test as failed, showing the programs' logs.
e2e_fail() {
    echo "FAIL: $*" >&2
    local name
    for name in "${E2E_LOGS[@]}"; do
        echo "--- log of $name:" >&2
        cat "$E2E_TMP/$name.log" >&2
    done
    exit 1
}

# e2e_log NAME: the path of a started program's log (its stdout and stderr).
e2e_log() {
    echo "$E2E_TMP/$1.log"
}

# e2e_start NAME PROGRAM [ARGS...]: starts a program in the background.
e2e_start() {
    local name=$1; shift
    [ -x "$1" ] || e2e_fail "no program $1 (is it built?)"
    "$@" >"$E2E_TMP/$name.log" 2>&1 &
    E2E_PIDS[$name]=$!
    E2E_LOGS+=("$name")
}

# e2e_exec_command EXEC FILE...: the words of a desktop entry's Exec line,
# with %F replaced by the files as a launcher does, in E2E_COMMAND.
e2e_exec_command() {
    local words word
    read -r -a words <<<"$1"
    shift
    E2E_COMMAND=()
    for word in "${words[@]}"; do
        if [ "$word" = %F ]; then
            E2E_COMMAND+=("$@")
        else
            E2E_COMMAND+=("$word")
        fi
    done
}

# e2e_running NAME: true while the program runs.
e2e_running() {
    kill -0 "${E2E_PIDS[$1]}" 2>/dev/null
}

# e2e_wait_exit NAME [TIMEOUT]: waits for the program to end and sets
# E2E_STATUS to its exit status.
e2e_wait_exit() {
    local name=$1 deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while e2e_running "$name"; do
        [ $SECONDS -lt $deadline ] || e2e_fail "$name did not exit"
        sleep 0.05
    done
    E2E_STATUS=0
    wait "${E2E_PIDS[$name]}" || E2E_STATUS=$?
    unset "E2E_PIDS[$name]"
}

# e2e_stop NAME: kills the program if it still runs.
e2e_stop() {
    kill "${E2E_PIDS[$1]}" 2>/dev/null
    wait "${E2E_PIDS[$1]}" 2>/dev/null
    unset "E2E_PIDS[$1]"
}

# Escapes a literal for use in an extended regular expression.
e2e_regex() {
    printf '%s' "$1" | sed 's/[][\.*^$(){}?+|/]/\\&/g'
}

# e2e_find_window TITLE: prints the ids of visible windows with exactly this
# title (nothing when there is none).
e2e_find_window() {
    xdotool search --onlyvisible --name "^$(e2e_regex "$1")\$" 2>/dev/null
}

# e2e_wait_window TITLE [TIMEOUT]: waits until a window with exactly this
# title is visible and sets E2E_WINDOW to its id.
e2e_wait_window() {
    local deadline=$((SECONDS + ${2:-$E2E_TIMEOUT})) ids
    while :; do
        ids=$(e2e_find_window "$1")
        if [ -n "$ids" ]; then
            E2E_WINDOW=$(echo "$ids" | head -n 1)
            return 0
        fi
        [ $SECONDS -lt $deadline ] || e2e_fail "no window titled \"$1\" appeared"
        sleep 0.05
    done
}

# e2e_wait_gone TITLE [TIMEOUT]: waits until no window with this title is visible.
e2e_wait_gone() {
    local deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while [ -n "$(e2e_find_window "$1")" ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "the window titled \"$1\" did not go away"
        sleep 0.05
    done
}

# e2e_count_log NAME REGEX: the number of lines of the log matching REGEX.
e2e_count_log() {
    grep -c -E -- "$2" "$E2E_TMP/$1.log" 2>/dev/null || true
}

# e2e_wait_log NAME REGEX [COUNT] [TIMEOUT]: waits until at least COUNT lines
# (1 by default) of the program's log match REGEX.
e2e_wait_log() {
    local name=$1 regex=$2 count=${3:-1} deadline=$((SECONDS + ${4:-$E2E_TIMEOUT}))
    while [ "$(e2e_count_log "$name" "$regex")" -lt "$count" ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "$name: expected $count line(s) matching /$regex/"
        e2e_running "$name" || [ "$(e2e_count_log "$name" "$regex")" -ge "$count" ] ||
            e2e_fail "$name ended before logging /$regex/"
        sleep 0.05
    done
}

# e2e_geometry WID: prints "X Y WIDTH HEIGHT" of the window's client area in
# screen coordinates. (xwininfo is right for framed windows; xdotool's
# getwindowgeometry is not.)
e2e_geometry() {
    xwininfo -id "$1" | awk '
        /Absolute upper-left X:/ { x = $NF }
        /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF }
        /^ *Height:/ { h = $NF }
        END { print x, y, w, h }'
}

# e2e_wait_geometry WID "X Y W H" [TIMEOUT]: waits until the client area is
# there (any field may be * to accept any value).
e2e_wait_geometry() {
    local wid=$1 want=$2 deadline=$((SECONDS + ${3:-$E2E_TIMEOUT})) have
    while :; do
        have=$(e2e_geometry "$wid")
        local ok=1 i a b
        read -r -a a <<<"$have"
        read -r -a b <<<"$want"  # read, not an array literal: * must not glob
        for i in 0 1 2 3; do
            [ "${b[$i]}" = "*" ] || [ "${a[$i]}" = "${b[$i]}" ] || ok=0
        done
        [ $ok = 1 ] && return 0
        [ $SECONDS -lt $deadline ] || e2e_fail "window $wid is at \"$have\", expected \"$want\""
        sleep 0.05
    done
}

# e2e_focused: prints the id of the window with the keyboard focus.
e2e_focused() {
    xdotool getwindowfocus 2>/dev/null
}

# e2e_wait_focused WID WHAT: waits until the window has the keyboard focus;
# fails with "WHAT; ... has the focus" when it does not get it in time.
e2e_wait_focused() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ "$(e2e_focused)" = "$1" ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "$2; $(e2e_focused) has the focus"
        sleep 0.05
    done
}

# e2e_activate WID: asks the window manager to activate the window and waits
# until it has the keyboard focus.
e2e_activate() {
    local wid=$1 deadline=$((SECONDS + E2E_TIMEOUT))
    while [ "$(e2e_focused)" != "$wid" ]; do
        xdotool windowactivate "$wid" 2>/dev/null
        [ $SECONDS -lt $deadline ] || e2e_fail "could not activate window $wid"
        sleep 0.05
    done
}

# e2e_move_screen X Y: moves the pointer to a screen point and waits until it is there.
e2e_move_screen() {
    local x=$1 y=$2 deadline=$((SECONDS + E2E_TIMEOUT))
    # Not --sync: it waits for a motion, and there is none when the pointer is already there.
    xdotool mousemove "$x" "$y"
    until xdotool getmouselocation 2>/dev/null | grep -q "^x:$x y:$y "; do
        [ $SECONDS -lt $deadline ] || e2e_fail "the pointer did not reach ($x, $y)"
        sleep 0.02
    done
}

# e2e_move WID X Y: moves the pointer to a client-area point of the window.
e2e_move() {
    local -a g=($(e2e_geometry "$1"))
    e2e_move_screen $((g[0] + $2)) $((g[1] + $3))
}

# e2e_click WID X Y [BUTTON] [REPEAT]: clicks at a client-area point (button 1
# by default; REPEAT 2 is a double click).
e2e_click() {
    e2e_move "$1" "$2" "$3"
    xdotool click --repeat "${5:-1}" --delay 50 "${4:-1}"
}

# e2e_click_screen X Y [BUTTON] [REPEAT]: clicks at a screen point.
e2e_click_screen() {
    e2e_move_screen "$1" "$2"
    xdotool click --repeat "${4:-1}" --delay 50 "${3:-1}"
}

# e2e_log_center NAME REGEX: for the last log line matching REGEX that ends in
# a rectangle "LEFT TOP RIGHT BOTTOM", sets E2E_X and E2E_Y to its centre
# (waiting for such a line first). Test programs log where things are this way.
e2e_log_center() {
    e2e_wait_log "$1" "$2"
    local -a r
    read -r -a r <<<"$(grep -E -- "$2" "$E2E_TMP/$1.log" | tail -n 1 | awk '{print $(NF-3), $(NF-2), $(NF-1), $NF}')"
    E2E_X=$(((r[0] + r[2]) / 2))
    E2E_Y=$(((r[1] + r[3]) / 2))
}

# e2e_drag WID X1 Y1 X2 Y2: presses the first button at one client-area point
# and releases it at another.
e2e_drag() {
    e2e_move "$1" "$2" "$3"
    xdotool mousedown 1
    e2e_move "$1" "$4" "$5"
    xdotool mouseup 1
}

# e2e_key KEY...: presses keys (xdotool names: 7, Left, ctrl+q, KP_Enter) in
# the focused window.
e2e_key() {
    xdotool key --delay 20 "$@"
}

# e2e_type TEXT: types text into the focused window.
e2e_type() {
    xdotool type --delay 20 -- "$1"
}

# e2e_screenshot FILE [WID]: saves the screen (or one window's client area) as an image.
e2e_screenshot() {
    if [ -n "${2:-}" ]; then
        import -window "$2" "$1"
    else
        import -window root "$1"
    fi
}

# e2e_pixel WID X Y: prints the colour at a client-area point as RRGGBB (hex).
e2e_pixel() {
    local -a g=($(e2e_geometry "$1"))
    import -window root -crop "1x1+$((g[0] + $2))+$((g[1] + $3))" -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | head -n 1 | tr 'a-f' 'A-F'
}

# e2e_wait_pixel WID X Y RRGGBB [TIMEOUT]: waits until the point shows that colour.
e2e_wait_pixel() {
    local deadline=$((SECONDS + ${5:-$E2E_TIMEOUT})) have
    while :; do
        have=$(e2e_pixel "$1" "$2" "$3")
        [ "$have" = "$4" ] && return 0
        [ $SECONDS -lt $deadline ] || e2e_fail "pixel ($2,$3) of window $1 is $have, expected $4"
        sleep 0.1
    done
}

# e2e_clipboard: prints the clipboard's text (empty when nobody owns it).
e2e_clipboard() {
    timeout 5 xclip -selection clipboard -o 2>/dev/null
}

# e2e_set_clipboard TEXT: makes TEXT the clipboard's content. xclip keeps
# serving it until another program takes the clipboard; it runs in the
# foreground of a background job (a forked xclip would hold the test's output
# open and stall the test runner) and is killed at exit.
e2e_set_clipboard() {
    printf '%s' "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
    E2E_PIDS[xclip$!]=$!
    e2e_wait_clipboard "$1"
}

# e2e_wait_clipboard TEXT [TIMEOUT]: waits until the clipboard holds TEXT.
e2e_wait_clipboard() {
    local deadline=$((SECONDS + ${2:-$E2E_TIMEOUT}))
    while [ "$(e2e_clipboard)" != "$1" ]; do
        [ $SECONDS -lt $deadline ] || e2e_fail "clipboard holds \"$(e2e_clipboard)\", expected \"$1\""
        sleep 0.05
    done
}
