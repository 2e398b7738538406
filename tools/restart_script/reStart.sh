#!/bin/sh
# Stand-in for the restart script: appends its own path and then its
# arguments, one a line, to the file RESTART_SCRIPT_RECORD names, and starts
# nothing.
if [ -n "$RESTART_SCRIPT_RECORD" ]; then
  for arg in "$0" "$@"; do
    printf '%s\n' "$arg" >> "$RESTART_SCRIPT_RECORD"
  done
fi
