# Two entry points: `make run` plays the demo data headless, `make test`
# builds everything and runs every test. Both install missing packages first.
BUILD ?= build
SANITIZE ?= 0
FRAMES ?= 300
JOBS ?= $(shell nproc)

ifeq ($(SANITIZE),1)
  BUILD := build-asan
  CMAKE_FLAGS := -DGAME_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
else
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@./tools/install_deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/make_demo_data $(BUILD)/demo_data
	@GAME_DATA_ROOT=$(BUILD)/demo_data GAME_FRAMES=$(FRAMES) $(BUILD)/game

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD)/game_bench

clean:
	rm -rf build build-asan
