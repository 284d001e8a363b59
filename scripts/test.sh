#!/usr/bin/env bash
# Set-up; Release build (the default compiler, GCC) with warnings as errors
# and the whole test suite; the launcher and metainfo validated, the Debian
# package built, checked by lintian (no error allowed) and unpacked; a clang
# build with warnings as errors under AddressSanitizer and
# UndefinedBehaviorSanitizer running the same suite, failing on any report,
# leaks included; a short run of each fuzz target.
# FUZZ_SECONDS sets the length of each fuzz run (30 by default).
set -euo pipefail
cd "$(dirname "$0")/.."

stage_start=$SECONDS
stage_done() {
  echo "== $1: $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}

bash scripts/setup.sh
stage_done "set-up"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DSLOPEWISE_WERROR=ON >/dev/null
cmake --build build
stage_done "Release build"
passed=0
run_ctest() {
  local log
  log=$(mktemp)
  ctest --test-dir "$1" --output-on-failure | tee "$log"
  passed=$((passed + $(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")))
  rm -f "$log"
}

run_ctest build
stage_done "Release tests"

# The launcher and the metainfo validate; the Debian package builds, lintian
# finds no error in it, and the batch command runs from the package unpacked
# into a scratch root, its lessons with it.
desktop-file-validate data/slopewise.desktop
appstreamcli validate --no-net data/io.github.slopewise.Slopewise.metainfo.xml
rm -f build/slopewise_*.deb
(cd build && cpack -G DEB >/dev/null)
lintian --fail-on error build/slopewise_*.deb
package_root=$(mktemp -d)
dpkg -x build/slopewise_*.deb "$package_root"
"$package_root/usr/bin/slopewise-batch" --version
# The package holds the lessons, found beside the unpacked program.
test -f "$package_root/usr/share/slopewise/lessons/orders.slopewise"
"$package_root/usr/bin/slopewise-batch" --lesson orders --summary | grep -q '^seven-point/binary128'
rm -rf "$package_root"
stage_done "Debian package"

# Any report ends the process with an error. Leaks are reported at exit;
# the suppressions name only libraries outside this project. The test
# discovery of the build runs the tests binary too, so the options hold for
# the build as well.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# The sanitizer build uses clang, so that the program, the tests and the
# benchmarks stay warning-free with both compilers (the fuzz targets below
# are clang's too). A folder configured with another compiler starts afresh.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
cmake -S . -B build-asan -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSLOPEWISE_SANITIZE=ON -DSLOPEWISE_WERROR=ON -DSLOPEWISE_BENCHMARKS=ON >/dev/null
cmake --build build-asan
stage_done "sanitizer build"
run_ctest build-asan
stage_done "sanitizer tests"
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

bash fuzz/run.sh "${FUZZ_SECONDS:-30}"
stage_done "fuzzing"

# Every stage passed (set -e stops at the first failure): the tests of both
# builds, counted once per build.
echo "all: $passed passed, 0 failed"
