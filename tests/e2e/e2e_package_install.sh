# The Debian package installs with apt-get like any other: the program is on
# PATH, the manual page is found, the desktop entry's command line opens two
# files in two windows and Ctrl+Q ends the program; removing the package
# (purge) leaves none of its files or folders behind.
#
# Installs into the running system, so it needs root (skipped otherwise, as
# when the package is installed already: a test must not remove the user's).
. "$2/tests/e2e/lib.sh"
e2e_init "$@"
. "$E2E_SRC/tests/e2e/editor_lib.sh"
skip() { echo "SKIPPED: $*"; exit 77; }

[ "$(id -u)" = 0 ] || skip "installing the package needs root (run the tests as root on a throwaway machine)"
command -v apt-get >/dev/null || skip "no apt-get on this machine"
# Two test runs on one machine (two checkouts) take turns: one must not
# purge the package while the other is testing it.
mkdir -p /run/lock  # a bare container may lack it
exec 9>/run/lock/tarnwicket-package-test.lock || e2e_fail "cannot open the package test's lock"
flock -w 300 9 || e2e_fail "another run held the package test's lock for 5 minutes"
if dpkg-query -W -f='${Status}' tarnwicket 2>/dev/null | grep -q 'ok installed'; then
    skip "tarnwicket is installed already; this test will not remove it"
fi
version=$(sed -n 's/^project(Tarnwicket VERSION \([0-9.]*\).*/\1/p' "$E2E_SRC/CMakeLists.txt")
deb=$E2E_BUILD/tarnwicket_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || e2e_fail "no package $deb (make package)"

# apt-get waits for a lock another apt or dpkg holds instead of failing.
apt() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 --no-install-recommends "$@"
}
installed=0
purge() {
    [ $installed = 1 ] || return 0
    installed=0
    apt remove --purge tarnwicket >"$E2E_TMP/remove.log" 2>&1 || { cat "$E2E_TMP/remove.log" >&2; return 1; }
}
trap 'purge; e2e_cleanup' EXIT

# What the package will put on the machine, and which of its folders are new.
mapfile -t paths < <(dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); print $6 }' | sed 's:/$::' | grep -v '^$')
new_dirs=()
for path in "${paths[@]}"; do
    [ -e "$path" ] || new_dirs+=("$path")
done

# apt-get, not dpkg: it resolves the dependencies the package declares.
installed=1
apt install "$deb" >"$E2E_TMP/install.log" 2>&1 || e2e_fail "apt-get install failed:
$(cat "$E2E_TMP/install.log")"
out=$(dpkg --verify tarnwicket 2>&1)
[ -z "$out" ] || e2e_fail "the installed files differ from the package's checksums: $out"

PATH=/usr/sbin:/usr/bin:/sbin:/bin
[ "$(command -v tarnwicket)" = /usr/bin/tarnwicket ] || e2e_fail "tarnwicket on PATH is \"$(command -v tarnwicket)\""
page=$(man -w tarnwicket 2>&1) || e2e_fail "man -w tarnwicket: $page"
[ "$page" = /usr/share/man/man1/tarnwicket.1.gz ] || e2e_fail "man -w tarnwicket finds $page"
# dpkg's trigger has listed the entry in the desktop database.
if command -v update-desktop-database >/dev/null; then
    grep -qE '^application/octet-stream=(.*;)?tarnwicket\.desktop;' /usr/share/applications/mimeinfo.cache ||
        e2e_fail "the desktop database does not list tarnwicket.desktop after installing"
fi

# Launch as a desktop does: the entry's Exec with %F replaced by the files.
entry=/usr/share/applications/tarnwicket.desktop
first="two words.bin"
second=second.bin
printf 'first file' >"$E2E_TMP/$first"
printf '\x00\x01\x02' >"$E2E_TMP/$second"
line=$(sed -n 's/^Exec=//p' "$entry")
e2e_exec_command "$line" "$E2E_TMP/$first" "$E2E_TMP/$second"
command=("${E2E_COMMAND[@]}")
[ ${#command[@]} -gt 2 ] || e2e_fail "the entry's Exec has no %F: $line"
command[0]=$(command -v "${command[0]}") || e2e_fail "Exec's program ${E2E_COMMAND[0]} is not on PATH"
e2e_start installed "${command[@]}"
e2e_wait_window "$first"; window=$E2E_WINDOW
e2e_wait_window "$second"
e2e_activate "$window"
e2e_key ctrl+q
e2e_wait_exit installed
[ "$E2E_STATUS" = 0 ] || e2e_fail "the installed program exited with status $E2E_STATUS"

purge || e2e_fail "apt-get remove --purge failed"
if dpkg-query -W -f='${Status}' tarnwicket 2>/dev/null | grep -q 'installed'; then
    e2e_fail "dpkg still knows tarnwicket after the purge: $(dpkg-query -W -f='${Status}' tarnwicket)"
fi
for path in "${paths[@]}"; do
    [ -d "$path" ] && [ ! -L "$path" ] && continue  # folders: below
    [ ! -e "$path" ] || e2e_fail "left behind after the purge: $path"
done
for path in "${new_dirs[@]}"; do
    [ ! -e "$path" ] || e2e_fail "a folder the package made is left behind: $path"
done
if command -v update-desktop-database >/dev/null && [ -f /usr/share/applications/mimeinfo.cache ]; then
    ! grep -q 'tarnwicket\.desktop' /usr/share/applications/mimeinfo.cache ||
        e2e_fail "the desktop database still lists tarnwicket.desktop after the purge"
fi
echo "installed, launched and purged $deb"
