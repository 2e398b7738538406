# Sourced by the scripts: `phase NAME COMMAND...` runs the command between two
# time-stamped lines and records how long it took; phase_summary prints the
# record. A script started by one that keeps the record (VANTIR_PHASE_LOG in
# the environment) adds its phases to it.
if [ -z "${VANTIR_PHASE_LOG:-}" ]; then
  VANTIR_PHASE_LOG="$(mktemp)"
  export VANTIR_PHASE_LOG
  VANTIR_PHASE_T0=$(date +%s)
fi

phase() {
  local name=$1; shift
  local start rc=0
  start=$(date +%s)
  echo "=== $(date -u +%H:%M:%S) $name: start"
  "$@" || rc=$?
  local took=$(( $(date +%s) - start ))
  echo "=== $(date -u +%H:%M:%S) $name: $((took / 60))m$((took % 60))s, exit $rc"
  printf '%s\t%d\t%d\n' "$name" "$took" "$rc" >>"$VANTIR_PHASE_LOG"
  return "$rc"
}

# Only the script that started the record prints it (and removes it).
phase_summary() {
  [ -n "${VANTIR_PHASE_T0:-}" ] || return 0
  local total=$(( $(date +%s) - VANTIR_PHASE_T0 ))
  echo "=== phases (seconds, exit):"
  awk -F'\t' '{ printf "===   %-28s %5d  %d\n", $1, $2, $3 }' "$VANTIR_PHASE_LOG"
  echo "=== total: $((total / 60))m$((total % 60))s"
  rm -f "$VANTIR_PHASE_LOG"
}
