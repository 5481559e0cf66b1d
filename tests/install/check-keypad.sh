#!/bin/sh
# The number pad's Enter through a real window system: the installed program
# on the X server of with-xvfb.sh, driven from outside with xdotool, as a
# keyboard sends keys. Started with a picture, which it picks; the keys then
# move back to "Icon Conv =>" and press it with the pad's Enter, type a name
# in front of ".ico", and press the pad's Enter twice: once in the name box
# (on to "Icon File Save"), once on "Icon File Save" (the icon is written).
# Only a real keyboard's Enter on the pad comes with the keypad modifier.
#
# Files are waited for by polling with a generous bound; nothing here
# depends on how fast the program is.
# check-keypad.sh SOURCE PREFIX_DIR WORK
set -eu
source_dir=$1 prefix=$2 work=$3
. "$source_dir/tests/install/tree.sh"
. "$source_dir/tests/common/program.sh"
[ -n "${DISPLAY:-}" ] || fail "no X display: run this under tests/common/with-xvfb.sh"
needs xdotool

rm -rf "$work"
mkdir -p "$work/home" "$work/runtime" "$work/pictures"
chmod 700 "$work/runtime"
write_bitmap "$work/pictures/rose.bmp"

cd "$work/home"
HOME=$work/home XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb \
  "$prefix/bin/tarvel" "$work/pictures/rose.bmp" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

wait_main_window $pid "$work/program.log"
echo "main window: $main"
wait_idle $pid
xdotool windowfocus --sync "$main"
# The picture picked, the picture list has the focus; back through the
# folder list and the drive list to "Icon Conv =>".
xdotool key --clearmodifiers --delay 100 shift+Tab shift+Tab shift+Tab KP_Enter
xdotool type --delay 100 kp
xdotool key --clearmodifiers --delay 100 KP_Enter KP_Enter

polls=0
until [ -f "$work/pictures/kp.ico" ]; do
  kill -0 $pid 2>/dev/null || { cat "$work/program.log" >&2; fail "the program ended"; }
  [ $polls -lt 300 ] || { ls -a "$work/pictures" >&2; fail "the pad's Enter saved no icon kp.ico"; }
  polls=$((polls + 1))
  sleep 0.1
done
[ "$(od -An -tx1 -N4 "$work/pictures/kp.ico" | tr -d ' ')" = 00000100 ] || fail "kp.ico is not an icon file"
echo "the number pad's Enter pressed the buttons and moved on from the name box"
