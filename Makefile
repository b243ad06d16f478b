# Quarrow: one entry point for set-up, build, tests and benchmarks on Debian 12.
# Every target first installs whatever Debian packages are missing.

PACKAGES := g++ cmake ninja-build make git python3 pkg-config \
            googletest libgtest-dev libgmock-dev libbenchmark-dev \
            zlib1g-dev libdeflate-dev clang-format clang-16 libclang-rt-16-dev libssl-dev chromium \
            libsdl2-dev libgl-dev libgl1-mesa-dri libpng-dev libopenal-dev libvorbis-dev xvfb xauth

JOBS      ?= $(shell nproc)
FUZZ_SECS ?= 20

.PHONY: all deps build test check fuzz bench release server run clean screenshots
.PHONY: tsan loadtest

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y --no-install-recommends $$missing; \
	fi

build/asan/build.ninja:
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUARROW_SANITIZE=ON -DQUARROW_WERROR=ON

build: deps build/asan/build.ninja
	cmake --build build/asan -j $(JOBS)

# The source rules the compiler does not check: the core's layer order and
# the layout the formatter gives (Debian 12's clang-format, see .clang-format).
check: deps
	python3 tools/check_layers.py
	python3 tools/check_layers_test.py
	@clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h') || \
	  { echo "run: clang-format -i \$$(git ls-files '*.cpp' '*.h')"; exit 1; }

# The fuzz targets run first, so the test summary is the last thing printed.
test: check build
	$(MAKE) --no-print-directory fuzz
	$(MAKE) --no-print-directory tsan
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build/asan -j $(JOBS) --output-on-failure --timeout 600

# The server's tests once more under ThreadSanitizer, in a tree of their own.
build/tsan/build.ninja:
	cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUARROW_TSAN=ON -DQUARROW_WERROR=ON

tsan: deps build/tsan/build.ninja
	cmake --build build/tsan -j $(JOBS) --target server_tests
	TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir build/tsan -j $(JOBS) --output-on-failure --timeout 900

build/fuzz/build.ninja:
	CXX=clang++-16 cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DQUARROW_FUZZ=ON

# Each fuzz target runs for a bounded time from the committed corpus,
# FUZZ_PARALLEL at once (each may take 2 GiB).
FUZZ_PARALLEL ?= 4
fuzz: deps build/fuzz/build.ninja
	cmake --build build/fuzz -j $(JOBS)
	@for t in build/fuzz/tests/fuzz/fuzz_*; do [ -x "$$t" ] && echo "$$t"; done | \
	  xargs -r -n 1 -P $(FUZZ_PARALLEL) sh tools/fuzz_one.sh $(FUZZ_SECS)

build/release/build.ninja:
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARROW_BENCH=ON -DQUARROW_TESTS=OFF

release: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS)

bench: release
	@set -e; for b in build/release/bench/bench_*; do \
	  [ -x "$$b" ] || continue; echo "== $$(basename $$b)"; $$b; \
	done
	@if [ -x build/release/tools/quarrow-worldgen ]; then \
	  echo "== quarrow-worldgen --radius 10 --threads 14"; build/release/tools/quarrow-worldgen --seed 1 --radius 10 --threads 14; \
	  echo "== quarrow-worldgen --radius 10 --nether"; build/release/tools/quarrow-worldgen --seed 1 --radius 10 --nether; \
	  echo "== quarrow-worldgen --radius 10 --world (a fresh folder)"; rm -rf build/release/bench-world; \
	  build/release/tools/quarrow-worldgen --seed 1 --radius 10 --world build/release/bench-world; fi
	@if [ -x build/release/tools/quarrow-sim ]; then \
	  for m in 100 500 1000; do \
	    echo "== quarrow-sim --mobs $$m"; build/release/tools/quarrow-sim --seed 1 --players 1 --mobs $$m --ticks 1000; \
	  done; \
	  for t in 100 1000; do \
	    echo "== quarrow-sim --tnt $$t"; build/release/tools/quarrow-sim --seed 1 --players 1 --mobs 0 --ticks 200 --tnt $$t; \
	  done; \
	  for p in 1 16; do \
	    echo "== quarrow-sim --players $$p --mobs 1000 --sleep 1"; \
	    build/release/tools/quarrow-sim --seed 1 --players $$p --mobs 1000 --ticks 2000 --sleep 1; \
	  done; fi
	@if [ -x build/release/tools/assets/art/quarrow-artgen ]; then \
	  echo "== quarrow-artgen --bench (drawing and encoding the built-in art)"; \
	  build/release/tools/assets/art/quarrow-artgen --bench; fi
	@echo "== server under load: 1, 10, 50 and 100 walking clients, then a newcomer among 99"
	@sh tools/load/scenarios/run.sh figures
	@echo "== server under load: 100 logins 0.1 s apart, 100 at once, 24 players walking apart into new land"
	@for s in arrivals crowd explore; do sh tools/load/scenarios/run.sh $$s; done
	@echo "== client start to first swap, on Mesa's software renderer under Xvfb"
	@xvfb-run -a build/release/bench/client_start
	@echo "== client frames and texture loading, on Mesa's software renderer under Xvfb"
	@LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/release/bench/client_frame
	@echo "== single-player worlds: the list scan, \"Create\" to in game, on Mesa's software renderer under Xvfb"
	@LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/release/bench/client_worlds
	@echo "== single-player play: the far view loaded and meshed, the client tick, a walk of 2,000 blocks, under Xvfb"
	@LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/release/bench/client_play
	@echo "== joining the server: Enter to the 289th column and the frames meanwhile, 854x480 on llvmpipe under Xvfb"
	@LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/release/bench/client_join
	@echo "== the world's picture: meshing the view, then frames at each view distance, under Xvfb"
	@LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/scene_frames
	@echo "== the entity pass: items, particles, minecarts and boats in view, under Xvfb"
	@LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/entity_frames
	@echo "== connected among 500 server mobs and another player, each moved every tick: the client tick and the frames, 854x480 on llvmpipe under Xvfb"
	@LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a build/release/bench/connected_mobs
	@echo "== a large chest's screen: 90 stacks and the cursor stack, 854x480 on llvmpipe under Xvfb"
	@LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe xvfb-run -a -s "-screen 0 1280x1024x24" build/release/bench/container_frames

# The pictures of the client under docs/ that the README shows, from the
# release client under an X server on Mesa's software renderer, fixed seeds.
screenshots: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target quarrow-screenshots
	LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe ALSOFT_DRIVERS=null SDL_VIDEODRIVER=x11 \
	  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" build/release/tools/quarrow-screenshots docs

# The load and fault scenarios at full length against the release programs
# (a 10-minute run of 100 clients among them, and the tick rate through
# logins in bulk and players walking into new land).
LOAD_SCENARIOS ?= play stall churn abrupt kill9 twoservers malformed arrivals crowd explore
loadtest: release build
	@set -e; for s in $(LOAD_SCENARIOS); do echo "== scenario $$s"; sh tools/load/scenarios/run.sh $$s; done

# A release server on a default world kept beside the build: build/server-world/saves/world.
SERVER_ARGS ?=
server: deps build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target quarrow-server
	mkdir -p build/server-world
	cd build/server-world && ../release/quarrow-server $(SERVER_ARGS)

# The release client, on the display this is run from; its files live in
# $XDG_DATA_HOME/quarrow (by default ~/.local/share/quarrow).
run:
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display to open the window on (DISPLAY is not set); try: xvfb-run -a make run"; exit 1; fi
	@$(MAKE) --no-print-directory deps build/release/build.ninja
	cmake --build build/release -j $(JOBS) --target quarrow
	build/release/quarrow

clean:
	rm -rf build
