#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_SECONDS:-10}
# A fixed seed makes a run repeatable: a shorter run on a slower machine tries
# a prefix of the same inputs. FUZZ_SEED=0 asks libFuzzer for a fresh one.
SEED=${FUZZ_SEED:-1}
shopt -s nullglob
targets=(fuzz/*.cpp)
[ ${#targets[@]} -eq 0 ] && { echo "no fuzz targets"; exit 0; }
cmake -S . -B build-fuzz -G Ninja -DGAME_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang > /dev/null
cmake --build build-fuzz --target fuzz_all -j "$(nproc)"
for src in "${targets[@]}"; do
  name=$(basename "$src" .cpp)
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  echo "fuzzing $name for ${SECONDS_EACH}s"
  ASAN_OPTIONS=detect_leaks=0 "build-fuzz/$name" -max_total_time="$SECONDS_EACH" \
    -seed="$SEED" -timeout=25 -print_final_stats=0 "$corpus" $seeds > "build-fuzz/$name.log" 2>&1 || {
    tail -n 40 "build-fuzz/$name.log"; echo "fuzz target $name failed"; exit 1; }
done
echo "fuzzing done"
