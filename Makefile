# The two commands of the README: `make run` and `make test`. Each installs
# what is missing, configures and builds, then starts the program or runs
# every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test fuzz bench clean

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

# The fuzz targets, each for a bounded time (seconds, per target).
FUZZ_SECONDS ?= 120
fuzz: deps
	@for f in scripts/fuzz-*; do [ -x "$$f" ] && "$$f" $(FUZZ_SECONDS) || exit 1; done

bench: build
	bench/compare

clean:
	rm -rf $(BUILD) build-fuzz
