# Sourced by scripts/check-format and scripts/check-tidy. The checks are
# pinned to one version of clang's tools, the one scripts/packages/check.txt
# names, because another version lays out and finds differently (version
# 19 formats many places otherwise and its checks add findings), so that
# every machine and CI agree on the same sources.
#
# pinned_clang_tool COMMAND PACKAGE: prints COMMAND-VERSION, or says which
# version is needed and how to get it, and exits 2, when it is missing.
pinned_clang_tool() {
  version=$(sed -n "s/^$2-\([0-9][0-9]*\)\$/\1/p" "$(dirname "$0")/packages/check.txt")
  command -v "$1-$version" >/dev/null 2>&1 && { echo "$1-$version"; return 0; }
  cat >&2 <<END
$(basename "$0"): needs $1 $version ($1-$version), which is not installed.
On Debian 12: sudo apt-get install $2-$version  (or scripts/install-deps check)
Debian 13 has no version $version of it: run this check on Debian 12, as CI does.
END
  exit 2
}
