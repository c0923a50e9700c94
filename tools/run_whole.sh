#!/usr/bin/env bash
# Runs every test program as one process, its tests shuffled and repeated
# twice, for each of a few fixed seeds: a test that leans on what an earlier
# test left behind (or leaves something behind) fails on some order, though
# it passed in ctest's. The seeds are printed, so a failure repeats with
#   build/test_x --gtest_shuffle --gtest_repeat=2 --gtest_random_seed=N
# Usage: tools/run_whole.sh [build folder]   (WHOLE_SEEDS="1 2 3", JOBS=n)
set -uo pipefail
BUILD="$(cd "${1:-build}" && pwd)"
SEEDS=${WHOLE_SEEDS:-"1 2 3 4 5"}
JOBS=${JOBS:-$(nproc)}
shopt -s nullglob
programs=("$BUILD"/test_*)
[ ${#programs[@]} -eq 0 ] && { echo "run_whole: no test programs in $BUILD" >&2; exit 1; }
LOGS="$BUILD/whole-logs"
rm -rf "$LOGS" && mkdir -p "$LOGS"

# One program with one seed; the log is kept only when it fails.
run_one() {
  local program="$1" seed="$2" log
  log="$LOGS/$(basename "$program").seed$seed.log"
  if (cd "$BUILD" && "$program" --gtest_shuffle --gtest_repeat=2 --gtest_random_seed="$seed" \
        --gtest_brief=1 > "$log" 2>&1); then
    rm -f "$log"
  else
    echo "FAILED: $(basename "$program") seed $seed"
  fi
}
export -f run_one
export BUILD LOGS

echo "whole programs: ${#programs[@]} programs, seeds $SEEDS, shuffled, repeated twice"
for seed in $SEEDS; do
  for program in "${programs[@]}"; do
    [ -x "$program" ] && printf '%s %s\n' "$program" "$seed"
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
