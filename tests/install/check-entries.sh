#!/bin/sh
# The desktop entry and the AppStream entry of an install tree: valid for
# their validators (offline), and naming what the tree holds.
# check-entries.sh SOURCE PREFIX_DIR APP_ID DESKTOP_NAME_PROGRAM
set -eu
source_dir=$1 dir=$2 id=$3 desktop_name=$4
. "$source_dir/tests/install/tree.sh"
desktop=$dir/share/applications/tarvel.desktop
metainfo=$dir/share/metainfo/$id.metainfo.xml

needs desktop-file-validate appstreamcli
# desktop-file-validate exits 0 on warnings and hints: any output fails.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
# The AppStream entry, with every check of the validator (pedantic ones too),
# on its own and in the tree, which also checks that its launchable is
# there. Each tag the validator may report of it is one of these, each for
# its reason; any other fails. (appstreamcli obeys only the last of several
# --override options, and an older validator rejects an override of a tag it
# does not know: so the tags are read from its report instead.)
#   cid-desktopapp-is-not-rdns  Tarvel owns no domain, so its ID is plain
#                               "tarvel", not a reverse domain name that
#                               would claim somebody else's.
#   developer-id-invalid        The developer's ID is plain "tarvel" too, for
#                               the same reason.
#   url-homepage-missing        Tarvel has no home page of its own.
#   unknown-tag                 Debian 12's validator (0.16) does not know
#                               the <developer> element that replaced
#                               <developer_name>; newer ones want it.
# A packager who publishes the program sets TARVEL_APP_ID,
# TARVEL_DEVELOPER_ID and TARVEL_HOMEPAGE, and these go away.
appstream() {
  report=$(appstreamcli "$@" 2>&1) || true
  echo "$report"
  echo "$report" | grep -q 'Validation failed\|Validation was successful' ||
    fail "appstreamcli $* gave no verdict"
  echo "$report" | sed -n 's/^ *[EWIP]: [^:]*:[^:]*: //p' | while read -r issue; do
    case $issue in
      cid-desktopapp-is-not-rdns* | developer-id-invalid* | url-homepage-missing* | "unknown-tag developer") ;;
      *) fail "appstreamcli $*: $issue" ;;
    esac
  done
}
appstream validate --no-net --pedantic "$metainfo"
appstream validate-tree --no-net --pedantic "$dir"
grep -q '<project_license>MIT</project_license>' "$metainfo" || fail "the AppStream entry does not name the MIT licence"

key() {  # the value of a key of the [Desktop Entry] group, empty when absent
  sed -n '/^\[Desktop Entry\]/,/^\[/{s/^'"$1"'=//p}' "$desktop"
}
# Exec and TryExec name the installed command, and Icon the installed icon.
for name in "$(key Exec)" "$(key TryExec)"; do
  command=${name%% *}
  [ -x "$dir/bin/$command" ] || fail "the desktop entry runs '$command', which is not in bin/"
done
icon=$(key Icon)
[ -f "$dir/share/icons/hicolor/32x32/apps/$icon.png" ] || fail "the desktop entry's icon '$icon' is not installed"
[ -f "$dir/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "the desktop entry's icon '$icon' has no scalable picture"
# The program names its desktop entry to the window system, and tells the
# desktop when its window is up, so that a dock shows the entry's icon and
# the launch feedback ends.
name=$(QT_QPA_PLATFORM=offscreen "$desktop_name")
[ -f "$dir/share/applications/$name.desktop" ] || fail "the program calls its desktop entry '$name', which is not installed"
[ "$(key StartupNotify)" = true ] || fail "the desktop entry does not ask for startup notification"
# The entry passes the file it is opened with, and claims every picture type
# the program reads, so that a file manager offers it for them all.
case "$(key Exec)" in
  *%f*) ;;
  *) fail "Exec passes no file (%f): $(key Exec)" ;;
esac
for type in image/bmp image/x-bmp image/x-ms-bmp image/gif image/jpeg image/wmf image/x-wmf application/x-msmetafile; do
  case ";$(key MimeType)" in
    *";$type;"*) ;;
    *) fail "MimeType does not declare $type: $(key MimeType)" ;;
  esac
done
[ -n "$(key 'Name\[ja\]')" ] || fail "the desktop entry has no Japanese name"
echo "the desktop entry and the AppStream entry are valid and name the installed files"
