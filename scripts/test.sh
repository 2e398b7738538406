#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test twice: once plain,
# once with AddressSanitizer and UndefinedBehaviorSanitizer; the thread tests
# run a third time under ThreadSanitizer. The programs need a display: the
# tests get a private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phases.sh
phase install bash scripts/install-deps.sh
source scripts/xvfb.sh
start_xvfb
trap 'stop_xvfb; phase_summary' EXIT
# Nobody answers dialogs in a test run: alerts take their first button.
export PLATFORM_UNATTENDED=1
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8

run_suite() {
  local dir=$1; shift
  phase "$dir configure" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTIR_WERROR=ON "$@"
  phase "$dir build" cmake --build "$dir" -j"$jobs"
  phase "$dir tests" bash -c "cd '$dir' && ctest --output-on-failure -j$jobs --timeout 300"
}

run_suite build-test
# Leaks are checked by default; the programs that run the engine turn that
# off.
ASAN_OPTIONS=abort_on_error=1 LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build-asan -DVANTIR_SANITIZE=address,undefined -DVANTIR_BUILD_BENCH=OFF

# Only the programs marked for it: the rest gains nothing from the slower build.
phase "build-tsan configure" cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVANTIR_WERROR=ON -DVANTIR_SANITIZE=thread -DVANTIR_BUILD_BENCH=OFF
phase "build-tsan build" cmake --build build-tsan -j"$jobs" --target tsan_tests
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 phase "build-tsan tests" \
  bash -c "cd build-tsan && ctest --output-on-failure -j$jobs --timeout 300 -L tsan --no-tests=ignore"

# Every fuzz program for 20 seconds from its seeds (scripts/fuzz.sh tells
# how to run them longer).
bash scripts/fuzz.sh 20
