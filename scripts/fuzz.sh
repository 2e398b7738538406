#!/usr/bin/env bash
# Builds the fuzz programs with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, then runs each one, all at once,
# for the given number of seconds (20 by default) from its seeds in
# fuzz/corpus. A longer run of every program, for example an hour:
#
#   bash scripts/fuzz.sh 3600
#
# Inputs a run finds go to build-fuzz/corpus (the seeds stay as they are);
# a crash leaves its input in build-fuzz/artifacts and fails the script.
# The control socket's program needs a display (DISPLAY).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
jobs="$(nproc)"
[ "$jobs" -gt 8 ] && jobs=8
source scripts/phases.sh
source scripts/build-config.sh
trap phase_summary EXIT

phase "build-fuzz configure" configure_fuzz
phase "build-fuzz build" cmake --build build-fuzz -j"$jobs" --target fuzz_targets

mkdir -p build-fuzz/artifacts build-fuzz/logs
# What the programs leave in temporary folders stays in the build folder.
rm -rf build-fuzz/tmp
mkdir -p build-fuzz/tmp
export TMPDIR="$PWD/build-fuzz/tmp"
echo "=== $(date -u +%H:%M:%S) fuzz run: start"
fuzz_start=$(date +%s)
fuzz_cpu=$(children_cpu $$)
pids=()
names=()
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  mkdir -p "build-fuzz/corpus/$name"
  # Standard output is closed: the parsers' own log lines would drown the
  # fuzzer's report.
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp \
    "build-fuzz/fuzz/${name}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name-" \
    "build-fuzz/corpus/$name" "$seeds" >"build-fuzz/logs/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
done
failed=0
for i in "${!pids[@]}"; do
  if wait "${pids[$i]}"; then
    echo "fuzz ${names[$i]}: $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' \
      "build-fuzz/logs/${names[$i]}.log" | grep -o '[0-9]*$') runs, no fault"
  else
    failed=$((failed + 1))
    echo "fuzz ${names[$i]}: FAULT, see build-fuzz/logs/${names[$i]}.log"
    tail -n 40 "build-fuzz/logs/${names[$i]}.log"
  fi
done
echo "fuzz: $(( ${#pids[@]} - failed )) passed, $failed failed"
printf 'fuzz run\t%d\t%d\t%d\n' "$(( $(date +%s) - fuzz_start ))" \
  "$(( $(children_cpu $$) - fuzz_cpu ))" "$failed" >>"$VANTIR_PHASE_LOG"
[ "$failed" -eq 0 ]
