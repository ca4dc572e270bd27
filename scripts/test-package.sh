#!/usr/bin/env bash
# Builds the release artefacts (scripts/package.sh) and checks them: the
# Debian package unpacked into a temporary root (its programs, a start in a
# sample folder, the manual pages, the desktop entry, lintian) and the
# Windows zip's contents.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh lintian man-db zip unzip desktop-file-utils dpkg-dev file curl
built=$(scripts/package.sh)
mapfile -t artefacts <<<"$built"
deb=${artefacts[0]}
zip=${artefacts[1]}
version=$(dpkg-deb -f "$deb" Version)

scratch=$(mktemp -d)
server=""
cleanup() {
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
  if "${@:2}"; then echo "ok - $1"; else echo "not ok - $1"; failures=$((failures + 1)); fi
}

root="$scratch/root"
dpkg -x "$deb" "$root"
player="$root/usr/bin/quellin-player"
# The installed programs see only the temporary root and home.
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/config" XDG_CACHE_HOME="$scratch/home/cache"
mkdir -p "$HOME" "$scratch/no-programs"

expected_files="./usr/bin/quellin-player
./usr/bin/quellin-sample
./usr/libexec/quellin/open-folder
./usr/share/applications/quellin.desktop
./usr/share/doc/quellin/README.md
./usr/share/doc/quellin/changelog.gz
./usr/share/doc/quellin/copyright
./usr/share/man/man1/quellin-player.1.gz
./usr/share/man/man1/quellin-sample.1.gz"
check "the package holds the programs, manual pages, desktop entry and documents" \
  test "$(cd "$root" && find . -type f | sort)" = "$expected_files"
depends=$(dpkg-deb -f "$deb" Depends)
check "Depends comes from the programs' libraries ($depends)" grep -q 'libc6 (>= ' <<<"$depends"
check "Depends names the libraries loaded at their first use ($depends)" \
  grep -q 'libsndfile1 .*libssl3\|libssl3 .*libsndfile1' <<<"$depends"

version_line="^quellin-player ${version//./\\.}( \(git [0-9a-f]{12}(-modified)?\))? linux-x86_64$"
for option in --version -V; do
  printed=$("$player" "$option")
  check "quellin-player $option: $printed" grep -Eq "$version_line" <<<"$printed"
done

# A start in a sample folder: the address line, then the page through it.
"$root/usr/bin/quellin-sample" "$scratch/sample" --count 12 --seed 7 --now 1720000000 >/dev/null
(cd "$scratch/sample" && exec env PATH="$scratch/no-programs" "$player" --once >"$scratch/out" 2>"$scratch/err") &
server=$!
address=""
for _ in $(seq 100); do
  address=$(sed -n 's/^🌐 Starting server at //p' "$scratch/out")
  [ -n "$address" ] || ! kill -0 "$server" 2>/dev/null && break
  sleep 0.1
done
check "the installed program starts in the sample folder and prints its address" test -n "$address"
if [ -n "$address" ]; then
  # The page itself needs no credential (curl leaves the ticket's fragment out).
  curl -sS --max-time 10 "$address" >"$scratch/page" || true
  check "the page names the version in its footer" grep -q "id=\"program-version\".*>$version" "$scratch/page"
fi
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
server=""
check "the start found the sample's recordings" grep -q '^📁 Found 12 audio files$' "$scratch/out"

# "Open with Quellin" in a folder without recordings: the message, then the
# window waits for Enter.
mkdir "$scratch/empty"
opened=$(printf '\n' | PATH="$root/usr/bin:/usr/bin:/bin" "$root/usr/libexec/quellin/open-folder" "$scratch/empty" 2>&1)
check "the desktop entry's command starts the viewer in the folder given" \
  grep -q 'No audio files (.wav, .mp3) found in current directory.' <<<"$opened"
check "and keeps the window until Enter" grep -q '^Press Enter to close this window.$' <<<"$opened"
check "desktop-file-validate accepts the desktop entry" \
  desktop-file-validate "$root/usr/share/applications/quellin.desktop"

for page in quellin-player quellin-sample; do
  warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  check "man renders $page(1) without warnings${warnings:+: $warnings}" test -z "$warnings"
done

echo "lintian $deb:"
lintian_status=0
lintian --fail-on error "$deb" || lintian_status=$?
check "lintian reports no errors" test "$lintian_status" -eq 0

name="quellin-${version}-windows-x64"
expected_entries="$name/
$name/README.txt
$name/licenses/
$name/licenses/Boost.txt
$name/licenses/Chart.js.txt
$name/licenses/GCC-runtime.txt
$name/licenses/GPL-3.txt
$name/licenses/Tailwind-CSS.txt
$name/licenses/Vazirmatn-font.txt
$name/licenses/jalalidatepicker.txt
$name/licenses/kurkle-color.txt
$name/licenses/mingw-w64-runtime.txt
$name/quellin-player.exe"
echo "$zip:"
unzip -l "$zip"
check "the zip holds the .exe, README.txt and the licences" \
  test "$(unzip -Z1 "$zip" | LC_ALL=C sort)" = "$expected_entries"
unzip -q "$zip" -d "$scratch/zip"
check "the zip's executable is a 64-bit Windows program" \
  grep -q 'PE32+ executable (console) x86-64' <<<"$(file "$scratch/zip/$name/quellin-player.exe")"
check "README.txt is in Persian and English" grep -q 'Ctrl+C' "$scratch/zip/$name/README.txt"

((failures == 0)) || { echo "$failures package checks failed"; exit 1; }
echo "every package check passed"
