# Front door for the usual tasks; everything real lives in CMake.
JOBS ?= $(shell nproc)
BUILD ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
CMAKE_FLAGS ?=
# Warnings are errors in every build made here; a plain CMake build leaves them warnings.
STRICT := -DDIGSITE_WERROR=ON

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
# A fixed seed makes a CI run repeatable; FUZZ_SEED=0 lets each run pick its own and explore.
FUZZ_SEED ?= 1
FUZZ_TARGETS := store_file_fuzz store_values_fuzz args_fuzz

WEB_BUILD ?= build-web
WEB_PORT ?= 8080
# Debian's emscripten: its JavaScript optimiser finds acorn only through NODE_PATH.
WEB_ENV := NODE_PATH=/usr/share/nodejs

.PHONY: all build play test test-asan test-release bench fuzz format format-check clean web serve-web test-web

all: build

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(STRICT) $(CMAKE_FLAGS)

build: $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/digsite

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIGSITE_SANITIZE=ON $(STRICT) $(CMAKE_FLAGS)

test-asan: $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# The optimised build a player gets (-O3); the same tests must pass there.
$(RELEASE_BUILD)/build.ninja:
	cmake -S . -B $(RELEASE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIGSITE_BENCH=OFF $(STRICT) $(CMAKE_FLAGS)

test-release: $(RELEASE_BUILD)/build.ninja
	cmake --build $(RELEASE_BUILD) -j $(JOBS)
	cd $(RELEASE_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	for b in $(BUILD)/bench/*_bench; do $$b; done

# libFuzzer targets (clang, address and undefined-behaviour checks), each run for FUZZ_SECONDS
# over its corpus in fuzz/corpus/<target>/; new inputs and crashes go to the build folder only.
$(FUZZ_BUILD)/build.ninja:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DDIGSITE_FUZZ=ON -DDIGSITE_BENCH=OFF $(STRICT) $(CMAKE_FLAGS)

fuzz: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_BUILD)/fuzz/corpus-$$t $(FUZZ_BUILD)/fuzz/crashes-$$t; \
	  dict=""; if [ -f fuzz/$${t%_fuzz}.dict ]; then dict="-dict=fuzz/$${t%_fuzz}.dict"; fi; \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s"; \
	  log=$(FUZZ_BUILD)/fuzz/$$t.log; \
	  if ! ASAN_OPTIONS=detect_leaks=1 ./$(FUZZ_BUILD)/fuzz/$$t -max_total_time=$(FUZZ_SECONDS) \
	    -seed=$(FUZZ_SEED) -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 $$dict \
	    -artifact_prefix=$(FUZZ_BUILD)/fuzz/crashes-$$t/ \
	    $(FUZZ_BUILD)/fuzz/corpus-$$t fuzz/corpus/$$t > $$log 2>&1; then \
	    tail -n 60 $$log; echo "fuzz: $$t FAILED (full log: $$log)"; exit 1; fi; \
	  grep -E '^(Done|stat::number_of_executed_units)' $$log || true; \
	done

# The browser build: build-web/site/ holds the page, the game's .js/.wasm/.data, the manifest,
# the icons and the service worker.
$(WEB_BUILD)/build.ninja:
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

web: $(WEB_BUILD)/build.ninja
	$(WEB_ENV) cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the page on this machine only (a phone reaches it through a tunnel such as adb reverse),
# with the caching and compression headers of a real host (web/serve.mjs, README.md).
serve-web: web
	WEB_PORT=$(WEB_PORT) node web/serve.mjs $(WEB_BUILD)/site

# The page in headless Chromium with a phone's screen and touch (web/test/browser_test.mjs); the
# same scripted session in the page and in the desktop build headless, which must agree
# (web/test/same_game_test.mjs); the page's saves through two tabs, a full quota, cleared
# storage, a damaged save and the back button (web/test/saves_test.mjs); updates over a bad
# connection and the server's headers (web/test/update_test.mjs); a lost WebGL context
# (web/test/context_test.mjs); a page resized and turned in play (web/test/resize_test.mjs);
# rewards and purchases kept on a phone page (web/test/rewards_test.mjs);
# dialogs, double taps and the back button (web/test/dialogs_test.mjs); the goal line, the town's
# end and numbers that fit on a 360 x 640 phone (web/test/goal_test.mjs); touch targets, a phone
# held sideways and the privacy page (web/test/touch_test.mjs); a desktop town through the page by
# its transfer code and back (web/test/transfer_test.mjs).
test-web: web build
	node web/test/browser_test.mjs $(WEB_BUILD)/site
	node web/test/same_game_test.mjs $(WEB_BUILD)/site $(BUILD)/digsite
	node web/test/saves_test.mjs $(WEB_BUILD)/site
	node web/test/update_test.mjs $(WEB_BUILD)/site
	node web/test/context_test.mjs $(WEB_BUILD)/site
	node web/test/graphics_test.mjs $(WEB_BUILD)/site
	node web/test/resize_test.mjs $(WEB_BUILD)/site
	node web/test/transfer_test.mjs $(WEB_BUILD)/site $(BUILD)/digsite
	node web/test/save_screens_test.mjs $(WEB_BUILD)/site $(BUILD)/digsite
	node web/test/rewards_test.mjs $(WEB_BUILD)/site
	node web/test/dialogs_test.mjs $(WEB_BUILD)/site
	node web/test/goal_test.mjs $(WEB_BUILD)/site
	node web/test/touch_test.mjs $(WEB_BUILD)/site
	node web/test/town_test.mjs $(WEB_BUILD)/site
	node web/test/bulk_test.mjs $(WEB_BUILD)/site
	node web/test/lang_test.mjs $(WEB_BUILD)/site
	node web/test/page_language_test.mjs $(WEB_BUILD)/site

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format -i

# Fails, naming the files, when any C++ file differs from what `make format` would make of it.
format-check:
	git ls-files '*.h' '*.cpp' | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(RELEASE_BUILD) $(WEB_BUILD)
