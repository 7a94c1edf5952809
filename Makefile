# Quick start on Debian 12: `make run` plays, `make test` runs every test headless.
# Both install the Debian packages they miss first (with sudo when not root).

BUILD_PACKAGES := cmake ninja-build g++ make qt6-base-dev libgl-dev fonts-liberation2
PACKAGE_PACKAGES := dpkg-dev
TEST_PACKAGES  := xvfb xauth xdotool x11-utils imagemagick libbenchmark-dev \
                  clang-14 libclang-rt-14-dev pkgconf $(PACKAGE_PACKAGES) desktop-file-utils appstream
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test test-sanitize build build-sanitize deps-build deps-test clean package gui-test fuzz bench

define install_missing
	@missing=$$(for p in $(1); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps-build:
	$(call install_missing,$(BUILD_PACKAGES))

deps-test: deps-build
	$(call install_missing,$(TEST_PACKAGES))

build: deps-build
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./build/morvanispiel

test: deps-test build
	ctest --preset default -j $(JOBS)

build-sanitize: deps-test
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)

test-sanitize: build-sanitize
	ctest --preset sanitize -j $(JOBS)

# build/morvanispiel_<version>_<arch>.deb
package: build
	$(call install_missing,$(PACKAGE_PACKAGES))
	cmake --build --preset default --target package

# Every benchmark, each figure beside its baseline from the same run: a tick,
# a symbol, a catch, the timer's cadence beside a bare Qt timer, start-up
# beside a plain window, memory, an endless game, a one-minute game played
# (offscreen); then the play-field figures and start-up again on a real X
# display of the benchmark's own (Xvfb). About four minutes in all;
# MORVANI_BENCH_PLAY_SECONDS=5 MORVANI_BENCH_CADENCE_SECONDS=2 for a quick look.
BENCH_ON_X := BM_(Tick|MakeSymbol|Catch|BareTimerCadence|EndlessGame|StartUp)

bench: deps-test
	cmake --preset default -DMORVANI_BUILD_BENCH=ON
	cmake --build --preset default -j $(JOBS) --target morvani_bench
	./build/bench/morvani_bench
	./build/bench/morvani_bench --xvfb --benchmark_filter='$(BENCH_ON_X)'

# The real program in its own X server, played with real mouse clicks;
# screenshots of every step land in build/gui-*.png.
gui-test: deps-test build
	bash tests/gui/real_window.sh build/morvanispiel build

# The reader of the highscore server's answer under libFuzzer for about 30 s;
# a crash fails the target. New inputs go to build-fuzz/, the seeds stay as they are.
FUZZ_DIR := build-fuzz
FUZZ_FLAGS := -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
              -Wall -Wextra -Wpedantic -Werror -I.

fuzz: deps-test
	mkdir -p $(FUZZ_DIR)/corpus
	clang++-14 $(FUZZ_FLAGS) $$(pkg-config --cflags Qt6Core) \
	  fuzz/HttpAnswerReaderFuzz.cpp net/HttpAnswerReader.cpp \
	  -o $(FUZZ_DIR)/answer_reader_fuzz $$(pkg-config --libs Qt6Core)
	$(FUZZ_DIR)/answer_reader_fuzz -max_total_time=30 -dict=fuzz/answer.dict \
	  -artifact_prefix=$(FUZZ_DIR)/ $(FUZZ_DIR)/corpus fuzz/corpus

clean:
	rm -rf build build-sanitize $(FUZZ_DIR)
