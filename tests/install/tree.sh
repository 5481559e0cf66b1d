# Shell helpers of the install tests: sourced, not run.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# skip REASON: the test cannot run on this machine; CTest counts it as
# skipped (SKIP_RETURN_CODE 77). `make test` installs every tool the tests
# need, so nothing is skipped there.
skip() {
  echo "SKIPPED: $*"
  exit 77
}

# needs TOOL...: skips unless every TOOL is installed.
needs() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is not installed (scripts/packages/test.txt)"
  done
}

# check_tree DIR APP_ID SOURCE_DIR [EXTRA...]: DIR is an installed prefix
# (root/usr) that holds exactly the program's files (and the EXTRA ones, paths
# in DIR), laid out so that the command finds the program and the program its
# help file.
check_tree() {
  dir=$1 id=$2 source=$3
  shift 3
  [ -d "$dir" ] || fail "$dir is not a folder"
  expected=$(printf '%s\n' \
    bin/tarvel \
    lib/tarvel/tarvel \
    lib/tarvel/tarvel.hlp \
    share/applications/tarvel.desktop \
    share/doc/tarvel/changelog.gz \
    share/doc/tarvel/copyright \
    share/man/man1/tarvel.1.gz \
    share/bash-completion/completions/tarvel \
    share/icons/hicolor/16x16/apps/tarvel.png \
    share/icons/hicolor/22x22/apps/tarvel.png \
    share/icons/hicolor/24x24/apps/tarvel.png \
    share/icons/hicolor/128x128/apps/tarvel.png \
    share/icons/hicolor/256x256/apps/tarvel.png \
    share/icons/hicolor/32x32/apps/tarvel.png \
    share/icons/hicolor/48x48/apps/tarvel.png \
    share/icons/hicolor/64x64/apps/tarvel.png \
    share/icons/hicolor/scalable/apps/tarvel.svg \
    "share/metainfo/$id.metainfo.xml" "$@" | LC_ALL=C sort)
  found=$(cd "$dir" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
  if [ "$found" != "$expected" ]; then
    echo "expected:" >&2; echo "$expected" >&2
    echo "found:" >&2; echo "$found" >&2
    fail "$dir does not hold exactly the program's files"
  fi
  # bin/ holds a link, relative so that the tree can move, to the program.
  [ -L "$dir/bin/tarvel" ] || fail "bin/tarvel is not a symbolic link"
  target=$(readlink "$dir/bin/tarvel")
  [ "$target" = ../lib/tarvel/tarvel ] || fail "bin/tarvel points to '$target', not ../lib/tarvel/tarvel"
  [ "$(readlink -f "$dir/bin/tarvel")" = "$(readlink -f "$dir/lib/tarvel/tarvel")" ] ||
    fail "bin/tarvel does not lead to lib/tarvel/tarvel"
  [ -f "$dir/lib/tarvel/tarvel" ] && [ -x "$dir/lib/tarvel/tarvel" ] || fail "lib/tarvel/tarvel is not an executable file"
  cmp -s "$dir/lib/tarvel/tarvel.hlp" "$source/resources/tarvel.hlp" ||
    fail "lib/tarvel/tarvel.hlp is not resources/tarvel.hlp"
  # Installed files are readable by everyone, the program runnable by everyone.
  unreadable=$(cd "$dir" && find . ! -type l ! -perm -a+r)
  [ -z "$unreadable" ] || fail "not readable by everyone: $unreadable"
  [ "$(stat -c %a "$dir/lib/tarvel/tarvel")" = 755 ] || fail "lib/tarvel/tarvel is not mode 755"
}

# need_accessibility_tools: skips the test unless what a test of the
# accessibility bus needs is here; sets `python` to Debian's own Python,
# which python3-pyatspi is installed for.
need_accessibility_tools() {
  python=/usr/bin/python3
  needs dbus-run-session xdotool
  $python -c 'import pyatspi' 2>/dev/null || skip "pyatspi is not installed (Debian: python3-pyatspi)"
}

# in_session WORK SCRIPT [ARG...]: runs `sh SCRIPT ARG...` again inside a
# session bus of its own, on which the accessibility bus and its registry
# start when the first client asks for them (as a desktop with a screen
# reader has them), with HOME and XDG_RUNTIME_DIR in WORK, made afresh; then
# exits with its status. The buses' own chatter is kept aside in
# WORK/session.log, and shown with a failure. Inside the session it returns
# at once.
in_session() {
  [ -z "${TARVEL_IN_SESSION:-}" ] || return 0
  session_work=$1
  shift
  rm -rf "$session_work"
  mkdir -p "$session_work/home" "$session_work/runtime"
  chmod 700 "$session_work/runtime"
  status=0
  HOME=$session_work/home XDG_RUNTIME_DIR=$session_work/runtime TARVEL_IN_SESSION=1 \
    dbus-run-session -- sh "$@" 2>"$session_work/session.log" || status=$?
  [ $status -eq 0 ] || grep -v '^dbus-daemon\|^SpiRegistry' "$session_work/session.log" >&2
  exit $status
}

# write_bitmap FILE: a Windows bitmap of 2 x 2 pixels, 24 bits each, for a
# program started with a picture.
write_bitmap() {
  python3 - "$1" <<'PY'
import struct, sys
pixels = b"\x00\x00\xff\x00\xff\x00\x00\x00" + b"\xff\x00\x00\xff\xff\xff\x00\x00"
header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + info + pixels)
PY
}
