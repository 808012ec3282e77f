# Thin front over CMake. `make run` builds and starts the program; `make test`
# builds and runs every test under a private Xvfb; `make bench` the benchmarks.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: run test build deps deps-test bench soak clean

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

test bench: WITH_TESTS = ON

test: deps-test build
	./scripts/with-xvfb.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: deps-test build
	./scripts/with-xvfb.sh ./bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
