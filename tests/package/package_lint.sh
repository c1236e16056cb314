#!/usr/bin/env bash
# The built package as Debian's tools see it: lintian reports no error and no
# warning; the desktop entry and the software centre description validate and
# point at each other; the manual page keeps up with the README's keyboard
# table and with the environment variables the code reads; the package holds
# what a desktop program needs, and its version is the program's and the
# changelog's.
#
# Run as `bash package_lint.sh BUILD_DIR SOURCE_DIR` after the package is built.
set -u
build=$(cd "${1:?build directory}" && pwd)
src=$(cd "${2:?source directory}" && pwd)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tw-package.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in lintian appstreamcli desktop-file-validate dpkg-deb man; do
    command -v "$tool" >/dev/null || fail "missing tool: $tool (see scripts/install-deps)"
done
deb=$build/tarnwicket_$(sed -n 's/^project(Tarnwicket VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no package $deb"

# lintian, with every tag it knows down to the pedantic ones shown; only
# errors and warnings fail. (As root it says it would rather not be; that
# remark is no tag.)
out=$(lintian --info --pedantic --display-experimental "$deb" 2>&1 | grep -v '^running with root privileges')
echo "lintian: ${out:-no tags}"
if grep -qE '^[EW]: ' <<<"$out"; then fail "lintian reports errors or warnings"; fi

root=$tmp/root
dpkg-deb -x "$deb" "$root" || fail "cannot unpack $deb"
entry=$root/usr/share/applications/tarnwicket.desktop
metainfo=$(ls "$root"/usr/share/metainfo/*.metainfo.xml 2>/dev/null)
[ "$(wc -w <<<"$metainfo")" = 1 ] || fail "expected one metainfo file, found: $metainfo"

# The package holds the program and what a desktop shows of it.
for file in usr/bin/tarnwicket usr/share/man/man1/tarnwicket.1.gz usr/share/doc/tarnwicket/copyright \
    usr/share/doc/tarnwicket/changelog.gz usr/share/icons/hicolor/{32x32,48x48,128x128,256x256}/apps/tarnwicket.png; do
    [ -f "$root/$file" ] || fail "the package lacks $file"
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libsdl2-2.0-0 libpangocairo-1.0-0 fonts-dejavu-core fonts-urw-base35; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends does not name $needed: $depends"
done

out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate: $out"
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
echo "appstreamcli validate: $out"
# The tree check also finds the desktop entry the description launches.
out=$(appstreamcli validate-tree --no-net "$root" 2>&1) || fail "appstreamcli validate-tree: $out"
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "metainfo file $(basename "$metainfo") for id $id"
grep -q '<launchable type="desktop-id">tarnwicket.desktop</launchable>' "$metainfo" ||
    fail "the metainfo does not launch tarnwicket.desktop"
grep -q "<release version=\"$(dpkg-deb -f "$deb" Version)\"" "$metainfo" || fail "the metainfo's release is not the package's version"

# The changelog's latest entry is this version's.
latest=$(gzip -dc "$root/usr/share/doc/tarnwicket/changelog.gz" | head -n 1)
[[ "$latest" == "tarnwicket ($(dpkg-deb -f "$deb" Version)) "* ]] || fail "the changelog starts with: $latest"

# The program answers with the package's version.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/tarnwicket" --version) || fail "--version failed"
[ "$version" = "tarnwicket $(dpkg-deb -f "$deb" Version)" ] || fail "--version says \"$version\", the package $(dpkg-deb -f "$deb" Version)"

# The manual page renders without complaint and keeps up with the README and the code.
man=$tmp/man.txt
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -l "$root/usr/share/man/man1/tarnwicket.1.gz" 2>&1 >"$man")
[ -z "$warnings" ] || fail "man reports: $warnings"
sed -n '/^## Keyboard/,/^## /p' "$src/README.md" | sed -n 's/^| \([^|]*[^ |]\) *| .*/\1/p' | grep -v '^Keys$' |
while read -r keys; do
    grep -qF -- "$keys" "$man" || { echo "FAIL: the manual page's keyboard table lacks \"$keys\"" >&2; exit 1; }
done || exit 1
environment=$(sed -n '/^ENVIRONMENT/,/^[A-Z]/p' "$man")
# The program's own sources: not the tests, benchmarks and fuzzers, nor build trees.
variables=$(find "$src" \( -path "$src/tests" -o -path "$src/bench" -o -path "$src/fuzz" -o -path "$src/build*" \
    -o -path "$src/.git" \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
    xargs -0 grep -hoE 'getenv\("[A-Z_]+"\)' | sed 's/getenv("\(.*\)")/\1/' | sort -u)
[ -n "$variables" ] || fail "found no environment variable in the sources: is the search broken?"
for variable in $variables; do
    grep -qw -- "$variable" <<<"$environment" || fail "the manual page's ENVIRONMENT does not name $variable, which the program reads"
done
echo "package checked: $deb"
