# Sourced by the scripts: `phase NAME COMMAND...` runs the command between two
# time-stamped lines and records how long it took, on the clock and in
# processor time (that of the processes it started and waited for: a
# figure that other work on the machine changes less); phase_summary prints
# the record. A script started by one that keeps the record
# (VANTIR_PHASE_LOG in the environment) adds its phases to it.
if [ -z "${VANTIR_PHASE_LOG:-}" ]; then
  VANTIR_PHASE_LOG="$(mktemp)"
  export VANTIR_PHASE_LOG
  VANTIR_PHASE_T0=$(date +%s)
fi
VANTIR_CLOCK_TICKS=$(getconf CLK_TCK)

# Processor seconds of shell SHELL_PID's waited-for children so far (read in
# a command substitution, which runs in a process of its own).
children_cpu() {
  local stat
  stat=$(<"/proc/$1/stat")
  # The fields after the command name: cutime and cstime are the 14th and
  # 15th of them.
  stat=${stat##*) }
  awk -v t="$VANTIR_CLOCK_TICKS" '{ printf "%d", ($14 + $15) / t }' <<<"$stat"
}

phase() {
  local name=$1; shift
  local start cpu rc=0 me=$BASHPID
  start=$(date +%s)
  cpu=$(children_cpu "$me")
  echo "=== $(date -u +%H:%M:%S) $name: start"
  "$@" || rc=$?
  local took=$(( $(date +%s) - start )) used=$(( $(children_cpu "$me") - cpu ))
  echo "=== $(date -u +%H:%M:%S) $name: $((took / 60))m$((took % 60))s, ${used}s processor, exit $rc"
  printf '%s\t%d\t%d\t%d\n' "$name" "$took" "$used" "$rc" >>"$VANTIR_PHASE_LOG"
  return "$rc"
}

# Only the script that started the record prints it (and removes it).
phase_summary() {
  [ -n "${VANTIR_PHASE_T0:-}" ] || return 0
  local total=$(( $(date +%s) - VANTIR_PHASE_T0 ))
  echo "=== phases: seconds on the clock, processor seconds, exit"
  awk -F'\t' '{ printf "===   %-32s %5d %6d  %d\n", $1, $2, $3, $4 }' "$VANTIR_PHASE_LOG"
  echo "=== total: $((total / 60))m$((total % 60))s"
  rm -f "$VANTIR_PHASE_LOG"
}
