#!/bin/sh
# The desktop entry and the AppStream entry of an install tree: valid for
# their validators (offline), and naming what the tree holds.
# check-entries.sh SOURCE PREFIX_DIR APP_ID DESKTOP_NAME_PROGRAM
set -eu
source_dir=$1 dir=$2 id=$3 desktop_name=$4
. "$source_dir/tests/install/tree.sh"
desktop=$dir/share/applications/tarvel.desktop
metainfo=$dir/share/metainfo/$id.metainfo.xml

# desktop-file-validate exits 0 on warnings and hints: any output fails.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
# validate-tree also checks that the metainfo's launchable is in the tree.
# Tarvel owns no domain, so its component ID is not a reverse domain name
# (cmake/install.cmake); the validator's warning about that is only noted.
not_rdns=--override=cid-desktopapp-is-not-rdns=info
appstreamcli validate --no-net --pedantic $not_rdns "$metainfo" || fail "appstreamcli validate rejects $metainfo"
appstreamcli validate-tree --no-net --pedantic $not_rdns "$dir" || fail "appstreamcli validate-tree rejects $dir"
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
