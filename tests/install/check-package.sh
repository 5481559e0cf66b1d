#!/bin/sh
# Builds the Debian package as `make package` does (from debian/, without
# its tests), reads its control fields, unpacks it with dpkg -x into a
# scratch root and compares that with the tree `make install` gives; builds
# it again, to the same bytes, and once more with a builder's
# SOURCE_DATE_EPOCH, which its time stamps follow.
# check-package.sh SOURCE APP_ID VERSION TREE_ROOT WORK
set -eu
source_dir=$1 id=$2 version=$3 tree=$4 work=$5
. "$source_dir/tests/install/tree.sh"
needs dpkg-buildpackage dh

rm -rf "$work"
mkdir -p "$work"
# The package, built as `make package` builds it, twice at once, in two
# folders: the two must be the same, byte for byte (below).
nocheck() { DEB_BUILD_OPTIONS="nocheck parallel=4" DEB_BUILD_PROFILES=nocheck "$@"; }
nocheck "$source_dir/scripts/build-package" "$work" >"$work/build.log" 2>&1 &
first=$!
nocheck "$source_dir/scripts/build-package" "$work/again" >"$work/again.log" 2>&1 &
second=$!
wait $first || { cat "$work/build.log"; fail "scripts/build-package failed"; }
wait $second || { cat "$work/again.log"; fail "scripts/build-package failed the second time"; }
# nocheck sets CMake's BUILD_TESTING off, and the build has no test in it.
grep -q 'Built target tarvel_core' "$work/source/build.log" || fail "no build in $work/source/build.log"
if grep -q 'Built target test_' "$work/source/build.log"; then fail "the build with nocheck built the tests"; fi
arch=$(dpkg --print-architecture)
deb=$work/tarvel_${version}_$arch.deb
[ -f "$deb" ] || fail "no $deb; scripts/build-package made: $(ls "$work")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarvel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
# The maintainer is "name <address>", or a name alone where there is no
# address. The package holds lintian's overrides beside what is installed.
extra=share/lintian/overrides/tarvel
if ! field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$'; then
  field Maintainer | grep -Eq '^[^<>@]+$' || fail "Maintainer '$(field Maintainer)' is neither 'name <address>' nor a name"
fi
[ "$(field Description | wc -l)" -ge 3 ] || fail "the description has no long text: $(field Description)"

# The packages depended on, versions and alternatives taken apart.
depends=$(field Depends | tr ',|' '\n\n' | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$')
echo "Depends: $(field Depends)"
# owned_by_dependency FILE WHAT: the package that holds FILE is depended on.
owned_by_dependency() {
  owners=$(dpkg -S "$1" 2>/dev/null | sed 's/: .*//' | tr ',' '\n' | sed 's/^ *//; s/:.*//' | sort -u)
  [ -n "$owners" ] || fail "$2: no installed package holds $1"
  for owner in $owners; do
    echo "$depends" | grep -qx "$owner" && return 0
  done
  fail "$2 comes from $owners, which the package does not depend on"
}
# Every library the program links ...
program=$work/root/usr/lib/tarvel/tarvel
dpkg -x "$deb" "$work/root"
for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  owned_by_dependency "*/$library" "the library $library"
done
# ... and what it loads without linking: the fonts its windows ask for (by
# their stand-ins' names) and Qt's Japanese translation for its message boxes.
for family in IPAMincho "Liberation Serif"; do
  fc-match -f '%{family}\n' "$family" | grep -q "$family" || skip "no font of the family $family on this machine"
  owned_by_dependency "$(readlink -f "$(fc-match -f '%{file}' "$family")")" "the font $family"
done
owned_by_dependency /usr/share/qt6/translations/qtbase_ja.qm "Qt's Japanese translation"

# The package holds what `make install` installs, the program stripped,
# and what the debian/ folder adds.
check_tree "$work/root/usr" "$id" "$source_dir" $extra
# No placeholder address, in the control fields or in any file.
if dpkg-deb -f "$deb" | grep -Eqi 'example\.(org|com|net)'; then fail "a placeholder address in the control fields"; fi
placeholders=$(grep -rlEi 'example\.(org|com|net)' "$work/root" || true)
[ -z "$placeholders" ] || fail "placeholder addresses in $placeholders"
# The changelog and the manual page are compressed as Debian wants them,
# and the copyright file names the licence of LICENSE.
for doc in share/doc/tarvel/changelog.gz share/man/man1/tarvel.1.gz; do
  gzip -t "$work/root/usr/$doc" || fail "$doc is not gzip data"
done
zcat "$work/root/usr/share/doc/tarvel/changelog.gz" | head -n 1 | grep -q "^tarvel ($version) " ||
  fail "the changelog's newest entry is not $version"
head -n 1 "$work/root/usr/share/doc/tarvel/copyright" |
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in the machine-readable format"
grep -qxF " $(grep '^Permission is' "$source_dir/LICENSE")" "$work/root/usr/share/doc/tarvel/copyright" ||
  fail "the copyright file does not hold the text of LICENSE"
(cd "$tree/usr" && find . ! -type d) | while read -r file; do
  if [ -L "$tree/usr/$file" ]; then
    [ "$(readlink "$tree/usr/$file")" = "$(readlink "$work/root/usr/$file")" ] || fail "$file: another link in the package"
  elif [ "$file" != ./lib/tarvel/tarvel ]; then
    cmp -s "$tree/usr/$file" "$work/root/usr/$file" || fail "$file differs between the package and the install"
  fi
done
# A second build makes the same package, byte for byte: every time stamp
# in it is the release's, the noon of the changelog's newest entry (which
# debian/changelog's trailer names too, and dpkg-buildpackage makes it
# SOURCE_DATE_EPOCH), unless the builder sets SOURCE_DATE_EPOCH, whose value
# wins.
cmp -s "$deb" "$work/again/$(basename "$deb")" || fail "a second build made another package"
released=$(date -u -d "$(zcat "$work/root/usr/share/doc/tarvel/changelog.gz" | sed -n 's/^ -- .*  \(.*\)$/\1/p' | head -n 1)" +%s)
stamps() {  # every time stamp of the package $1, in seconds, each once
  (ar tv "$1" | sed 's/^\S* \S* *[0-9]* //; s/ \S*$//' | while read -r stamp; do date -u -d "$stamp" +%s; done
    dpkg-deb --fsys-tarfile "$1" | tar -tv --full-time | awk '{ print $4 " " $5 }' | while read -r stamp; do date -u -d "$stamp" +%s; done) | sort -u
}
# stamped DEB SECONDS: every time stamp is SECONDS (ar shows the minute only).
stamped() {
  [ "$(stamps "$1")" = "$(printf '%s\n' $(($2 / 60 * 60)) "$2" | sort -u)" ]
}
expected=${SOURCE_DATE_EPOCH:-$released}
stamped "$deb" "$expected" || fail "time stamps in the package that are not $expected: $(stamps "$deb")"
# A builder's SOURCE_DATE_EPOCH, a day later, becomes every stamp: the
# second build packed again with it (-nc: what is built stays).
later=$((expected + 86400))
(cd "$work/again/source/tarvel-$version" && SOURCE_DATE_EPOCH=$later nocheck dpkg-buildpackage -us -uc -b -nc) \
  >"$work/later.log" 2>&1 || { cat "$work/later.log"; fail "dpkg-buildpackage with SOURCE_DATE_EPOCH=$later failed"; }
stamped "$work/again/source/$(basename "$deb")" "$later" ||
  fail "SOURCE_DATE_EPOCH=$later gave the time stamps $(stamps "$work/again/source/$(basename "$deb")")"
echo "the package $(basename "$deb") declares its dependencies and holds the install"
