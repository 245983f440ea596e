# SPDX-License-Identifier: GPL-3.0-or-later
# A thin front over CMake and CTest. Every target first makes sure the Debian packages it needs are
# there (scripts/install-deps GROUP...; `make deps` installs every group).
BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
GENERATOR  ?= Ninja
CMAKE_ARGS ?=

.PHONY: all deps configure build run test test-native bench fuzz test-sanitize test-double-hypot format format-check package install clean

all: build

DEPS = bash scripts/install-deps

deps:
	@$(DEPS)

configure:
	@$(DEPS) native
	cmake -S . -B $(BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/ui/velmarin

# Every test of both builds; on a fresh machine everything is installed first, in one go.
test: deps build web
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(WEB_BUILD) --output-on-failure

# The native build's tests alone (the window, the companion, the core): no browser, no npm.
test-native: build
	@$(DEPS) native-test
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The web edition (web/): the core in WebAssembly, the page and the npm package in $(WEB_BUILD).
# Debian's emscripten runs its JavaScript tools with the node on the PATH, which finds emscripten's
# own modules only through NODE_PATH: it is set here, for these commands alone.
WEB_BUILD ?= build-web
WEB_ENV = NODE_PATH=/usr/share/nodejs EMSDK_PYTHON=/usr/bin/python3
.PHONY: web clean-web
web:
	@$(DEPS) web
	$(WEB_ENV) emcmake cmake -S web -B $(WEB_BUILD) -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
		-DVELMARIN_CLI=$(abspath $(BUILD))/cli/velmarin-cli
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)
clean-web:
	rm -rf $(WEB_BUILD)

# BENCH_FLAGS=--record also writes the figures into bench/RESULTS.md (see bench/README.md).
BENCH_FLAGS ?=
bench:
	@$(DEPS) native web web-test bench
	node scripts/bench.mjs $(BENCH_FLAGS)

fuzz:
	@$(DEPS) native fuzz
	bash scripts/fuzz

test-sanitize:
	@$(DEPS) native native-test
	cmake -S . -B build-sanitize -G $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVELMARIN_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=fast_unwind_on_malloc=0:detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp \
	UBSAN_OPTIONS=print_stacktrace=1 \
	ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# The core's tests with the pair number computed in double precision, as on a compiler whose long
# double is a double: the results must stay exact.
test-double-hypot:
	@$(DEPS) native
	cmake -S . -B build-double -G $(GENERATOR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DVELMARIN_DOUBLE_HYPOT=ON
	cmake --build build-double -j $(JOBS) --target core_tests
	ctest --test-dir build-double --output-on-failure -R '^core_tests$$'

# Every C++ file (product, tests, benchmarks, fuzzers, tools), the web edition's JavaScript and the
# benchmarks' scripts follow the repository's .clang-format; CI runs format-check.
FORMAT_FILES = $(shell git ls-files -- '*.cpp' '*.h' '*.mjs' 'web/*.js' 'web/*.ts')

format:
	@$(DEPS) format
	clang-format -i $(FORMAT_FILES)

format-check:
	@$(DEPS) format
	clang-format --dry-run --Werror $(FORMAT_FILES)

package: build
	@$(DEPS) package
	cd $(BUILD) && cpack -G DEB

install: build
	cmake --install $(BUILD)

clean: clean-web
	rm -rf $(BUILD) build-double build-sanitize build-bench build-fuzz build-size
