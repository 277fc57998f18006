# The two commands of the README: `make run` and `make test`.
# Both install what is missing, configure and build first; `make test`
# also builds the fuzz targets with clang and the Release build.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PRESET ?= default
BUILD_DIR = build
PROGRAM = $(BUILD_DIR)/desktop/zentho-signal-processing

.PHONY: all setup configure build test run bench asan fuzz fuzz-build tsan release clean

all: build

setup:
	@bash scripts/setup

# Configures preset $(1) in folder $(2). The presets use Ninja; a folder
# that an older checkout configured with Makefiles is configured afresh.
define configure_preset
	@if [ -f $(2)/CMakeCache.txt ] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' $(2)/CMakeCache.txt; then \
	  cmake --preset $(1) --fresh >/dev/null; \
	else \
	  cmake --preset $(1) >/dev/null; \
	fi
endef

configure: setup
	$(call configure_preset,$(PRESET),$(BUILD_DIR))

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# The fuzz targets are built with clang 14 (preset `fuzz`, in build-fuzz)
# before the tests run, so that code g++ accepts and clang does not is
# found by every test run, CI's included. So is the Release build (preset
# `release`, -O3, in build-release), the whole tree, benchmarks included, whose tests run after
# the default build's, all but the desktop's and the window tests (most of
# the test time): -O3 brings out warnings (-Werror) and faults that the
# default build's -O2 does not.
test: build fuzz-build release
	@ctest --preset $(PRESET) -j $(JOBS)
	@ctest --preset release -j $(JOBS)

# Opens the program's window; ARGS passes options, e.g.
# ARGS="--open signal_processing/alias_frequency".
run: build
	@$(PROGRAM) $(ARGS)

bench: build
	@cmake --build --preset $(PRESET) -j $(JOBS) --target zentho_bench
	@$(BUILD_DIR)/bench/zentho_bench $(BENCH_ARGS)

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer
# (a Debug build of its own in build-asan).
asan: setup
	$(call configure_preset,asan,build-asan)
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each (default 600), at most FUZZ_JOBS
# (default 3) at a time; FUZZ_TARGETS names a subset. Corpora and findings
# stay in build-fuzz/.
fuzz: fuzz-build
	@bash fuzz/run

# The Release build (-O3) a package would ship, every target of the tree
# (the benchmarks too), without running its tests.
release: setup
	$(call configure_preset,release,build-release)
	@cmake --build --preset release -j $(JOBS)

# The fuzzing build (clang 14 under ASan and UBSan) without running it.
fuzz-build: setup
	$(call configure_preset,fuzz,build-fuzz)
	@cmake --build --preset fuzz -j $(JOBS)

# The desktop's tests, its window tests and its self-test under
# ThreadSanitizer.
tsan: setup
	$(call configure_preset,tsan,build-tsan)
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)
	@if [ -x build-tsan/desktop/zentho-signal-processing ]; then \
	  TSAN_OPTIONS="halt_on_error=1 suppressions=$(CURDIR)/fuzz/tsan.supp" G_SLICE=always-malloc \
	    build-tsan/desktop/zentho-signal-processing --selftest; \
	fi

clean:
	@rm -rf $(BUILD_DIR) build-release build-debug build-asan build-fuzz build-tsan
