# The two commands of the README: `make run` and `make test`. Both install what
# is missing first (scripts/install-deps): `make run` only what building and
# running need, the others also what the tests and tools need. `make package` builds the Debian
# package build/tarnwicket_<version>_<arch>.deb.
BUILD ?= build
ARGS ?=
PREFIX ?= /usr/local
JOBS := $(shell nproc)

.PHONY: all deps run-deps build run test bench fuzz install package clean

all: build

deps:
	@scripts/install-deps

run-deps:
	@scripts/install-deps run

build: run-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
	  -DTW_BUILD_TESTS=OFF -DTW_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target tarnwicket

run: build
	./$(BUILD)/tarnwicket $(ARGS)

test: deps
	@scripts/run-tests

bench: deps
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-bench -j$(JOBS) --target tw_bench
	./build-bench/tw_bench

# Each fuzz target runs FUZZ_SECONDS, starting from the committed seeds
# (fuzz/corpus/<name>, read only) and the inputs earlier runs kept
# (fuzz/corpus-run/<name>). A failing input is saved in build-fuzz/.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := hex_codec search
fuzz: deps
	@cmake -S fuzz -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build build-fuzz -j$(JOBS)
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p fuzz/corpus-run/$$t || exit 1; \
	  echo "fuzzing $$t for $(FUZZ_SECONDS) s"; \
	  ./build-fuzz/$${t}_fuzzer -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build-fuzz/$$t- fuzz/corpus-run/$$t fuzz/corpus/$$t || exit 1; \
	done

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# CPack builds everything first, then stages an install under /usr and packs it.
package: deps build
	@cmake --build $(BUILD) -j$(JOBS) --target package

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
