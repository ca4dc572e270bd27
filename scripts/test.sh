#!/usr/bin/env bash
# Installs what is missing, builds twice (plain, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh
# The suites use Node's test runner and fetch of Node 20 and later; an older
# Node stops here with what to do rather than on an unknown option.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if ((node_major < 20)); then
  echo "The tests need Node.js 20 or later; found $(node --version 2>/dev/null || echo none)." >&2
  echo "Install a newer Node.js (Debian 13's nodejs package, or the Node.js 20+ packages from nodejs.org) and run this again." >&2
  exit 1
fi
npm ci --no-audit --no-fund --loglevel=error
scripts/check-css.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$jobs"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLIN_SANITIZE=ON
cmake --build build/sanitize -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/release --output-on-failure -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The program as a process, over real sockets and in a real browser. A test
# file that hangs (a server that never answers) fails after ten minutes, far
# above the slowest file, instead of holding the run forever.
test_timeout=600000
QUELLIN_BUILD=build/sanitize node --test --test-concurrency=1 --test-timeout=$test_timeout tests/support tests/catalogue tests/server tests/site
QUELLIN_BUILD=build/release node --test --test-concurrency=1 --test-timeout=$test_timeout tests/page
# Address-space limits stop a sanitized build before it starts, and its
# sanitizers fail when descriptors run out: the plain one.
QUELLIN_BUILD=build/release node --test --test-timeout=$test_timeout --test-concurrency=1 tests/catalogue/memory_limits.test.mjs tests/catalogue/hardening.test.mjs tests/server/descriptors.test.mjs

# Every fuzz target for a short while, to catch regressions (bench/fuzz-long.sh runs longer).
scripts/fuzz.sh 20

# The release artefacts: the Debian package and the Windows zip, built and checked.
scripts/test-package.sh

# The Windows executable, cross-built, under Wine: the process and HTTP suites.
scripts/test-windows.sh
