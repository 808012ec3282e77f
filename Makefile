# Thin front over CMake. `make run` builds and starts the program; `make test`
# builds and runs every test under a private Xvfb, then again in a second tree
# built with ASan and UBSan; `make bench` the benchmarks; `make soak` a 10-minute
# run of the program watching its memory and frames.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test build sanitize-build deps deps-test bench soak clean

# `make run` needs only the program's own libraries, so it leaves the tests and
# benchmarks out of the build; `make test` and `make bench` put them back.
WITH_TESTS ?= OFF

run: deps build
	./$(BUILD)/colorpicker

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCOLORPICKER_TESTS=$(WITH_TESTS) -DCOLORPICKER_BENCH=$(WITH_TESTS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps:
	./scripts/deps.sh run

deps-test:
	./scripts/deps.sh test

test bench soak: WITH_TESTS = ON

# The sanitizer tree: any ASan or UBSan report, or a leak at exit outside what
# tests/reliability/lsan.supp names, fails the test it happens in.
SANITIZE_BUILD ?= build-asan
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/reliability/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test: deps-test build sanitize-build
	./scripts/with-xvfb.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(SANITIZE_ENV) ./scripts/with-xvfb.sh ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

sanitize-build:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCOLORPICKER_SANITIZE=ON -DCOLORPICKER_BENCH=OFF >/dev/null
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)

# ctest runs a 60-second version of the same test.
soak: deps-test build
	SOAK_SECONDS=600 ctest --test-dir $(BUILD) -R '^reliability_soak$$' --verbose

bench: deps-test build
	./scripts/with-xvfb.sh ./bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD)
