#!/bin/sh
# The shared X server helper, with-xvfb.sh: several started at the same
# moment each get a display of their own and reach their own server; only
# clients with the cookie get in; the command's status comes back; and the
# server is gone once the command ends, even when it fails.
# check-with-xvfb.sh WORK
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
for tool in Xvfb xauth xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool is not installed (scripts/packages/test.txt)"; exit 77; }
done

# Six at once, each holding its server a moment so that all overlap.
i=0
while [ $i -lt 6 ]; do
  sh "$here/with-xvfb.sh" sh -c 'sleep 2; xdotool getdisplaygeometry >"$1.size" && echo "$DISPLAY" >"$1"' \
    with-xvfb "$work/run$i" 2>"$work/run$i.err" &
  i=$((i + 1))
done
wait
i=0
while [ $i -lt 6 ]; do
  [ -s "$work/run$i" ] || { cat "$work/run$i.err" >&2; fail "run $i got no X server"; }
  [ "$(cat "$work/run$i.size")" = "1024 768" ] || fail "run $i: the screen is $(cat "$work/run$i.size"), not 1024 768"
  i=$((i + 1))
done
cat "$work"/run? | sort | uniq -d >"$work/shared"
[ ! -s "$work/shared" ] || fail "runs at once shared the displays $(cat "$work/shared")"
echo "six at once got the displays $(cat "$work"/run? | sort | tr '\n' ' ')"

# A client without the cookie is refused.
if sh "$here/with-xvfb.sh" sh -c 'XAUTHORITY=/dev/null xdotool getdisplaygeometry' >/dev/null 2>&1; then
  fail "a client without the cookie got in"
fi

# The status comes back, and the server is gone afterwards.
status=0
sh "$here/with-xvfb.sh" sh -c 'echo "$DISPLAY $XAUTHORITY" >"$1"; exit 7' with-xvfb "$work/last" || status=$?
[ $status = 7 ] || fail "the command's status 7 came back as $status"
read -r display auth <"$work/last"
if DISPLAY=$display XAUTHORITY=$auth xdotool getdisplaygeometry >/dev/null 2>&1; then
  fail "the server on $display still runs after the command"
fi
[ ! -e "$auth" ] || fail "the cookie file $auth is left behind"
echo "the helper works"
