# Thin wrapper around CMake; see README.md.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all configure build test run bench install clean sanitize-test pictures

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	$(abspath $(BUILD))/bin/vemra

bench: build
	cmake --build $(BUILD) --target bench -j $(JOBS)

# PREFIX is also what the library falls back to for its data; DESTDIR stages.
install: configure
	$(if $(PREFIX),cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX))
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD)

# The README's pictures (docs/pictures), made by scrtool export from the
# shipped screen files; `make test` checks that the committed ones are current.
pictures: build
	cmake --build $(BUILD) --target pictures

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize-test:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DVEMRA_SANITIZE=ON -DVEMRA_BENCH=OFF"

clean:
	rm -rf build build-asan
