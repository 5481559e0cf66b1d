#!/bin/sh
# make, on a machine that may not have it yet: installs Debian's make when it
# is missing (through apt-get, with sudo when not root), then runs it on this
# folder's Makefile with the arguments given. The README's two commands
# begin with it, so that they work on a fresh Debian 12 that has nothing but
# git; once make is installed, `./make run` and `make run` are the same.
set -eu
cd "$(dirname "$0")"
scripts/install-deps make
# Debian's make by its path: a PATH that holds this folder would find this
# script again.
exec /usr/bin/make "$@"
