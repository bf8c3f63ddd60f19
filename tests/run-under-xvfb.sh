#!/bin/sh
# Runs a test program on a virtual X server of its own (xvfb-run -a picks a
# free display). Without xvfb-run the test is skipped: exit code 77.
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIPPED: xvfb-run is missing (Debian package xvfb; tools/install-deps.sh installs it)"
  exit 77
fi
# The screen is 1280 x 1024 unless BRISVUE_XVFB_SCREEN names another
# (width x height x depth).
exec xvfb-run -a -s "-screen 0 ${BRISVUE_XVFB_SCREEN:-1280x1024x24} -nolisten tcp" "$@"
