# Thin wrapper over CMake presets. `make run` plays, `make test` builds and runs the tests.
PRESET ?= release
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: deps configure build run test bench asan tsan fuzz soak web web-serve web-test clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/tarnvale play; \
	else \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset), so no window opens. Instead, a bot plays"; \
	  echo "the first three levels headless from a fresh start (tarnvale sim --levels 3 --memory) and"; \
	  echo "prints one line per level: how it ended, the runners left, the coins won. Nothing is saved."; \
	  echo "To play yourself, run make run on a desktop (or $(BUILD)/tarnvale play)."; \
	  $(BUILD)/tarnvale sim --levels 3 --bot steady --seed 1 --memory; \
	fi

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

bench: PRESET := release
bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

# The sanitizer run (ASan + UBSan + LeakSanitizer, the window code included, its tests under Xvfb)
# leaves out the tests that check content the release run already covers and that take many minutes
# under ASan: every authored level or hazard played (SimLevels, AuthoredHazard), every example
# played again in a window (PlayScriptExamples; the window's other tests and the headless examples
# run), and the picture checks (Picture, BoosterPicture); it builds at -O0 (the build is most of its
# time) and leaves out desktop_demo, which no test runs. Leaks inside third-party libraries that the
# game cannot free are listed, with their reasons, in scripts/lsan.supp. The sanitizer's own record of each
# thread's dynamic TLS is switched off (intercept_tls_get_addr=0 in the preset): it guesses a
# block's size from the 16 bytes before it when the block starts 16 bytes into a page, and a
# small dynamic TLS block of Mesa's driver that malloc happens to place there sends the leak
# checker scanning from a garbage address ("Tracer caught signal 11" at exit, in 12 of 250 runs
# of a two-window test under load; 0 in 200 with it off). Static TLS is still scanned, and the dynamic blocks are heap
# chunks reached through the thread's DTV: the whole suite reports no leak it did not report before.
asan:
	@$(MAKE) test PRESET=asan

# ThreadSanitizer over the tests that run the remote configuration's worker threads. The two
# dead-server tests count the process's threads, which the sanitizer's own thread upsets; the other
# presets run them.
tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan -j $(JOBS)

# The long reliability runs: 1000 rounds of kill -9 over bots playing (10 lanes), the corpus of
# damaged stores ten times over with fresh garbage, then 10 000 bot levels with ads, rewards and the
# shop in play, twice (8 lanes, JOBS at once). Each prints its figures.
soak: build
	@TARNVALE_BIN=$(BUILD)/tarnvale bash scripts/kill9_soak.sh 1000 10
	@ROUNDS=10 JOBS=$(JOBS) TARNVALE_BIN=$(BUILD)/tarnvale bash scripts/damaged_stores.sh
	@TARNVALE_BIN=$(BUILD)/tarnvale bash scripts/sim_soak.sh 10000 8 $(JOBS)

# The loaders' libFuzzer targets (clang, preset fuzz) for a fixed number of inputs each;
# FUZZ_RUNS=200000 for a longer run. CI builds them at -O0 (FUZZ_PRESET=fuzz-quick): for a few
# thousand inputs the build is most of the time.
FUZZ_RUNS ?= 3000
FUZZ_PRESET ?= fuzz
fuzz: deps
	@JOBS=$(JOBS) FUZZ_PRESET=$(FUZZ_PRESET) bash scripts/fuzz.sh $(FUZZ_RUNS)

# The browser build (emscripten, WebGL2) in build/web/: make web builds it, make web-serve serves it
# on 127.0.0.1:8080 (HOST=0.0.0.0 for a phone on the same network, PORT=...), make web-test plays
# it in headless Chromium. See docs/WEB.md.
web:
	@JOBS=$(JOBS) bash scripts/web.sh build

web-serve:
	@JOBS=$(JOBS) bash scripts/web.sh serve

web-test:
	@JOBS=$(JOBS) bash scripts/web.sh test

clean:
	@rm -rf build
