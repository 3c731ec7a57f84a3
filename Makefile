# Two entry points for people: `make run` and `make test`.
.PHONY: all bootstrap build run run-watch test test-sanitize fuzz bench clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake --preset default >/dev/null
	@cmake --build --preset default

run: build
	@scripts/run

run-watch: build
	@scripts/run --with-watch

test: build
	@QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ctest --preset default

# Every suite again under AddressSanitizer (leaks too) and UndefinedBehaviorSanitizer.
test-sanitize: bootstrap
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	@ctest --preset sanitize

# The libFuzzer targets (clang), each run for FUZZ_SECONDS over its corpus.
fuzz: bootstrap
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz
	@scripts/fuzz

bench: bootstrap
	@cmake --preset release >/dev/null
	@cmake --build --preset release
	@python3 scripts/bench.py

clean:
	rm -rf build build-release build-sanitize build-fuzz out
