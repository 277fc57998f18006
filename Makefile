# The two commands of the README: `make run` and `make test`.
# Both install what is missing, configure and build first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PRESET ?= default
BUILD_DIR = build
PROGRAM = $(BUILD_DIR)/desktop/zentho-signal-processing

.PHONY: all setup configure build test run bench asan clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

# Until the window is built, the program's self-test runs in its place.
run: build
	@if [ ! -x $(PROGRAM) ]; then \
	  echo "Everything that exists so far is built; the window program is not part of the build yet."; \
	elif [ -f desktop/src/app/window_placeholder.cpp ]; then \
	  echo "The window is not built yet; running the self-test instead."; \
	  $(PROGRAM) --selftest; \
	else \
	  $(PROGRAM) $(ARGS); \
	fi

bench: build
	@cmake --build --preset $(PRESET) -j $(JOBS) --target zentho_bench
	@$(BUILD_DIR)/bench/zentho_bench $(BENCH_ARGS)

# Every test again under AddressSanitizer and UndefinedBehaviorSanitizer
# (a Debug build of its own in build-asan).
asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

clean:
	@rm -rf $(BUILD_DIR) build-debug build-asan
