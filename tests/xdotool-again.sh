#!/bin/sh
# Runs xdotool with the arguments; again while a run ends with something
# said on its error output. xdotool's search walks the server's window tree,
# and a window that goes meanwhile (a tooltip, a box just answered) ends the
# walk with an X error and an answer of none, with the status of a search
# that found none. A run is taken as it ended only when it said nothing or
# succeeded; the last of 100 runs is taken whatever it said.
said=$(mktemp) || exit 2
trap 'rm -f "$said"' EXIT
attempt=1
while :; do
  xdotool "$@" 2>"$said"
  status=$?
  if [ "$status" -eq 0 ] || [ ! -s "$said" ] || [ "$attempt" -ge 100 ]; then
    cat "$said" >&2
    exit "$status"
  fi
  attempt=$((attempt + 1))
done
