#!/bin/sh
# A desktop ending the session in the middle of a save: the real program, on
# the X server of with-xvfb.sh, is driven from outside with xdotool to pick a
# picture (given on its command line), convert it and save it as a.ico; the
# save is held in its flush (stall_save.so, preloaded) while SIGTERM, SIGINT
# or SIGHUP is sent. The program must finish the save and end with status 0,
# leaving the whole icon and no hidden temporary file in the folder. With
# "named" the save cannot use unnamed files and goes through its temporary
# name.
# check-signal.sh PROGRAM STALL_LIBRARY WORK unnamed|named
set -eu
program=$1 stall=$2 work=$3 mode=$4
. "$(dirname "$0")/../common/program.sh"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
[ -n "${DISPLAY:-}" ] || fail "no X display: run this under tests/common/with-xvfb.sh"
command -v xdotool >/dev/null 2>&1 || {
  echo "SKIP: xdotool is missing (scripts/packages/test.txt)"
  exit 77
}

# An 8 x 8 red 24-bit bitmap.
picture() {
  printf 'BM\366\0\0\0\0\0\0\0\066\0\0\0\050\0\0\0\010\0\0\0\010\0\0\0\001\0\030\0\0\0\0\0\300\0\0\0\023\013\0\0\023\013\0\0\0\0\0\0\0\0\0\0'
  i=0
  while [ $i -lt 64 ]; do
    printf '\0\0\377'
    i=$((i + 1))
  done
}

run() {
  signal=$1
  rm -rf "$work"
  mkdir -p "$work/home" "$work/runtime" "$work/pictures"
  chmod 700 "$work/runtime"
  picture >"$work/pictures/red.bmp"
  told=$work/told
  unnamed=
  [ "$mode" = named ] && unnamed=1
  cd "$work/home"
  env HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb LD_PRELOAD="$stall" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" \
    TARVEL_STALL_IN="$work/pictures" TARVEL_STALL_TOLD="$told" ${unnamed:+TARVEL_STALL_NO_UNNAMED=1} \
    "$program" "$work/pictures/red.bmp" >"$work/program.log" 2>&1 &
  pid=$!
  trap 'kill -9 $pid 2>/dev/null || true' EXIT

  wait_main_window $pid "$work/program.log"
  wait_idle $pid
  # The picture is picked and its list has the focus: back to "Icon Conv =>"
  # past the folder and drive lists, convert, type "a" in front of ".ico",
  # Enter to "Icon File Save", Enter to save.
  xdotool windowfocus --sync "$main"
  xdotool key --delay 100 shift+Tab shift+Tab shift+Tab space
  sleep 0.3
  xdotool type --delay 50 a
  xdotool key --delay 100 Return Return

  polls=0
  until [ -e "$told" ]; do
    kill -0 $pid 2>/dev/null || { cat "$work/program.log" >&2; fail "the program ended before the save"; }
    [ $polls -lt 300 ] || fail "the save did not start (the keys did not reach the window?)"
    polls=$((polls + 1))
    sleep 0.1
  done
  kill -s "$signal" $pid
  status=0
  wait $pid || status=$?
  trap - EXIT
  [ $status -eq 0 ] || { cat "$work/program.log" >&2; fail "SIG$signal mid-save ($mode): exit status $status, not 0"; }
  for left in "$work/pictures"/.*; do
    case ${left##*/} in
      . | ..) ;;
      *) [ ! -e "$left" ] || fail "SIG$signal mid-save ($mode) left ${left##*/} behind" ;;
    esac
  done
  # The whole icon: one 29 x 29 entry of 32 bits with its mask, 3542 bytes.
  icon=$work/pictures/a.ico
  [ -f "$icon" ] || fail "SIG$signal mid-save ($mode): no a.ico"
  [ "$(od -An -tx1 -N8 "$icon" | tr -d ' ')" = 0000010001001d1d ] || fail "SIG$signal ($mode): a.ico is not a 29 x 29 icon"
  [ "$(wc -c <"$icon")" -eq 3542 ] || fail "SIG$signal ($mode): a.ico holds $(wc -c <"$icon") bytes, not 3542"
  echo "SIG$signal mid-save ($mode): exit 0, a.ico whole, nothing left behind"
}

for signal in TERM INT HUP; do
  run $signal
done
