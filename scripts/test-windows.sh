#!/usr/bin/env bash
# Cross-builds quellin-player.exe with mingw-w64 and runs the process and HTTP
# test suites against it under Wine, and compares its audio decoders with the
# POSIX build's (quellin-audio-check). Installs what is missing first.
#   bash scripts/test-windows.sh              # the suites of tests/support, tests/catalogue, tests/server, tests/site and tests/audio
#   bash scripts/test-windows.sh tests/site   # chosen folders or files
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine64
[ -d node_modules ] || npm ci --no-audit --no-fund --loglevel=error

# The executables under test, and a native quellin-sample and quellin-audio-check
# for the sample tests and for the decoders to be compared with.
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DQUELLIN_TESTS=OFF >/dev/null
cmake --build build/win -j "$(nproc)" --target quellin-player quellin-audio-check
# The shipped executable: no symbol tables, and marked for Windows Vista (6.0).
headers=$(x86_64-w64-mingw32-objdump -p build/win/quellin-player.exe)
grep -Eq '^MajorSubsystemVersion[[:space:]]+6$' <<<"$headers" &&
  grep -Eq '^MinorSubsystemVersion[[:space:]]+0$' <<<"$headers" ||
  { echo "quellin-player.exe is not marked as a Windows 6.0 program"; exit 1; }
if x86_64-w64-mingw32-objdump -t build/win/quellin-player.exe | grep -q '^\['; then
  echo "quellin-player.exe carries symbol tables; it should be stripped"
  exit 1
fi
cmake -S . -B build/win-tools -DCMAKE_BUILD_TYPE=Release -DQUELLIN_TESTS=OFF >/dev/null
cmake --build build/win-tools -j "$(nproc)" --target quellin-sample quellin-audio-check

# A Wine prefix of our own. File names reach Windows as UTF-8 only under a
# UTF-8 locale; no display, so nothing waits on a window.
wine=/usr/lib/wine/wine64
export WINEPREFIX="$root/build/win-prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true' EXIT
if [ ! -f "$WINEPREFIX/.quellin-ready" ]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init >/dev/null 2>&1
  # The default browser is replaced by a handler that only writes the address
  # (or the file) it was given to the file that QUELLIN_OPENED_FILE names, if any.
  "$wine" reg add 'HKLM\Software\Classes\http\shell\open\command' /ve /f \
    /d 'C:\windows\system32\cmd.exe /c C:\quellin-test\record-url.cmd "%1"' >/dev/null 2>&1
  touch "$WINEPREFIX/.quellin-ready"
fi
# The browser is opened through an HTML file, which goes to the same handler.
if [ ! -f "$WINEPREFIX/.quellin-ready-html" ]; then
  "$wine" reg add 'HKLM\Software\Classes\.html' /ve /f /d htmlfile >/dev/null 2>&1
  "$wine" reg add 'HKLM\Software\Classes\htmlfile\shell\open\command' /ve /f \
    /d 'C:\windows\system32\cmd.exe /c C:\quellin-test\record-url.cmd "%1"' >/dev/null 2>&1
  touch "$WINEPREFIX/.quellin-ready-html"
fi
# One server for the whole run, with Wine's own background processes started
# now: started by a test's program, they would hold its output pipes open.
/usr/lib/wine/wineserver -p 2>/dev/null || true  # already running from an earlier step
"$wine" cmd /c exit </dev/null >/dev/null 2>&1
mkdir -p "$WINEPREFIX/drive_c/quellin-test"
printf '@if defined QUELLIN_OPENED_FILE echo %%~1>>"%%QUELLIN_OPENED_FILE%%"\r\n' \
  >"$WINEPREFIX/drive_c/quellin-test/record-url.cmd"

suites=("$@")
((${#suites[@]})) || suites=(tests/support tests/catalogue tests/server tests/site tests/audio)
start=$(date +%s)
status=0
# A hung test file fails after ten minutes, far above the slowest one.
QUELLIN_RUNNER="$wine" QUELLIN_EXE=build/win/quellin-player.exe QUELLIN_BUILD=build/win-tools \
  node --test --test-concurrency=1 --test-timeout=600000 "${suites[@]}" || status=$?
echo "Windows suites under Wine took $(($(date +%s) - start)) s"
exit "$status"
