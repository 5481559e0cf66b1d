#!/bin/sh
# Starts a window manager (openbox) on the X server of with-xvfb.sh, then the
# installed program at the desktop scales 1 and 2, and checks where the
# window system shows its windows, frames and title bars included: each
# window's frame wholly inside the screen where it fits, else with its top
# (or left) edge at the screen's, so that the title bar and the menu can be
# reached. The main window is checked, then the version box over it.
# check-placement.sh SOURCE PREFIX_DIR WORK
set -eu
source_dir=$1 prefix=$2 work=$3
. "$source_dir/tests/install/tree.sh"
[ -n "${DISPLAY:-}" ] || fail "no X display: run this under tests/common/with-xvfb.sh"
needs openbox xdotool xwininfo xprop

rm -rf "$work"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cd "$work/home"
pids=
# shellcheck disable=SC2086 # the list of process ids
trap 'kill $pids 2>/dev/null || true' EXIT

HOME=$work/home XDG_RUNTIME_DIR=$work/runtime openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids=$!
# The window manager is up once it names itself on the root window.
polls=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  polls=$((polls + 1))
  [ $polls -lt 600 ] || { cat "$work/openbox.log" >&2; fail "openbox did not start"; }
  sleep 0.1
done
screen_w=$(xwininfo -root | sed -n 's/^ *Width: //p')
screen_h=$(xwininfo -root | sed -n 's/^ *Height: //p')

# window TITLE: the id of the shown window of that title, or nothing.
window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}

# frame ID: "left top width height" of the window's frame, from its own
# rectangle and the frame the window manager put around it; nothing until
# the window manager has told the frame.
frame() {
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ,)
  [ -n "$extents" ] || return 0
  info=$(xwininfo -id "$1")
  x=$(echo "$info" | sed -n 's/^ *Absolute upper-left X: *//p')
  y=$(echo "$info" | sed -n 's/^ *Absolute upper-left Y: *//p')
  w=$(echo "$info" | sed -n 's/^ *Width: //p')
  h=$(echo "$info" | sed -n 's/^ *Height: //p')
  # shellcheck disable=SC2086 # four numbers
  set -- $extents
  echo "$((x - $1)) $((y - $3)) $((w + $1 + $2)) $((h + $3 + $4))"
}

# placed LEFT TOP WIDTH HEIGHT: whether a frame lies as it should, each way.
# Where it is larger than the screen its edge is at the screen's, give or
# take what the scale rounds: a frame's edge of one screen pixel is half a
# pixel of the program's at scale 2, so the frame starts 0 or 1 pixel in.
placed() {
  axis_ok "$1" "$3" "$screen_w" && axis_ok "$2" "$4" "$screen_h"
}
axis_ok() {
  if [ "$2" -le "$3" ]; then
    [ "$1" -ge 0 ] && [ $(($1 + $2)) -le "$3" ]
  else
    [ "$1" -ge 0 ] && [ "$1" -lt "$scale" ]
  fi
}

# check_window TITLE WHAT: waits for the window and for its frame to lie as
# it should (the program may move it once the frame is known).
check_window() {
  polls=0 id='' last=
  while [ $polls -lt 300 ]; do
    kill -0 "$program" 2>/dev/null || { cat "$work/program.log" >&2; fail "the program ended"; }
    [ -n "$id" ] || id=$(window "$1")
    if [ -n "$id" ]; then
      last=$(frame "$id")
      # shellcheck disable=SC2086 # four numbers
      [ -n "$last" ] && placed $last && { echo "$2: frame at $last on ${screen_w} x ${screen_h}"; return 0; }
    fi
    polls=$((polls + 1))
    sleep 0.1
  done
  fail "$2: frame at '${last:-unknown}' on ${screen_w} x ${screen_h}, not inside the screen with its title bar"
}

for scale in 1 2; do
  HOME=$work/home XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale \
    "$prefix/bin/tarvel" >"$work/program.log" 2>&1 &
  program=$!
  pids="$pids $program"
  check_window "Tarvel Ver 2" "the main window at scale $scale"
  main=$(window "Tarvel Ver 2")
  xdotool windowfocus "$main" && xdotool key --clearmodifiers ctrl+a
  check_window "ﾊﾞｰｼﾞｮﾝ情報" "the version box at scale $scale"
  kill "$program"
  wait "$program" 2>/dev/null || true
done
