# Thin wrapper around CMake; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The optimised build, which the benchmarks measure.
RELEASE_BUILD ?= build-release

# Only what a user needs to see: no directory changes, no echoed commands,
# no configure chatter; compiler messages and failures still show.
MAKEFLAGS += --no-print-directory
CMAKE_CONFIGURE = cmake -S . -B $(BUILD) --log-level=WARNING -DCMAKE_TARGET_MESSAGES=OFF $(CMAKE_FLAGS)

.PHONY: all configure build test run bench release install clean sanitize-test fuzz pictures

all: build

$(BUILD)/CMakeCache.txt:
	@$(CMAKE_CONFIGURE)

configure: $(BUILD)/CMakeCache.txt

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@$(abspath $(BUILD))/bin/vemra

# Release build (-O3, no debug information), as packages are built.
release:
	@$(MAKE) build BUILD=$(RELEASE_BUILD) CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)"

bench: release
	@cmake --build $(RELEASE_BUILD) --target bench -j $(JOBS)

# PREFIX is also what the library falls back to for its data; DESTDIR stages.
install: configure
	@$(if $(PREFIX),$(CMAKE_CONFIGURE) -DCMAKE_INSTALL_PREFIX=$(PREFIX))
	@cmake --build $(BUILD) -j $(JOBS)
	@cmake --install $(BUILD)

# The README's pictures (docs/pictures): the running programs stopped at the
# moments of their scenes (tools/snapshot); `make test` checks that the
# committed ones are current.
pictures: build
	@cmake --build $(BUILD) --target pictures

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DVEMRA_SANITIZE=ON -DVEMRA_BENCH=OFF"

# Each fuzz target for FUZZ_SECONDS (about a minute) under libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer; fails on any finding.
FUZZ_SECONDS ?= 60
fuzz:
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang (apt-get install clang)" >&2; exit 1; }
	@test -f build-fuzz/CMakeCache.txt || cmake -S . -B build-fuzz --log-level=WARNING -DCMAKE_CXX_COMPILER=clang++ \
	  -DVEMRA_FUZZ=ON -DVEMRA_SANITIZE=ON -DVEMRA_TESTS=OFF -DVEMRA_BENCH=OFF
	@FUZZ_SECONDS=$(FUZZ_SECONDS) cmake --build build-fuzz --target fuzz -j $(JOBS)

clean:
	@rm -rf build build-asan $(RELEASE_BUILD) build-fuzz
