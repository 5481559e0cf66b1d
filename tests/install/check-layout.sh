#!/bin/sh
# The installed files and their places, in the scratch root that
# install-tree.sh made (DESTDIR, prefix /usr) and in a second install
# without DESTDIR into a prefix of its own.
# check-layout.sh SOURCE BUILD APP_ID TREE_ROOT WORK
set -eu
source_dir=$1 build=$2 id=$3 root=$4 work=$5
. "$source_dir/tests/install/tree.sh"

check_tree "$root/usr" "$id" "$source_dir"

rm -rf "$work"
cmake --install "$build" --prefix "$work/opt/tarvel" >/dev/null
check_tree "$work/opt/tarvel" "$id" "$source_dir"
echo "the install trees hold the program's files in their places"
