#!/bin/sh
# Starts an installed program through its command, PREFIX/bin/tarvel, as the
# desktop entry does, on the X server of with-xvfb.sh, and drives it from outside
# with xdotool: the main window comes up, and Ctrl+C (Help, Contents) opens
# the help viewer, which proves that the program found lib/tarvel/tarvel.hlp
# beside itself through the link. With "without-help" the help file is taken
# out of a copy of the tree first, and Ctrl+C must bring the error box and
# no viewer.
#
# Windows are waited for by polling with a generous bound; nothing here
# depends on how fast the program is.
# start-program.sh SOURCE PREFIX_DIR WORK with-help|without-help
set -eu
source_dir=$1 prefix=$2 work=$3 mode=$4
. "$source_dir/tests/install/tree.sh"
[ -n "${DISPLAY:-}" ] || fail "no X display: run this under tests/common/with-xvfb.sh"
needs xdotool

rm -rf "$work"
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
if [ "$mode" = without-help ]; then
  cp -a "$prefix" "$work/prefix"
  prefix=$work/prefix
  rm "$prefix/lib/tarvel/tarvel.hlp"
fi
wm_class=$(sed -n 's/^StartupWMClass=//p' "$prefix/share/applications/tarvel.desktop")

cd "$work/home"
HOME=$work/home XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb "$prefix/bin/tarvel" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

# window TITLES: the id of a shown window whose title is one of TITLES
# ("a|b"), or nothing.
window() {
  xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -n 1
}
# wait_window TITLES [KEYS]: waits for such a window, pressing KEYS in the
# focused main window now and then until one shows (keys pressed before the
# window took them are not lost for good). Prints its id.
wait_window() {
  polls=0
  while [ $polls -lt 1200 ]; do
    kill -0 $pid 2>/dev/null || { cat "$work/program.log" >&2; fail "the program ended while waiting for '$1'"; }
    found=$(window "$1")
    [ -n "$found" ] && { echo "$found"; return 0; }
    if [ -n "${2:-}" ] && [ $((polls % 50)) -eq 0 ]; then
      xdotool windowfocus "$main" && xdotool key --clearmodifiers "$2"
    fi
    polls=$((polls + 1))
    sleep 0.1
  done
  fail "no window '$1' came up"
}

main=$(wait_window "Tarvel Ver 2")
echo "main window: $main"
xdotool search --classname "^$wm_class\$" | grep -qx "$main" ||
  fail "the main window's WM_CLASS is not the desktop entry's StartupWMClass '$wm_class'"

# Ctrl+C brings the help viewer, or the error box when the help file is
# missing: whichever comes, it must be the one expected.
viewer="Tarvel ヘルプ" box=Tarvel
shown=$(wait_window "$viewer|$box" ctrl+c)
title=$(xdotool getwindowname "$shown")
echo "Ctrl+C brought the window '$title'"
case $mode in
  with-help) expected=$viewer other=$box ;;
  *) expected=$box other=$viewer ;;
esac
[ "$title" = "$expected" ] || fail "Ctrl+C brought '$title', not '$expected'"
[ -z "$(window "$other")" ] || fail "the window '$other' came up too"
echo "the installed program came up and answered Ctrl+C ($mode)"
