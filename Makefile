# Thin wrapper over CMake presets. `make run` plays, `make test` builds and runs the tests.
PRESET ?= release
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: deps configure build run test bench asan clean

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
	  echo "no display: running the headless demo (tarnvale sim)"; \
	  $(BUILD)/tarnvale sim --levels 3 --bot steady --seed 1 --data-dir $(BUILD)/demo-data; \
	fi

test: build
	@ctest --preset $(PRESET) -j $(JOBS)

bench: PRESET := release
bench: build
	@for b in $(BUILD)/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

asan:
	@$(MAKE) test PRESET=asan

clean:
	@rm -rf build
