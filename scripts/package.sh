#!/usr/bin/env bash
# Builds the release artefacts into build/packages/:
#   quellin_<version>_amd64.deb          the Debian package (CPack, dpkg-shlibdeps)
#   quellin-<version>-windows-x64.zip    the cross-built .exe, README.txt, licences
# Reuses build/release and build/win when they are configured; otherwise it
# configures build/package (no unit tests) and build/win.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/install-deps.sh dpkg-dev file zip g++-mingw-w64-x86-64-posix
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error

linux_build=build/release
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  linux_build=build/package
  cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DQUELLIN_TESTS=OFF >/dev/null
else
  cmake -S . -B "$linux_build" >/dev/null
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux_build/CMakeCache.txt")
out=build/packages
rm -rf "$out"
mkdir -p "$out"

# The Debian package. The package target builds everything of its build
# folder first (the unit tests too, where they are configured).
cmake --build "$linux_build" -j "$jobs" --target package >/dev/null
deb="quellin_${version}_amd64.deb"
cp "$linux_build/$deb" "$out/"

# The Windows zip.
if [ ! -f build/win/CMakeCache.txt ]; then
  cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DQUELLIN_TESTS=OFF >/dev/null
fi
cmake --build build/win -j "$jobs" --target quellin-player >/dev/null
name="quellin-${version}-windows-x64"
stage="build/packages-stage/$name"
rm -rf "build/packages-stage"
mkdir -p "$stage/licenses"
cp build/win/quellin-player.exe "$stage/"
sed "s/@PROJECT_VERSION@/$version/" packaging/README-windows.txt >"$stage/README.txt"
# What the executable carries: Boost's Asio and Beast, GCC's C++ runtime,
# the mingw-w64 C runtime and threads, and the page's libraries and font.
awk 'inside && /^$/ {exit}
     inside {sub(/^ /, ""); if ($0 == ".") $0 = ""; print}
     previous == "" && /^License: BSL-1.0$/ {inside = 1}
     {previous = $0}' packaging/copyright >"$stage/licenses/Boost.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licenses/GCC-runtime.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licenses/GPL-3.txt"
cp /usr/share/doc/mingw-w64-common/copyright "$stage/licenses/mingw-w64-runtime.txt"
cp node_modules/chart.js/LICENSE.md "$stage/licenses/Chart.js.txt"
cp node_modules/@kurkle/color/LICENSE.md "$stage/licenses/kurkle-color.txt"
cp node_modules/@majidh1/jalalidatepicker/LICENSE "$stage/licenses/jalalidatepicker.txt"
cp node_modules/@fontsource/vazirmatn/LICENSE "$stage/licenses/Vazirmatn-font.txt"
cp node_modules/tailwindcss/LICENSE "$stage/licenses/Tailwind-CSS.txt"
[ -s "$stage/licenses/Boost.txt" ] || { echo "no Boost licence in packaging/copyright"; exit 1; }
# Windows line ends, and a byte-order mark so that every editor reads the
# Persian text as UTF-8.
for text in "$stage/README.txt" "$stage"/licenses/*.txt; do
  sed -i 's/\r$//; s/$/\r/' "$text"
done
sed -i '1s/^/\xEF\xBB\xBF/' "$stage/README.txt"
(cd build/packages-stage && zip -qrX "$root/$out/$name.zip" "$name")
rm -rf build/packages-stage

echo "$out/$deb"
echo "$out/$name.zip"
