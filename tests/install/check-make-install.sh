#!/bin/sh
# `make install` and `make uninstall` as a user runs them, on the configured
# build: into a prefix of its own that already holds other programs' files,
# and into a staging folder (DESTDIR). make install never turns to sudo or
# apt-get, not even when packages are missing. The record keeps exactly the
# files the install wrote; an install that is not `make install` (the
# tests', the package's) leaves it alone; the uninstall takes away those
# files and the program's own folders and nothing else, and a second one
# finds nothing to do.
# check-make-install.sh SOURCE BUILD APP_ID WORK
set -eu
source_dir=$1 build=$2 id=$3 work=$4
. "$source_dir/tests/install/tree.sh"
# A make of its own, not a part of the one that may be running the tests.
unset MAKEFLAGS MFLAGS MAKELEVEL
record=$work/installed-files.txt
# The build is there and up to date: the test installs it without
# configuring or building again.
run_make() {
  make -s -C "$source_dir" BUILD="$build" RECORD="$record" CONFIGURE=true COMPILE=true "$@"
}
files() { (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort); }
folders() { (cd "$1" && find . -type d | LC_ALL=C sort); }

rm -rf "$work"
# sudo and apt-get that only note that they were called, first on the PATH.
mkdir -p "$work/tripwires"
for tool in sudo apt-get; do
  printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$work/called" >"$work/tripwires/$tool"
  chmod +x "$work/tripwires/$tool"
done
PATH=$work/tripwires:$PATH
export PATH

prefix=$work/prefix
mkdir -p "$prefix/bin" "$prefix/share/applications" "$prefix/lib"
echo other >"$prefix/bin/other"
echo other >"$prefix/share/applications/other.desktop"
files "$prefix" >"$work/files-before"

run_make install PREFIX="$prefix" >"$work/install.log"
files "$prefix" >"$work/files-installed"
# The record names every file the install added, by its full path.
LC_ALL=C comm -13 "$work/files-before" "$work/files-installed" | sed "s|^|$prefix/|" >"$work/added"
LC_ALL=C sort "$record" | grep -v '^$' >"$work/recorded"
cmp -s "$work/added" "$work/recorded" ||
  { diff "$work/added" "$work/recorded" >&2 || true; fail "the record is not the list of installed files"; }
folders "$prefix" >"$work/folders-installed"

# Other installs of the same build do not touch the record.
cp "$record" "$work/record-copy"
cmake --install "$build" --prefix "$work/elsewhere" >/dev/null
DESTDIR=$work/staged cmake --install "$build" --prefix /usr >/dev/null
cmp -s "$record" "$work/record-copy" || fail "another install rewrote the record"

run_make uninstall >"$work/uninstall.log"
files "$prefix" >"$work/files-after"
cmp -s "$work/files-before" "$work/files-after" ||
  { diff "$work/files-before" "$work/files-after" >&2 || true; fail "make uninstall did not leave the prefix as it was"; }
[ ! -e "$prefix/lib/tarvel" ] || fail "make uninstall left lib/tarvel"
[ ! -e "$prefix/share/doc/tarvel" ] || fail "make uninstall left share/doc/tarvel"
[ -d "$prefix/share/applications" ] || fail "make uninstall removed share/applications"
[ ! -e "$record" ] || fail "make uninstall kept the record"
[ -z "$(files "$work/elsewhere" | grep -v '^$' | head -n 1)" ] && fail "make uninstall removed the other install"
if run_make uninstall >"$work/second.log" 2>&1; then fail "a second make uninstall claims to have removed something"; fi
grep -q "Nothing to uninstall" "$work/second.log" || fail "a second make uninstall says: $(cat "$work/second.log")"

# With a package missing (dpkg-query knows none), make install names it and
# stops, asking for nothing.
printf '#!/bin/sh\nexit 1\n' >"$work/tripwires/dpkg-query"
chmod +x "$work/tripwires/dpkg-query"
if run_make install PREFIX="$work/missing" >"$work/missing.log" 2>&1; then fail "make install went on with packages missing"; fi
grep -q "Missing Debian packages:.* cmake" "$work/missing.log" || fail "make install did not name what is missing: $(cat "$work/missing.log")"
[ ! -e "$work/missing" ] || fail "make install installed with packages missing"
rm "$work/tripwires/dpkg-query"
[ ! -e "$work/called" ] || fail "make install ran: $(cat "$work/called")"

# DESTDIR goes in front of every recorded path, and the uninstall empties
# the staging folder of files again.
root=$work/root
run_make install PREFIX=/usr DESTDIR="$root" >"$work/install-destdir.log"
check_tree "$root/usr" "$id" "$source_dir"
grep -qvx "$root/usr/.*" "$record" && fail "a recorded path lies outside DESTDIR: $(grep -vx "$root/usr/.*" "$record")"
run_make uninstall >"$work/uninstall-destdir.log"
[ -z "$(files "$root")" ] || fail "make uninstall left files in the staging folder: $(files "$root")"
[ ! -e "$work/called" ] || fail "make install or make uninstall ran: $(cat "$work/called")"
echo "make install asks for nothing, and make uninstall removes exactly what it installed"
