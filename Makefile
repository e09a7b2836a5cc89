# The two commands of the README: `make run` starts the program, `make test` runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ASAN_BUILD ?= build-asan
CLANG_BUILD ?= build-clang
RELEASE_BUILD ?= build-release
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build run test build-clang test-clang test-release test-asan bench fuzz package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/sonalyx --load $(BUILD)/demo/two-tones.wav

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole tree again with clang (the fuzzer's compiler), every warning an error.
build-clang: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(CLANG_BUILD) -DSONALYX_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(CLANG_BUILD) -j $(JOBS)

test-clang: build-clang
	@cd $(CLANG_BUILD) && ctest --output-on-failure -j $(JOBS)

# The optimised build (-O3) with every warning an error: GCC warns more when it inlines more.
test-release: deps
	@cmake -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DSONALYX_WERROR=ON -DSONALYX_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(RELEASE_BUILD) -j $(JOBS)
	@cd $(RELEASE_BUILD) && ctest --output-on-failure -j $(JOBS)

# Load, paint and analysis timings; ends with a table of medians and ratios.
bench: build
	@test -x $(BUILD)/bench/sonalyx_bench || { echo "no benchmark: Google Benchmark (libbenchmark-dev) was not found"; exit 1; }
	@$(BUILD)/bench/sonalyx_bench $(BENCH_ARGS)

# The whole suite again under AddressSanitizer (leaks included) and UBSan, halting on the
# first report. Allocations over 4 GiB come back as null (ASan would otherwise poison 2 GiB
# of shadow for one 16 GiB buffer), so the reader refuses a file that states 2^31 frames.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DSONALYX_SANITIZE=ON -DSONALYX_BUILD_BENCH=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:allocator_may_return_null=1:max_allocation_size_mb=4096 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The reader's libFuzzer harness, built with clang, for FUZZ_SECONDS seconds.
fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) fuzz/run

package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-asan $(CLANG_BUILD) build-fuzz
