#!/bin/sh
# Debian's package checker on the package that check-package.sh built, with
# every check it has (pedantic and experimental ones too): no tag at all,
# and every override it applies justified by a comment in the package's
# override file. Exits 77 (skipped) where lintian is not
# installed; `make test` installs it.
# check-lintian.sh SOURCE DEB
set -eu
source_dir=$1 deb=$2
. "$source_dir/tests/install/tree.sh"
command -v lintian >/dev/null 2>&1 || { echo "lintian is not installed: skipped"; exit 77; }
[ -f "$deb" ] || fail "no package $deb"

# Lintian's note that it runs as root is not about the package.
report=$(lintian --display-info --pedantic --display-experimental --show-overrides --fail-on none "$deb" 2>&1 |
  grep -v '^running with root privileges is not recommended!$' || true)
echo "$report"
problems=$(echo "$report" | grep -Ev '^(N|O): ' | grep -v '^$' || true)
[ -z "$problems" ] || fail "lintian reports: $problems"
# An override's comment is shown (N:) just before it.
unjustified=$(echo "$report" | awk '/^O: / && previous !~ /^N: / { print } { previous = $0 }')
[ -z "$unjustified" ] || fail "overrides without a comment: $unjustified"
echo "lintian finds nothing in $(basename "$deb")"
