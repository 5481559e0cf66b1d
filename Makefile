# The two commands of the README: `./make run` and `./make test` (./make
# installs make itself first where it is missing, then runs this file). Each
# installs the Debian packages that are missing, configures and builds, then
# starts the program or runs every test. The packages are listed by purpose
# in scripts/packages/: run.txt for building and running, test.txt for the
# tests, package.txt for `make package`, fuzz.txt and bench.txt for `make
# fuzz` and `make bench`.
BUILD ?= build
JOBS ?= $(shell nproc)
# The package lists a target needs; a target's additions carry over to the
# targets it builds on (make's target-specific variables).
DEPS = run
# Whether the build has the tests and the benchmarks (CMake's BUILD_TESTING):
# running, installing and packaging need the program alone.
TESTS = OFF
# What the last `make install` put where, for `make uninstall`. Only `make
# install` writes it: the tests and `make package` install elsewhere and leave
# it alone.
RECORD = $(abspath $(BUILD))/installed-files.txt

# CMAKE_ARGS: more settings for the configure step (CI passes -DTARVEL_WERROR=ON).
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$(TESTS) $(CMAKE_ARGS) >/dev/null
COMPILE = cmake --build $(BUILD) -j$(JOBS)

.PHONY: all deps configure build run test install uninstall package fuzz bench clean

all: build

deps:
	@scripts/install-deps $(DEPS)

configure: deps
	@$(CONFIGURE)

build: configure
	@$(COMPILE)

run: build
	./$(BUILD)/tarvel

test: DEPS += test package
test: TESTS = ON
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# Installs into CMAKE_INSTALL_PREFIX (/usr/local unless configured otherwise),
# or into PREFIX when given; DESTDIR is put in front of every path, as
# packagers use it:  make install PREFIX=/usr DESTDIR=/tmp/root
# It installs no packages and so never asks for root itself: what is missing
# for the build is named, with the command that installs it.
# A build that is there is not configured again (`sudo make install` after
# `make` writes nothing into it as root).
install:
	@scripts/install-deps --check $(DEPS)
	@[ -f $(BUILD)/CMakeCache.txt ] || $(CONFIGURE)
	@$(COMPILE)
	DESTDIR="$(if $(DESTDIR),$(abspath $(DESTDIR)))" TARVEL_INSTALL_RECORD="$(RECORD)" \
	  cmake --install $(BUILD)$(if $(PREFIX), --prefix "$(PREFIX)")

# Removes the files the last `make install` installed, as it recorded them.
uninstall:
	@scripts/uninstall "$(RECORD)"

# The Debian package, $(BUILD)/tarvel_<version>_<arch>.deb, built from
# debian/ as a packager builds it (dpkg-buildpackage -us -uc -b), without
# its tests, which are `make test`'s; install it with
#   sudo apt install ./$(BUILD)/tarvel_1.00_amd64.deb
package: DEPS += package
package: deps
	DEB_BUILD_OPTIONS="nocheck parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" DEB_BUILD_PROFILES="nocheck $(DEB_BUILD_PROFILES)" \
	  scripts/build-package $(BUILD)

# Every fuzz target, each for a bounded time (seconds, per target).
FUZZ_SECONDS ?= 120
fuzz: DEPS += fuzz
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_BUILD_JOBS=$(JOBS) scripts/fuzz

bench: DEPS += bench
bench: TESTS = ON
bench: build
	bench/compare

# Keeps the install record, so that `make uninstall` still works afterwards.
clean:
	@if [ -d $(BUILD) ]; then find $(BUILD) -mindepth 1 -maxdepth 1 ! -name installed-files.txt -exec rm -rf {} +; fi
	rm -rf build-fuzz
