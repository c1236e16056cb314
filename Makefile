# The two commands of the README: `make run` and `make test`. Both install what
# is missing first (scripts/install-deps).
BUILD ?= build
ARGS ?=
PREFIX ?= /usr/local
JOBS := $(shell nproc)

.PHONY: all deps build run test bench fuzz install clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target tarnwicket

run: build
	./$(BUILD)/tarnwicket $(ARGS)

test: deps
	@scripts/run-tests

bench: deps
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j$(JOBS) --target tw_bench
	./build-bench/tw_bench

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
