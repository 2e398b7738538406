#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test twice: once plain,
# once with AddressSanitizer and UndefinedBehaviorSanitizer; the thread tests
# run a third time under ThreadSanitizer, and the fuzz programs run last
# (scripts/fuzz.sh). The programs need a display: the tests get a private
# Xvfb. Each phase prints when it starts and how long it took, and a table of
# all of them ends the output.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/phases.sh
source scripts/build-config.sh
trap phase_summary EXIT
phase install bash scripts/install-deps.sh
source scripts/xvfb.sh
start_xvfb
trap 'stop_xvfb; phase_summary' EXIT
# Nobody answers dialogs in a test run: alerts take their first button.
export PLATFORM_UNATTENDED=1
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8

# ctest starts the tests that took longest in the last run first, so a suite
# does not end on one long test. A clean build folder has no such record:
# the plain suite starts from the one kept in scripts/test-costs.txt (copy
# build-test/Testing/Temporary/CTestCostData.txt there when tests change a
# lot), the sanitizer suites from the plain suite's fresh one.
seed_costs() {
  local from=$1 dir=$2
  local costs="$dir/Testing/Temporary/CTestCostData.txt"
  [ -s "$costs" ] || [ ! -s "$from" ] || { mkdir -p "$(dirname "$costs")" && cp "$from" "$costs"; }
}

run_tests() {
  local dir=$1; shift
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300 "$@")
}

sanitize=(-DVANTIR_BUILD_BENCH=OFF)
# The four build folders are configured at once: each configure runs mostly
# on one core.
configure_all() {
  local pids=() dirs=(build-test build-asan build-tsan build-fuzz) failed=0 i
  mkdir -p build-logs
  configure build-test >build-logs/configure-build-test.log 2>&1 &
  pids+=($!)
  configure build-asan -DVANTIR_SANITIZE=address,undefined "${sanitize[@]}" \
    >build-logs/configure-build-asan.log 2>&1 &
  pids+=($!)
  configure build-tsan -DVANTIR_SANITIZE=thread "${sanitize[@]}" \
    >build-logs/configure-build-tsan.log 2>&1 &
  pids+=($!)
  configure_fuzz >build-logs/configure-build-fuzz.log 2>&1 &
  pids+=($!)
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      failed=1
      cat "build-logs/configure-${dirs[$i]}.log"
    fi
  done
  return "$failed"
}
phase configure configure_all

phase "build-test build" cmake --build build-test -j"$jobs"
seed_costs scripts/test-costs.txt build-test
phase "build-test tests" run_tests build-test

# The three sanitizer builds at once: the AddressSanitizer build at full
# speed, the ThreadSanitizer and fuzz builds at the lowest priority, so they
# take only the cores it leaves idle (while it links, or waits for one long
# compile). No test runs meanwhile.
background_build() {
  local name=$1; shift
  phase "$name (low priority)" nice -n 19 "$@" >"build-logs/$name.log" 2>&1
}
# Half the jobs each, so that the compilers at once stay within a small
# machine's memory.
sanitizer_builds() {
  local pids=() names=(build-tsan build-fuzz) failed=0 i half=$(( (jobs + 1) / 2 ))
  background_build build-tsan cmake --build build-tsan -j"$half" --target tsan_tests &
  pids+=($!)
  background_build build-fuzz cmake --build build-fuzz -j"$half" --target fuzz_targets &
  pids+=($!)
  phase "build-asan build" cmake --build build-asan -j"$jobs" || failed=1
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      failed=1
      tail -n 60 "build-logs/${names[$i]}.log"
    fi
  done
  return "$failed"
}
phase "sanitizer builds" sanitizer_builds

# Leaks are checked by default; the programs that run the engine turn that
# off.
seed_costs build-test/Testing/Temporary/CTestCostData.txt build-asan
ASAN_OPTIONS=abort_on_error=1 LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 phase "build-asan tests" run_tests build-asan

# Only the programs marked for it (built above): the rest gains nothing from
# the slower build.
seed_costs build-asan/Testing/Temporary/CTestCostData.txt build-tsan
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 phase "build-tsan tests" \
  run_tests build-tsan -L tsan --no-tests=ignore

# Every fuzz program for 20 seconds from its seeds (scripts/fuzz.sh tells
# how to run them longer).
bash scripts/fuzz.sh 20
