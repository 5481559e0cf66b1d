#!/bin/sh
# The desktop entry and the AppStream entry of an install tree: valid for
# their validators (offline), and naming what the tree holds.
# check-entries.sh SOURCE PREFIX_DIR APP_ID
set -eu
source_dir=$1 dir=$2 id=$3
. "$source_dir/tests/install/tree.sh"
desktop=$dir/share/applications/tarvel.desktop
metainfo=$dir/share/metainfo/$id.metainfo.xml

# desktop-file-validate exits 0 on warnings and hints: any output fails.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
# validate-tree also checks that the metainfo's launchable is in the tree.
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate rejects $metainfo"
appstreamcli validate-tree --no-net --pedantic "$dir" || fail "appstreamcli validate-tree rejects $dir"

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
# The program reads no command line. An entry that claims picture types it
# would be offered for them and then ignore the file it was given.
case "$(key Exec)" in
  *%[fFuU]*) ;;
  *) [ -z "$(key MimeType)" ] || fail "MimeType is declared but Exec passes no file: $(key Exec)" ;;
esac
[ -n "$(key 'Name\[ja\]')" ] || fail "the desktop entry has no Japanese name"
echo "the desktop entry and the AppStream entry are valid and name the installed files"
