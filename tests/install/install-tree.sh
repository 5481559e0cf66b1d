#!/bin/sh
# Installs the build into a scratch root as a packager does:
# DESTDIR=ROOT cmake --install BUILD --prefix /usr.
# install-tree.sh BUILD ROOT
set -eu
build=$1 root=$2
rm -rf "$root"
DESTDIR=$root cmake --install "$build" --prefix /usr
