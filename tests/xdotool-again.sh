#!/bin/sh
# Runs xdotool with the arguments; again while a run ends with something
# said on its error output. xdotool's search walks the server's window tree,
# and a window that goes meanwhile (a tooltip, a box just answered) ends the
# walk with an X error and an answer of none, with the status of a search
# that found none. A run is taken as it ended only when it said nothing or
# succeeded; the last of 100 runs is taken whatever it said.
#
# A test's guard may kill this script (SIGKILL, which no trap sees): xdotool
# gets the parent-death signal, so that a search waiting for a window
# (--sync) ends with the script, and what it says is kept in a variable, not
# in a file that would be left behind.
exec 3>&1
attempt=1
while :; do
  said=$(setpriv --pdeathsig KILL -- xdotool "$@" 2>&1 >&3)
  status=$?
  if [ "$status" -eq 0 ] || [ -z "$said" ] || [ "$attempt" -ge 100 ]; then
    [ -z "$said" ] || printf '%s\n' "$said" >&2
    exit "$status"
  fi
  attempt=$((attempt + 1))
done
