# The sysop's and developer's front door. `make` builds build/racelot, `make test` runs the whole
# suite under AddressSanitizer and UndefinedBehaviorSanitizer, `make play` starts a local game.
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo

.PHONY: all setup build test play bench format check-format tidy clean

all: build

setup:
	@sh tools/setup.sh

build: setup
	cmake -S . -B build -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DRACELOT_TESTS=OFF > /dev/null
	cmake --build build -j $(JOBS)

test: setup
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DRACELOT_SANITIZE=ON > /dev/null
	cmake --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

play: build
	@sh tools/play.sh build

# The benchmarks and the fuzzers need packages of their own, which their set-up installs.
bench:
	@sh tools/setup.sh bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DRACELOT_TESTS=OFF -DRACELOT_BENCH=ON > /dev/null
	cmake --build build-bench -j $(JOBS)
	@sh bench/run.sh build-bench

format:
	@sh tools/setup.sh style
	find platform door league game app tools bench fuzz tests \( -name '*.cpp' -o -name '*.h' \) -print | xargs clang-format -i

# The style checks that CI runs: every C++ file as clang-format writes it, and clang-tidy's checks
# (.clang-tidy) over every file of the test build's compile commands. The GCC-only warning flags
# of those commands mean nothing to clang and are passed over.
check-format:
	@sh tools/setup.sh style
	find platform door league game app tools bench fuzz tests \( -name '*.cpp' -o -name '*.h' \) -print | xargs clang-format --dry-run -Werror

tidy: setup
	@sh tools/setup.sh style
	cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DRACELOT_SANITIZE=ON > /dev/null
	run-clang-tidy-19 -p build-test -j $(JOBS) -quiet -extra-arg=-Wno-unknown-warning-option \
	  '$(CURDIR)/(app|bench|door|fuzz|game|league|platform|tests|tools)/' \
	  > build-test/clang-tidy.log 2>&1 \
	  || { grep -E -A3 'error:|warning:' build-test/clang-tidy.log; exit 1; }

clean:
	rm -rf build build-test build-bench build-fuzz

# Installation: `make install PREFIX=/usr/local` (DESTDIR is honoured) puts racelot, its tools, the
# delivered stable, the sample configuration, the manual page and the sysop's guide below PREFIX;
# `make uninstall PREFIX=...` removes them again.
PREFIX ?= /usr/local

.PHONY: install uninstall

install: build
	cmake --install build --prefix "$(PREFIX)"

uninstall:
	cmake -DPREFIX="$(PREFIX)" -P cmake/uninstall.cmake

# The libFuzzer targets (clang++-14), each run for FUZZ_SECONDS; findings go to build-fuzz/findings/.
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz:
	@sh tools/setup.sh fuzz
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DRACELOT_FUZZ=ON -DRACELOT_TESTS=OFF > /dev/null
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@sh fuzz/run.sh build-fuzz $(FUZZ_SECONDS)
