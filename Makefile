# The two commands of the README: `make run` and `make test`.
# Both install what is missing, configure and build first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PRESET ?= default
BUILD_DIR = build
PROGRAM = $(BUILD_DIR)/desktop/zentho-signal-processing

.PHONY: all setup configure build test run bench clean

all: build

setup:
	@bash scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

run: build
	@if [ -x $(PROGRAM) ]; then \
	  $(PROGRAM) $(ARGS); \
	else \
	  echo "Everything that exists so far is built; the window program is not part of the build yet."; \
	fi

bench: build
	@$(BUILD_DIR)/bench/zentho_bench $(BENCH_ARGS)

clean:
	@rm -rf $(BUILD_DIR) build-debug build-asan
