#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a few seconds.
# FUZZ_BUILD names a build folder already configured with GAME_FUZZ (CI's
# sanitizer tree); otherwise build-fuzz/ is configured here.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${FUZZ_SECONDS:-5}
# A fixed seed makes a run repeatable: a shorter run on a slower machine tries
# a prefix of the same inputs. FUZZ_SEED=0 asks libFuzzer for a fresh one.
SEED=${FUZZ_SEED:-1}
BUILD=${FUZZ_BUILD:-build-fuzz}
shopt -s nullglob
targets=(fuzz/*.cpp)
[ ${#targets[@]} -eq 0 ] && { echo "no fuzz targets"; exit 0; }
if [ -z "${FUZZ_BUILD:-}" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DGAME_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang > /dev/null
fi
cmake --build "$BUILD" --target fuzz_all -j "${JOBS:-$(nproc)}"
# One target on the fixed seed; its log is printed only when it fails.
fuzz_one() {
  local name corpus seeds
  name=$(basename "$1" .cpp)
  corpus="$BUILD/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  [ -d "$seeds" ] || seeds=""
  echo "fuzzing $name for ${SECONDS_EACH}s"
  ASAN_OPTIONS=detect_leaks=1 "$BUILD/$name" -max_total_time="$SECONDS_EACH" \
    -seed="$SEED" -timeout=25 -print_final_stats=0 "$corpus" $seeds > "$BUILD/$name.log" 2>&1 || {
    tail -n 40 "$BUILD/$name.log"; echo "fuzz target $name failed"; return 1; }
}
export -f fuzz_one
export BUILD SECONDS_EACH SEED
# Side by side, one per job: each runs for its own wall time.
printf '%s\n' "${targets[@]}" | xargs -P "${JOBS:-$(nproc)}" -n 1 bash -c 'fuzz_one "$0"' || {
  echo "fuzzing failed"; exit 1; }
echo "fuzzing done"
