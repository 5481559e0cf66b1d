# The two commands of the README: `make run` and `make test`. Each installs
# what is missing, configures and builds, then starts the program or runs
# every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test install package fuzz bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/tarvel

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# Installs into CMAKE_INSTALL_PREFIX (/usr/local unless configured otherwise),
# or into PREFIX when given; DESTDIR is put in front of every path, as
# packagers use it:  make install PREFIX=/usr DESTDIR=/tmp/root
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)$(if $(PREFIX), --prefix "$(PREFIX)")

# The Debian package, $(BUILD)/tarvel_<version>_<arch>.deb; install it with
#   sudo apt install ./$(BUILD)/tarvel_1.00_amd64.deb
package: build
	cd $(BUILD) && cpack -G DEB

# Every fuzz target, each for a bounded time (seconds, per target).
FUZZ_SECONDS ?= 120
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_BUILD_JOBS=$(JOBS) scripts/fuzz

bench: build
	bench/compare

clean:
	rm -rf $(BUILD) build-fuzz
