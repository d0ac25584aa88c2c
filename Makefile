# Nudgewell: build, test, run.  `make run` and `make test` do all the set-up on a fresh Debian 12 machine.
BUILD   ?= build
NATIVE  := $(BUILD)/native
WIN     := $(BUILD)/win
DIST    := $(BUILD)/dist/Nudgewell
JOBS    ?= $(shell nproc)
CTEST_ARGS ?=

export WINEPREFIX ?= $(abspath $(BUILD))/wineprefix
export WINEDEBUG  ?= -all
export WINEARCH   := win32

.PHONY: all bootstrap configure build native win test test-native test-win test-e2e dist run screenshots bench clean

all: build

bootstrap:
	@BOOTSTRAP_QUIET=1 scripts/bootstrap

$(NATIVE)/CMakeCache.txt: | bootstrap
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Debug >/dev/null

$(WIN)/CMakeCache.txt: | bootstrap
	cmake -S . -B $(WIN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/toolchain-i686-w64-mingw32.cmake) >/dev/null

native: bootstrap $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) -j $(JOBS)

win: bootstrap $(WIN)/CMakeCache.txt
	scripts/with-display cmake --build $(WIN) -j $(JOBS)

build: native win

test-native: native
	cd $(NATIVE) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

test-win: win
	cd $(WIN) && $(CURDIR)/scripts/with-display ctest --output-on-failure -j 4 -LE e2e $(CTEST_ARGS)

# Each scenario brings its own display and prefix, so they run side by side; most of their time
# is spent waiting on the program's clock, so more run at once than there are cores.
E2E_JOBS ?= $(shell echo $$(( $$(nproc) * 2 > 16 ? 16 : $$(nproc) * 2 )))
test-e2e: win
	cd $(WIN) && $(CURDIR)/scripts/with-display ctest --output-on-failure -L e2e -j $(E2E_JOBS) $(CTEST_ARGS)

test: test-native test-win test-e2e

dist: win
	rm -rf $(DIST) && mkdir -p $(DIST)
	cp $(WIN)/dist/* $(DIST)/
	cp $(WIN)/setup/Nudgewell-setup.exe $(BUILD)/dist/
	@ls -l $(DIST) $(BUILD)/dist/Nudgewell-setup.exe

run: dist
	scripts/run-program $(DIST)

screenshots: dist
	scripts/screenshots $(DIST) $(BUILD)/screenshots

NATIVE_RELEASE := $(BUILD)/native-release

$(NATIVE_RELEASE)/CMakeCache.txt: | bootstrap
	cmake -S . -B $(NATIVE_RELEASE) -DCMAKE_BUILD_TYPE=Release -DNUDGEWELL_SANITIZE=OFF >/dev/null

bench: build $(NATIVE_RELEASE)/CMakeCache.txt
	cmake --build $(NATIVE_RELEASE) -j $(JOBS) --target bench_tick bench_import
	BUILD=$(BUILD) scripts/bench

clean:
	rm -rf $(NATIVE) $(WIN) $(BUILD)/dist $(BUILD)/screenshots
