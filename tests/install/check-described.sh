#!/bin/sh
# What a screen reader hears when the canvas "Icon" and the preview change:
# the installed program on the X server of with-xvfb.sh, with a session bus
# of its own and the accessibility bus on it (as check-accessible.sh has
# them), started with a picture, which it picks. xdotool presses "Icon Conv
# =>", then "Image Clear"; a listener on the bus must hear the canvas's
# description change to the icon converted from the picture, then the canvas
# and the preview say that they are empty.
# check-described.sh SOURCE PREFIX_DIR WORK
set -eu
source_dir=$1 prefix=$2 work=$3
. "$source_dir/tests/install/tree.sh"
[ -n "${DISPLAY:-}" ] || fail "no X display: run this under tests/common/with-xvfb.sh"
need_accessibility_tools

in_session "$work" "$0" "$@"
mkdir -p "$work/pictures"
write_bitmap "$work/pictures/rose.bmp"

cd "$work/home"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
  "$prefix/bin/tarvel" "$work/pictures/rose.bmp" >"$work/program.log" 2>&1 &
pid=$!
listener=
trap 'kill $pid $listener 2>/dev/null || true' EXIT

# The window on the bus first, so that the program hears of the listener.
$python "$source_dir/tests/install/accessible-tree.py" frame >/dev/null || {
  cat "$work/program.log" >&2
  fail "the main window did not reach the accessibility bus"
}
$python "$source_dir/tests/install/described-events.py" \
  "image|Icon|「rose.bmp」から変換したアイコン（29 × 29 ピクセル）" \
  "image|Icon|空です（何も描かれていません）" \
  "image|Select Image View|画像はありません" >"$work/heard.txt" &
listener=$!
polls=0
until grep -qx listening "$work/heard.txt"; do
  [ $polls -lt 300 ] || fail "the listener did not start"
  polls=$((polls + 1))
  sleep 0.1
done
sleep 1  # the program hears of the new listener through the bus

main=$(xdotool search --onlyvisible --name '^Tarvel Ver 2$' | head -n 1)
[ -n "$main" ] || fail "no main window"
xdotool windowfocus --sync "$main"
# From the picture list back to "Icon Conv =>"; then from the name box on
# to "Image Clear".
xdotool key --clearmodifiers --delay 100 shift+Tab shift+Tab shift+Tab space
sleep 1
xdotool key --clearmodifiers --delay 100 Tab Tab Tab space
status=0
wait $listener || status=$?
listener=
[ $status -eq 0 ] || { cat "$work/heard.txt" >&2; fail "a screen reader did not hear what the canvas and the preview hold"; }
echo "the canvas and the preview told the accessibility bus what they hold"
