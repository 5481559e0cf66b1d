#!/bin/sh
# Starts the installed program on the X server of with-xvfb.sh with a
# session bus of its own and the accessibility bus on it, as a desktop with
# a screen reader has them, and reads what the screen reader would: each
# control's role and name, and the labels' relations, as they reach AT-SPI.
# Then Ctrl+A shows the version box, which must come as a dialog.
# check-accessible.sh SOURCE PREFIX_DIR WORK
set -eu
source_dir=$1 prefix=$2 work=$3
. "$source_dir/tests/install/tree.sh"
[ -n "${DISPLAY:-}" ] || fail "no X display: run this under tests/common/with-xvfb.sh"
# Debian's own Python, which python3-pyatspi is installed for.
python=/usr/bin/python3
needs dbus-run-session xdotool
$python -c 'import pyatspi' 2>/dev/null || skip "pyatspi is not installed (Debian: python3-pyatspi)"

if [ -z "${TARVEL_IN_SESSION:-}" ]; then
  rm -rf "$work"
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  # The session bus starts the accessibility bus and its registry when the
  # first client asks for them.
  # The buses' own chatter is kept aside, and shown with a failure.
  status=0
  HOME=$work/home XDG_RUNTIME_DIR=$work/runtime TARVEL_IN_SESSION=1 \
    dbus-run-session -- sh "$0" "$@" 2>"$work/session.log" || status=$?
  [ $status -eq 0 ] || grep -v '^dbus-daemon\|^SpiRegistry' "$work/session.log" >&2
  exit $status
fi

cd "$work/home"
# Qt speaks to the accessibility bus only when a screen reader has asked for
# it, or when told to always.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$prefix/bin/tarvel" >"$work/program.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT

$python "$source_dir/tests/install/accessible-tree.py" frame >"$work/main.txt" || {
  cat "$work/program.log" >&2
  fail "the main window did not reach the accessibility bus"
}
# has FILE LINE: FILE holds LINE, leading spaces aside.
has() {
  sed 's/^ *//' "$1" | grep -qxF "$2"
}
expect() {
  has "$1" "$2" || {
    cat "$1" >&2
    fail "no '$2' on the accessibility bus"
  }
}
expect "$work/main.txt" "frame|Tarvel Ver 2|"
expect "$work/main.txt" "combo box|Drive|"
expect "$work/main.txt" "image|Icon|"
expect "$work/main.txt" "image|Select Image View|labelled-by=Select Image View"
expect "$work/main.txt" "list|Folder|"
expect "$work/main.txt" "text|Icon File Name|"
expect "$work/main.txt" "push button|Icon Conv =>|"
# The labels that stand above a control name it and say so.
for name in "Image Select List Box" "Icon File List Box" "Select Image View"; do
  expect "$work/main.txt" "label|$name|label-for=$name"
done
expect "$work/main.txt" "list|Image Select List Box|"
expect "$work/main.txt" "list|Icon File List Box|"
# Every control has a name: no nameless object but the client area, the
# lists' own parts and the focus rings the toolkit shows as fillers.
nameless=$(sed 's/^ *//' "$work/main.txt" | grep -E '^[^|]+\|\|' |
  grep -vE '^(filler|list|menu bar|popup menu|separator)\|' || true)
[ -z "$nameless" ] || fail "controls without a name: $nameless"

main=$(xdotool search --onlyvisible --name '^Tarvel Ver 2$' | head -n 1)
[ -n "$main" ] || fail "no main window"
xdotool windowfocus "$main" && xdotool key --clearmodifiers ctrl+a
$python "$source_dir/tests/install/accessible-tree.py" dialog >"$work/box.txt" || {
  xdotool windowfocus "$main" && xdotool key --clearmodifiers ctrl+a
  $python "$source_dir/tests/install/accessible-tree.py" dialog >"$work/box.txt" ||
    fail "the version box did not reach the accessibility bus as a dialog"
}
expect "$work/box.txt" "dialog|ﾊﾞｰｼﾞｮﾝ情報|"
expect "$work/box.txt" "image|Tarvel Icon|"
echo "names, roles and label relations reached AT-SPI"
