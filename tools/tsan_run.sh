#!/usr/bin/env bash
# The threaded streaming reader, the file layer and the heaps (the game's own,
# not the system allocator) under ThreadSanitizer. Builds, in build-tsan/, only
# the two test programs that hold them, every folder instrumented (GAME_TSAN).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGAME_SYSTEM_ALLOCATOR=OFF \
  -DGAME_TSAN=ON ${GAME_CMAKE_FLAGS:-} > /dev/null
cmake --build build-tsan -j "$JOBS" --target test_app_core test_world_streaming
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
./build-tsan/test_app_core --gtest_brief=1 --gtest_filter='*CdStream*:*Heap*:*FileLayer*:*Pool*'
./build-tsan/test_world_streaming --gtest_brief=1 --gtest_filter='ThreadedReader*:Hold*'
