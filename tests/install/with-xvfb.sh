#!/bin/sh
# Runs COMMAND on an X server of its own. Xvfb picks a free display itself
# and says which one (-displayfd) once it is ready, so runs at the same time
# never take the same display. The command's exit status is this script's.
# with-xvfb.sh COMMAND [ARG...]
set -eu
dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$dir"' EXIT
polls=0
until [ -s "$dir/display" ] && grep -q '^[0-9][0-9]*$' "$dir/display"; do
  if ! kill -0 $xvfb 2>/dev/null || [ $polls -ge 600 ]; then
    cat "$dir/xvfb.log" >&2
    echo "FAIL: Xvfb did not start" >&2
    exit 1
  fi
  polls=$((polls + 1))
  sleep 0.1
done
status=0
DISPLAY=:$(cat "$dir/display") "$@" || status=$?
exit $status
