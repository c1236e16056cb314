#!/usr/bin/env bash
# Installing puts the program, a valid desktop entry, the icon in every size,
# the manual page and the software centre description where a desktop looks
# for them; the entry is what file managers list
# under "Open With" for any file; a staged install (DESTDIR) writes nothing
# outside its stage. When a display is there, the entry's command line opens
# the files it is given, one window each.
#
# Needs no display: the launch is checked only when DISPLAY answers.
set -u
. "$2/tests/e2e/lib.sh"
# Not e2e_init, which insists on a display.
E2E_BUILD=$(cd "${1:?build directory}" && pwd)
E2E_SRC=$(cd "${2:?source directory}" && pwd)
E2E_TMP=$(mktemp -d "${TMPDIR:-/tmp}/tw-e2e.XXXXXX")
trap e2e_cleanup EXIT

for tool in desktop-file-validate update-desktop-database file identify; do
    command -v "$tool" >/dev/null || e2e_fail "missing tool: $tool (see scripts/install-deps)"
done

prefix=$E2E_TMP/prefix
out=$(cmake --install "$E2E_BUILD" --prefix "$prefix" 2>&1) || e2e_fail "cmake --install failed (is the build complete?):
$out"

# The files, each where the freedesktop layout wants it.
[ -x "$prefix/bin/tarnwicket" ] || e2e_fail "bin/tarnwicket is not installed or not executable"
entry=$prefix/share/applications/tarnwicket.desktop
[ -f "$entry" ] || e2e_fail "no share/applications/tarnwicket.desktop"
for file in share/man/man1/tarnwicket.1.gz share/metainfo/com.quenford.tarnwicket.metainfo.xml; do
    [ -f "$prefix/$file" ] || e2e_fail "no $file"
done

out=$(desktop-file-validate "$entry" 2>&1) || e2e_fail "desktop-file-validate rejects the entry:
$out"
# Validation passes hints silently; they still point at a sloppy entry.
[ -z "$out" ] || e2e_fail "desktop-file-validate has remarks:
$out"

# The keys a launcher acts on, exactly.
key() { sed -n "s/^$1=//p" "$entry"; }
[ "$(key Type)" = Application ] || e2e_fail "Type is \"$(key Type)\""
[ "$(key Name)" = Tarnwicket ] || e2e_fail "Name is \"$(key Name)\""
[ "$(key Exec)" = "tarnwicket %F" ] || e2e_fail "Exec is \"$(key Exec)\""
[ "$(key Icon)" = tarnwicket ] || e2e_fail "Icon is \"$(key Icon)\""
[ "$(key Terminal)" = false ] || e2e_fail "Terminal is \"$(key Terminal)\""
[ -n "$(key Comment)" ] || e2e_fail "no Comment"
grep -qE '^MimeType=(.*;)?application/octet-stream;' "$entry" || e2e_fail "MimeType lacks application/octet-stream"

# Icon=tarnwicket resolves in the hicolor theme: a PNG of its folder's size.
for size in 32 48 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/tarnwicket.png
    [ -f "$icon" ] || e2e_fail "no icon ${size}x${size}"
    kind=$(file -b "$icon")
    [[ "$kind" == "PNG image data, $size x $size,"* ]] || e2e_fail "icon ${size}x${size} is: $kind"
    have=$(identify -format '%m %w %h' "$icon" 2>&1)
    [ "$have" = "PNG $size $size" ] || e2e_fail "identify reads icon ${size}x${size} as: $have"
done

# "Open With": the desktop database lists the entry for any file's type...
cache=$prefix/share/applications/mimeinfo.cache
grep -qE '^application/octet-stream=(.*;)?tarnwicket\.desktop;' "$cache" 2>/dev/null ||
    e2e_fail "the desktop database does not list tarnwicket.desktop for application/octet-stream"
# ...and so does GIO, which file managers ask, when it is installed. It skips
# entries whose program is not on PATH, so this also checks Exec resolves.
if command -v gio >/dev/null; then
    home=$E2E_TMP/home
    mkdir -p "$home"
    out=$(env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" XDG_DATA_HOME="$home/data" \
        XDG_CONFIG_HOME="$home/config" XDG_CONFIG_DIRS="$home/none" XDG_DATA_DIRS="$prefix/share" \
        gio mime application/octet-stream 2>&1)
    sed -n '/^Registered applications:/,/^[^[:space:]]/p' <<<"$out" | grep -q '^[[:space:]]tarnwicket\.desktop$' ||
        e2e_fail "gio does not register tarnwicket.desktop for application/octet-stream:
$out"
else
    echo "gio is not installed: skipping its Open With check"
fi

# A staged install keeps to its stage and leaves the database to the package.
stage=$E2E_TMP/stage
target=$E2E_TMP/target
out=$(DESTDIR=$stage cmake --install "$E2E_BUILD" --prefix "$target" 2>&1) || e2e_fail "staged install failed:
$out"
[ -f "$stage$target/share/applications/tarnwicket.desktop" ] || e2e_fail "the staged install has no desktop entry"
[ ! -e "$stage$target/share/applications/mimeinfo.cache" ] || e2e_fail "the staged install wrote a desktop database"
[ ! -e "$target" ] || e2e_fail "the staged install wrote outside its stage: $(find "$target")"

# Launching as a file manager does: the entry's command line with %F replaced
# by the chosen files, the program found on PATH.
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null || ! xwininfo -root >/dev/null 2>&1; then
    echo "no display: skipping the launch check"
    exit 0
fi
first="two words.bin"
second=second.bin
printf 'first file' >"$E2E_TMP/$first"
printf '\x00\x01\x02' >"$E2E_TMP/$second"
e2e_exec_command "$(key Exec)" "$E2E_TMP/$first" "$E2E_TMP/$second"
command=("${E2E_COMMAND[@]}")
program=$(PATH="$prefix/bin:$PATH" command -v "${command[0]}")
[ "$program" = "$prefix/bin/tarnwicket" ] || e2e_fail "Exec finds \"$program\", not the installed program"
command[0]=$program

e2e_start launched "${command[@]}"
e2e_wait_window "$first"; window=$E2E_WINDOW
e2e_wait_window "$second"
e2e_activate "$window"
e2e_key ctrl+q
e2e_wait_exit launched
[ "$E2E_STATUS" = 0 ] || e2e_fail "the launched program exited with status $E2E_STATUS"
echo "installed and launched"
