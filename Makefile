# Thin wrapper: every target first makes sure the Debian packages are there, then uses CMake.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all setup configure build run test bench clean

all: build

setup:
	@scripts/setup

configure: setup
	cmake -S . -B $(BUILD)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the game and its data folder: the tests, fuzz targets and benchmarks wait for `make test`.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target brindlewick
	cd $(BUILD) && ./brindlewick

# --timeout bounds any test that names no bound of its own.
test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	@scripts/bench $(BUILD)

clean:
	rm -rf $(BUILD)
