# Thin wrapper around CMake; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# The optimised build, which the benchmarks measure.
RELEASE_BUILD ?= build-release
# Where `make install` puts things: given each time, never kept from an
# earlier install.
PREFIX ?= /usr/local

# Only what a user needs to see: no directory changes, no echoed commands,
# no configure chatter (its status lines go to standard output, its
# warnings and errors to standard error); compiler messages and failures
# still show.
MAKEFLAGS += --no-print-directory
CMAKE_CONFIGURE = cmake -S . -B "$(BUILD)" --log-level=WARNING \
  -DCMAKE_TARGET_MESSAGES=OFF -DVEMRA_WERROR=ON $(CMAKE_FLAGS) >/dev/null

# The three programs and what they read at run time.
PROGRAMS = vemra qor scrtool vemra_data

.PHONY: all configure build test check run bench readme-figures release install uninstall docs \
  clean sanitize-test fuzz pictures

all: build

# Configured again when this file changes, so that a tree made before keeps
# what it sets (-Werror).
$(BUILD)/CMakeCache.txt: Makefile
	@$(CMAKE_CONFIGURE)

# A tree whose CMake files changed is brought up to date here, quietly,
# rather than by the build, which would print the status lines.
configure: $(BUILD)/CMakeCache.txt
	@if [ -f "$(BUILD)/CMakeFiles/Makefile.cmake" ]; then cd "$(BUILD)" && \
	  cmake -S "$(CURDIR)" -B . --check-build-system CMakeFiles/Makefile.cmake 0 >/dev/null; fi

build: configure
	@cmake --build "$(BUILD)" -j $(JOBS)

test: build
	@cd "$(BUILD)" && ctest --output-on-failure -j $(JOBS)

check: test

run: configure
	@cmake --build "$(BUILD)" -j $(JOBS) --target $(PROGRAMS)
	@"$(BUILD)/bin/vemra"

# Release build (-O3, no debug information), as packages are built.
release:
	@$(MAKE) build BUILD=$(RELEASE_BUILD) CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)"

# The benchmarks, their output kept in $(RELEASE_BUILD)/bench.md, from
# which `make readme-figures` puts the tables into README.md.
BENCH_PROGRAMS = terminal_bench mouse_bench painter_bench painter2_bench painter_mouse_bench textart_bench scrtool_bench \
  scrtool_diff_bench pixels_bench
bench: release
	@bash -o pipefail -c 'for p in $(BENCH_PROGRAMS); do \
	    [ -x "$(RELEASE_BUILD)/bin/$$p" ] || continue; \
	    "$(RELEASE_BUILD)/bin/$$p" || { echo "$$p failed" >&2; exit 1; }; echo; \
	  done | tee "$(RELEASE_BUILD)/bench.md"'

readme-figures: bench
	@bash bench/readme_figures.sh update README.md "$(RELEASE_BUILD)/bench.md"

# PREFIX is also what the library falls back to for its data, so the tree is
# configured for it; DESTDIR stages.
install:
	@$(CMAKE_CONFIGURE) -DCMAKE_INSTALL_PREFIX="$(PREFIX)"
	@cmake --build "$(BUILD)" -j $(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install "$(BUILD)"

# Removes what the last `make install` of this tree put, DESTDIR included.
uninstall:
	@test -f "$(BUILD)/install_manifest.txt" || { echo "make uninstall: nothing installed from $(BUILD)" >&2; exit 1; }
	@cmake -DVEMRA_MANIFEST="$(BUILD)/install_manifest.txt" -P cmake/uninstall.cmake

# The README's pictures (docs/pictures): the running programs stopped at the
# moments of their scenes (tools/snapshot); `make test` checks that the
# committed ones are current.
pictures: build
	@cmake --build "$(BUILD)" --target pictures

# The library's reference from its installed headers (Doxygen): build/docs/html.
docs: configure
	@cmake --build $(BUILD) --target docs

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DVEMRA_SANITIZE=ON -DVEMRA_BENCH=OFF"

# Each fuzz target for FUZZ_SECONDS (about a minute) under libFuzzer with
# AddressSanitizer and UndefinedBehaviorSanitizer; fails on any finding.
FUZZ_SECONDS ?= 60
fuzz:
	@command -v clang++ >/dev/null || { echo "make fuzz needs clang (apt-get install clang)" >&2; exit 1; }
	@test -f build-fuzz/CMakeCache.txt || cmake -S . -B build-fuzz --log-level=WARNING \
	  -DCMAKE_CXX_COMPILER=clang++ -DVEMRA_WERROR=ON \
	  -DVEMRA_FUZZ=ON -DVEMRA_SANITIZE=ON -DVEMRA_TESTS=OFF -DVEMRA_BENCH=OFF >/dev/null
	@FUZZ_SECONDS=$(FUZZ_SECONDS) cmake --build build-fuzz --target fuzz -j $(JOBS)

clean:
	@rm -rf build build-asan $(RELEASE_BUILD) build-fuzz
