#!/usr/bin/env bash
# Runs every test program as one process, its tests shuffled and repeated
# twice, for each of a few fixed seeds: a test that leans on what an earlier
# test left behind (or leaves something behind) fails on some order, though
# it passed in ctest's. The seeds are printed, so a failure repeats with
#   build/test_x --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=N
# The longest program (the whole demo's phases) runs in WHOLE_SHARDS shards,
# each one process shuffled and repeated, so it does not hold the stage up
# alone; GTEST_TOTAL_SHARDS/GTEST_SHARD_INDEX repeat a shard's failure.
# Tests that each play a whole run of the demo or the engine sample from its
# own fresh start (WHOLE_SKIP, a gtest negative filter) are left to ctest's
# one pass: shuffling them finds nothing and repeating them costs minutes.
# Usage: tools/run_whole.sh [build folder]   (WHOLE_SEEDS="1 2 3", JOBS=n)
set -uo pipefail
BUILD="$(cd "${1:-build}" && pwd)"
SEEDS=${WHOLE_SEEDS:-"1 2 3 4 5"}
SHARDED=${WHOLE_SHARDED:-test_app}
SHARDS=${WHOLE_SHARDS:-4}
JOBS=${JOBS:-$(nproc)}
SKIP=${WHOLE_SKIP-DemoTimelineRun.*:PhaseGoldenTest.*:EngineSampleGolden.*:EngineSampleInput.*}
shopt -s nullglob
programs=("$BUILD"/test_*)
[ ${#programs[@]} -eq 0 ] && { echo "run_whole: no test programs in $BUILD" >&2; exit 1; }
LOGS="$BUILD/whole-logs"
rm -rf "$LOGS" && mkdir -p "$LOGS"

# One program (or one shard of it: "program:index") with one seed; the log
# is kept only when it fails.
run_one() {
  local program="${1%%:*}" shard="" seed="$2" log name
  [[ "$1" == *:* ]] && shard="${1##*:}"
  name="$(basename "$program")${shard:+.shard$shard}"
  log="$LOGS/$name.seed$seed.log"
  if (cd "$BUILD" && if [ -n "$shard" ]; then
        export GTEST_TOTAL_SHARDS="$SHARDS" GTEST_SHARD_INDEX="$shard"
      fi && "$program" --gtest_shuffle --gtest_repeat=2 --gtest_random_seed="$seed" \
        ${SKIP:+--gtest_filter="-$SKIP"} --gtest_brief=1 > "$log" 2>&1); then
    rm -f "$log"
  else
    echo "FAILED: $name seed $seed${shard:+ (GTEST_TOTAL_SHARDS=$SHARDS GTEST_SHARD_INDEX=$shard)}"
  fi
}
export -f run_one
export BUILD LOGS SHARDS SKIP

echo "whole programs: ${#programs[@]} programs, seeds $SEEDS, shuffled, repeated twice${SKIP:+, but $SKIP}"
for seed in $SEEDS; do
  for program in "${programs[@]}"; do
    [ -x "$program" ] || continue
    if [[ " $SHARDED " == *" $(basename "$program") "* ]]; then
      for ((i = 0; i < SHARDS; i++)); do printf '%s:%s %s\n' "$program" "$i" "$seed"; done
    else
      printf '%s %s\n' "$program" "$seed"
    fi
  done
done | xargs -P "$JOBS" -n 2 bash -c 'run_one "$0" "$1"'

failed=("$LOGS"/*.log)
if [ ${#failed[@]} -gt 0 ]; then
  for log in "${failed[@]}"; do
    echo "---- $(basename "$log" .log)"
    grep -E '^\[  FAILED  \]|Failure|ERROR|Sanitizer' "$log" | head -n 20
    tail -n 5 "$log"
  done
  echo "run_whole: ${#failed[@]} program runs failed"
  exit 1
fi
echo "run_whole: every program passed whole"
