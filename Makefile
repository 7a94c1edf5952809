# Quick start on Debian 12: `make run` plays, `make test` runs every test headless,
# `make serve` runs the highscore server the game sends its scores to.
# All install the Debian packages they miss first (with sudo when not root).

BUILD_PACKAGES := cmake ninja-build g++ make qt6-base-dev libgl-dev libfontconfig-dev fonts-liberation2 \
                  qt6-translations-l10n qt6-l10n-tools qt6-tools-dev \
                  pkgconf libmicrohttpd-dev libpq-dev libqt6sql6-sqlite tzdata
PACKAGE_PACKAGES := dpkg-dev
# Formatting and Qt-specific checks in CI.
CHECK_PACKAGES := clang-format clazy
TEST_PACKAGES  := xvfb xauth xdotool x11-utils imagemagick openbox libbenchmark-dev \
                  clang-14 libclang-rt-14-dev $(PACKAGE_PACKAGES) desktop-file-utils appstream \
                  postgresql libqt6sql6-psql nginx chromium systemd at-spi2-core dbus-daemon \
                  python3-pyatspi iproute2 $(CHECK_PACKAGES)
# The Windows build: MinGW-w64, the tools to unpack Debian's Qt source, NSIS,
# Qt's own German that the .exe carries, Debian's Linguist tools that build
# the game's English into it; its tests run under Wine on Xvfb.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix dpkg-dev nsis cmake ninja-build qt6-base-dev-tools \
                    qt6-base-dev qt6-translations-l10n qt6-l10n-tools qt6-tools-dev
WINDOWS_TEST_PACKAGES := wine wine64 xvfb xauth xdotool x11-utils imagemagick iproute2 locales
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run serve test test-sanitize build build-sanitize deps-build deps-test clean package gui-test fuzz bench \
        format-check clazy layer-check windows test-windows deps-windows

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

# Qt for Windows (static, from Debian's qt6-base source; built once, about
# 48 CPU-minutes), then the game cross-built with the windows preset:
# build-windows/morvanispiel.exe (one file), Morvanispiel-<version>-Setup.exe
# (NSIS) and Morvanispiel-<version>-windows-x64.zip.
QT_WINDOWS := $(HOME)/.cache/morvanispiel/qt-6.4.2-mingw-static

deps-windows:
	$(call install_missing,$(WINDOWS_PACKAGES))

windows: deps-windows
	JOBS=$(JOBS) tools/windows/build-qt.sh $(QT_WINDOWS)
	cmake --preset windows -DMORVANI_QT_WINDOWS=$(QT_WINDOWS) \
	  -DMORVANI_HIGHSCORE_SERVER=$(CURDIR)/build/morvani-highscore
	cmake --build --preset windows -j $(JOBS)
	cmake --build --preset windows --target windows_packages

# Every Qt Test suite, the real program played, the installer installed and
# removed: all with Qt's Windows platform plugin under Wine on a private Xvfb,
# in a fresh WINEPREFIX; the real-window test submits to the Linux build's
# highscore server. WINDOWS_TESTS passes ctest more options, e.g.
# WINDOWS_TESTS='-R test_windows_real_window' for that one alone.
WINDOWS_TESTS :=
test-windows: windows build
	$(call install_missing,$(WINDOWS_TEST_PACKAGES))
	bash tests/windows/wine-session.sh ctest --preset windows $(WINDOWS_TESTS)

# The highscore server where the game sends its scores by default
# (http://localhost:8080), its list in the user's data folder; Ctrl+C stops it.
serve: build
	./build/morvani-highscore --listen 127.0.0.1:8080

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
# display of the benchmark's own (Xvfb); the game's part takes about three
# minutes. Then the highscore server's submissions and list page with a
# million entries, on SQLite and PostgreSQL, beside a bare libmicrohttpd server.
# About six minutes in all;
# MORVANI_BENCH_PLAY_SECONDS=5 MORVANI_BENCH_CADENCE_SECONDS=2 for a quick look.
BENCH_ON_X := BM_(Tick|FloorRects|MakeSymbol|Catch|StartUp)

bench: deps-test
	cmake --preset default -DMORVANI_BUILD_BENCH=ON
	cmake --build --preset default -j $(JOBS) --target morvani_bench morvani_server_bench
	./build/bench/morvani_bench
	./build/bench/morvani_bench --xvfb --benchmark_filter='$(BENCH_ON_X)'
	./build/server/bench/morvani_server_bench

# The real program in its own X server, played with real mouse clicks;
# screenshots of every step land in build/gui-*.png.
gui-test: deps-test build
	bash tests/gui/real_window.sh build/morvanispiel build

# The reader of the highscore server's answer under libFuzzer for about 30 s
# (the fuzz preset: clang-14, ASan + UBSan); a crash fails the target. New
# inputs go to build-fuzz/corpus, the seeds stay as they are.
FUZZ_DIR := build-fuzz

fuzz: deps-test
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	mkdir -p $(FUZZ_DIR)/corpus
	$(FUZZ_DIR)/fuzz/answer_reader_fuzz -max_total_time=30 -dict=fuzz/answer.dict \
	  -artifact_prefix=$(FUZZ_DIR)/ $(FUZZ_DIR)/corpus fuzz/corpus
	mkdir -p $(FUZZ_DIR)/record-corpus
	$(FUZZ_DIR)/fuzz/game_record_fuzz -max_total_time=20 \
	  -artifact_prefix=$(FUZZ_DIR)/record- $(FUZZ_DIR)/record-corpus fuzz/record-corpus

# Every C++ source of ours formatted as .clang-format says; nothing is changed.
CXX_SOURCES = $(shell find . \( -path './build*' -o -path ./.git \) -prune -o \
                \( -name '*.cpp' -o -name '*.h' \) -print | sort)

format-check: deps-test
	clang-format --dry-run -Werror $(CXX_SOURCES)

# Dependencies point one way: app -> windows -> {game, net, assets}, common
# at the bottom; the server beside them on game/ (to play records again) and
# common/. Each layer's library
# sees only the folders of the layers it links, so an include that points up
# or across does not compile; the layer tests try one for every pair and expect the
# compiler not to find it. An include that climbs out of its folder ("../")
# would slip past the include paths, so there must be none.
layer-check: build
	@! grep -rn '#include "\.\./' --include='*.h' --include='*.cpp' \
	  app assets bench common doubles fuzz game net server testkit tests tools windows
	ctest --preset default -L layers -j $(JOBS)

# The game's and the server's libraries and programs through clazy (level 1), its
# warnings as errors.
clazy: deps-test
	cmake --preset clazy
	cmake --build --preset clazy -j $(JOBS)

clean:
	rm -rf build build-sanitize build-clazy build-windows $(FUZZ_DIR)
