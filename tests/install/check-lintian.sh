#!/bin/sh
# Debian's package checker on the package that check-package.sh built, with
# every check it has (pedantic and experimental ones too): no tag at all,
# and every override it applies justified by a comment in the package's
# override file. Exits 77 (skipped) where lintian is not
# installed.
# check-lintian.sh SOURCE DEB
set -eu
source_dir=$1 deb=$2
. "$source_dir/tests/install/tree.sh"
needs lintian
[ -f "$deb" ] || fail "no package $deb"

# Debian 13's lintian runs appstreamcli validate-tree on the AppStream
# entry, and fails it for the warnings that install.entries allows one by
# one, each with its reason (Tarvel claims no domain and no home page). The
# package cannot override the tag: Debian 12's lintian does not know it and
# calls such an override an error. So it is suppressed here, where lintian
# knows it.
suppress=
if lintian-explain-tags appstream-metadata-validation-failed >/dev/null 2>&1; then
  suppress="--suppress-tags appstream-metadata-validation-failed"
fi
# Lintian's note that it runs as root is not about the package.
# shellcheck disable=SC2086 # $suppress is an option and its value, or nothing
report=$(lintian --display-info --pedantic --display-experimental --show-overrides --fail-on none $suppress "$deb" 2>&1 |
  grep -v '^running with root privileges is not recommended!$' || true)
echo "$report"
problems=$(echo "$report" | grep -Ev '^(N|O): ' | grep -v '^$' || true)
[ -z "$problems" ] || fail "lintian reports: $problems"
# An override's comment is shown (N:) just before it.
unjustified=$(echo "$report" | awk '/^O: / && previous !~ /^N: / { print } { previous = $0 }')
[ -z "$unjustified" ] || fail "overrides without a comment: $unjustified"
echo "lintian finds nothing in $(basename "$deb")"
