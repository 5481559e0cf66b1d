#!/bin/sh
# with-xvfb.sh COMMAND [ARG...]: runs COMMAND with DISPLAY (and XAUTHORITY)
# set to an X server of its own, a 1024 x 768 Xvfb (or the size
# WITH_XVFB_SCREEN gives, as 800x600x24), and stops the server afterwards;
# exits with the command's status.
#
# The server chooses its display number itself (-displayfd): it takes the
# first free one by binding its socket, which cannot race with another
# server starting at the same moment, and writes the number to the file
# descriptor given. Guessing a free number from outside, as
# `xvfb-run --auto-servernum` does, lets two runs at once pick the same one.
# Only clients holding the server's random cookie may connect. Without
# Xvfb or xauth it exits 77, which the tests that use it count as skipped.
set -eu
[ $# -gt 0 ] || {
  echo "usage: with-xvfb.sh COMMAND [ARG...]" >&2
  exit 2
}
for tool in Xvfb xauth mcookie; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "SKIPPED: with-xvfb.sh: $tool is not installed (Debian: xvfb, xauth, util-linux)"
    exit 77
  }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/with-xvfb.XXXXXX")
server=
# shellcheck disable=SC2317 # called by the trap
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The server takes every cookie in its file whatever display it names; the
# client's entry names the display once it is known.
cookie=$(mcookie)
(umask 077 && : >"$work/server-auth" && : >"$work/auth")
xauth -q -f "$work/server-auth" add :0 . "$cookie"
mkfifo "$work/display"
# -noreset: by default the server starts afresh whenever its last client
# leaves, and a client that connects meanwhile is turned away; a test that
# polls with short-lived clients while its program starts would race that.
Xvfb -displayfd 3 -auth "$work/server-auth" -screen 0 "${WITH_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
  3>"$work/display" </dev/null >"$work/server.log" 2>&1 &
server=$!
# The server writes its number once it accepts clients, or closes the pipe
# unwritten when it cannot start.
display=
read -r display <"$work/display" || true
case $display in
  '' | *[!0-9]*)
    echo "with-xvfb.sh: Xvfb did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
    ;;
esac
xauth -q -f "$work/auth" add ":$display" . "$cookie"
export DISPLAY=":$display" XAUTHORITY="$work/auth"

status=0
"$@" || status=$?
exit $status
