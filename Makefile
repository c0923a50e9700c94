# Two entry points: `make run` plays the demo data (a window when there is a
# display, else offscreen; HEADLESS=1 records instead), `make test`
# builds everything and runs every test. Both install missing packages first;
# the check is remembered until the package list or the installed set changes.
BUILD ?= build
SANITIZE ?= 0
# Empty: the game plays the demo's whole timeline (app/demo_phases.cpp).
FRAMES ?=
# SAMPLE=1: `run` plays the engine's sample program (engine/app/sample) on
# the demo tree instead of the game; SAMPLE_ARGS adds engine options
# ("-d3d10": the second renderer).
SAMPLE ?=
SAMPLE_ARGS ?=
JOBS ?=
# Parallel jobs: JOBS, else one per core, asked only when a step runs.
J = -j $(if $(JOBS),$(JOBS),$$(nproc))

# SANITIZE=1: one clang tree with AddressSanitizer, UndefinedBehaviorSanitizer
# and the fuzz targets' coverage, the heaps on the system allocator. CI's
# sanitized stage is this same command. GAME_CMAKE_FLAGS adds to either.
ifeq ($(SANITIZE),1)
  BUILD := build-asan
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DGAME_SANITIZE=ON -DGAME_FUZZ=ON \
                 -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang $(GAME_CMAKE_FLAGS)
  # The test programs and fuzz targets only: the sanitized tree is large.
  TEST_TARGETS := --target game_tests fuzz_all
else
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo $(GAME_CMAKE_FLAGS)
  TEST_TARGETS :=
endif

.PHONY: all deps configure build run test bench clean FORCE

# No built-in rules: nothing here is made by them, and without them make does
# not look for a way to remake each input it checks.
MAKEFLAGS += --no-builtin-rules
.SUFFIXES:

all: build

DEPS_STAMP := $(BUILD)/.deps-verified

deps: $(DEPS_STAMP)

# The package list lives in the script; dpkg's status file changes whenever
# anything is installed or removed.
$(DEPS_STAMP): tools/install_deps.sh $(wildcard /var/lib/dpkg/status)
	@./tools/install_deps.sh
	@mkdir -p $(BUILD) && touch $@

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > /dev/null

# Configured once; after that the build regenerates itself when a CMake file changes.
$(BUILD)/build.ninja: | deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) $(J)

# What the game and the demo-data builder are made from: every file and
# folder under the game's source folders (a folder's time changes when a file
# in it is added or removed), the build files and the demo tools.
GAME_DIRS := acttree ai anim app audio camera engine frontend fx gameplay hud minigames services \
             peds platform render script story vehicles weapons world tools cmake
GAME_INPUTS := CMakeLists.txt Makefile $(GAME_DIRS)
RUN_STAMP := $(BUILD)/.run-built
DEMO_STAMP := $(BUILD)/demo_data/.built

# The run's build step, skipped while no input is newer than its last success.
# After each build the step lists every file and folder under GAME_INPUTS (a
# folder's time changes when an entry is added, removed or renamed, so the
# list is as fresh as the folders); the next run has make compare their times
# with the stamp itself and start nothing on a ready tree. Without the list (a
# fresh tree, or a name make cannot hold) one find stopping at the first newer
# input decides, started by make with no shell in between. Naming the inputs
# costs make a stat each: the built-in rules are off, so it looks for no rule
# to remake them.
RUN_INPUTS := $(BUILD)/.run-inputs.mk
-include $(RUN_INPUTS)
define RUN_BUILD
@cmake --build $(BUILD) $(J) --target game make_demo_data engine_sample && touch $@
@if [ -n "$$(find $(GAME_INPUTS) -name '*[^-A-Za-z0-9_./+]*' -print -quit)" ]; then \
  rm -f $(RUN_INPUTS); \
else \
  { printf 'RUN_INPUT_FILES :='; find $(GAME_INPUTS) -printf ' %p'; echo; } > $(RUN_INPUTS).new && \
  mv $(RUN_INPUTS).new $(RUN_INPUTS); \
fi
endef
ifneq ($(strip $(RUN_INPUT_FILES)),)
$(RUN_STAMP): $(wildcard $(RUN_INPUT_FILES)) | deps $(BUILD)/build.ninja
	$(RUN_BUILD)
else
run_inputs_newer = $(shell find $(wildcard $(GAME_INPUTS)) -newer $(RUN_STAMP) -print -quit)
$(RUN_STAMP): FORCE | deps $(BUILD)/build.ninja
	$(if $(and $(wildcard $@),$(if $(run_inputs_newer),,up-to-date)),,$(RUN_BUILD))
endif

FORCE:

$(BUILD)/game $(BUILD)/make_demo_data $(BUILD)/engine_sample: $(RUN_STAMP) ;

# The demo tree is rebuilt only when its builder or the compiled scripts it
# packs are newer than the tree.
$(DEMO_STAMP): $(BUILD)/make_demo_data $(wildcard $(BUILD)/compiled_scripts/*.lur)
	@$(BUILD)/make_demo_data $(BUILD)/demo_data
	@touch $@

# Saves stay in the build tree. A plain run starts from an empty save folder,
# so two plain runs print the same summary; GAME_LOAD_SLOT=n loads slot n of
# the saves an earlier run left there.
SAVE_HOME := $(abspath $(BUILD))/saves
# The settings store too (the menus write it), emptied the same way and
# started with the default display settings but low shader detail, so the
# area lights' shadow spots draw their shadow maps.
SETTINGS_HOME := $(abspath $(BUILD))/settings
DISPLAY_KEY := user/Software/Halvorn Games/Zelko Mirrowen Edition
DISPLAY_WORDS := A0/AA=1 A0/RESH=600 A0/RESW=800 A0/SHA=1 A0/VS=0 A0/WIN=0 ADAPTER=0

# The run's environment, exported when `run` is asked for, so make starts the
# game itself with no shell in between. The build steps before it see these
# too; none of them reads them.
ifneq ($(filter run,$(MAKECMDGOALS)),)
  export XDG_DATA_HOME := $(SAVE_HOME)
  export XDG_CONFIG_HOME := $(SETTINGS_HOME)
  export GAME_DATA_ROOT := $(BUILD)/demo_data
  export GAME_FRAMES := $(FRAMES)
endif

ifneq ($(strip $(SAMPLE)),)
# The sample runs in the build tree (its screenshots land there) with the
# option "test": fixed 1/60 s steps, a screenshot every 2 s, quit at 10 s.
run: $(DEMO_STAMP) $(BUILD)/engine_sample
	@cd $(BUILD) && GAME_DATA_ROOT=$(abspath $(BUILD))/demo_data \
	  $(if $(GAME_SCREENSHOT),GAME_SCREENSHOT=$(abspath $(GAME_SCREENSHOT))) ./engine_sample -test $(SAMPLE_ARGS)
else
run: $(DEMO_STAMP) $(BUILD)/game
ifeq ($(strip $(GAME_LOAD_SLOT)),)
	@$(if $(wildcard $(SAVE_HOME)/zgame),rm -rf $(SAVE_HOME)/zgame)
	@$(if $(wildcard $(SETTINGS_HOME)),rm -rf $(SETTINGS_HOME))
	@mkdir -p $(SETTINGS_HOME)/zgame
	@printf '$(DISPLAY_KEY)/%s\n' $(DISPLAY_WORDS) > $(SETTINGS_HOME)/zgame/settings.cfg
endif
	@$(BUILD)/game
endif

test: deps $(BUILD)/build.ninja
	@cmake --build $(BUILD) $(J) $(TEST_TARGETS)
	@cd $(BUILD) && ctest --output-on-failure $(J)

bench: build
	@$(BUILD)/game_bench

clean:
	rm -rf build build-asan build-ci build-release build-tsan build-fuzz
