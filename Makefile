# Two entry points for people: `make run` and `make test`.
.PHONY: all bootstrap build apps run run-watch test test-sanitize test-sanitize-core test-sanitize-host fuzz bench clean

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	@cmake --preset default >/dev/null
	@cmake --build --preset default

# Only the two programs that run: the test suites wait for `make test`.
apps: bootstrap
	@cmake --preset default >/dev/null
	@cmake --build --preset default --target zenvoro zenvoro-watch

run: apps
	@scripts/run

run-watch: apps
	@scripts/run --with-watch

# The host runs mostly wait for the app they started (the suites' times add
# up to about four times their CPU time): two suites per core, eight at
# least, keep the cores busy. One per core left them idle: 117 s on 8 cores
# against 65 now, 222 s on 2 against 122. Three per core was a little faster
# on 8 cores (59 s) but stretched the slowest host case past 30 s.
TEST_JOBS = $(shell n=$$(nproc 2>/dev/null || echo 4); echo $$(( 2 * n > 8 ? 2 * n : 8 )))
test: build
	@QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ctest --preset default -j $(TEST_JOBS)

# Every suite again under AddressSanitizer (leaks too) and UndefinedBehaviorSanitizer.
test-sanitize: bootstrap
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize
	@ctest --preset sanitize

# The foundation's suites and the replays of the session-frame and codec
# corpora under the same sanitizers: small enough for every CI run.
SANITIZE_CORE_TARGETS = test_runtime_channel_arguments test_runtime_clock test_runtime_codec test_runtime_numbers \
	test_runtime_task test_runtime_watch_session replay_codec replay_session_frames
test-sanitize-core: bootstrap
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize --target $(SANITIZE_CORE_TARGETS)
	@ctest --preset sanitize -R '^(runtime\.|fuzz\.(codec|session_frames)$$)'

# The sanitized host once end to end: it starts, reaches the main screen,
# opens the compass page and exits; any sanitizer report, a leak included,
# fails it. Builds the host alone, not the suites.
test-sanitize-host: bootstrap
	@cmake --preset sanitize >/dev/null
	@cmake --build --preset sanitize --target zenvoro
	@ctest --preset sanitize -R '^host\.sanitized_end_to_end$$'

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
