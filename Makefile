# The two commands of the README: `make run` (build and start the editor) and
# `make test` (build and run every test, each once). Both install missing
# Debian packages. `make sanitize`: the QtTest suites, the fuzz fixtures and the
# hostile inputs under ASan and UBSan in build-asan/ (scripts/sanitize).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps bench fuzz sanitize clean

run: build
	$(BUILD)/pelinor

test: build
	cd $(BUILD) && ctest --output-on-failure -j2

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

deps:
	scripts/install-deps

bench: build
	scripts/run-bench $(BUILD)

fuzz: deps
	scripts/run-fuzz

sanitize:
	JOBS=$(JOBS) scripts/sanitize

clean:
	rm -rf $(BUILD)
