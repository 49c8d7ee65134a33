#!/usr/bin/env bash
# Runs every loader's libFuzzer target (preset "fuzz") for a fixed number of inputs each, seeded
# with the game's own files, JOBS targets at once, and prints the figures. Any crash, sanitizer
# report, hang or refusal that is not a DataError fails the run with the input saved under
# build/fuzz/findings/.
#
#   scripts/fuzz.sh                 # 4000 inputs per target
#   scripts/fuzz.sh 200000          # longer, on demand
#   FUZZ_TARGETS="fuzz_levels" scripts/fuzz.sh 50000
#   FUZZ_PRESET=fuzz-quick scripts/fuzz.sh 3000
#                                   # what CI runs: the same targets built at -O0 (build/fuzz-quick),
#                                   # half the build's time, each input about three times slower
set -euo pipefail
cd "$(dirname "$0")/.."

RUNS="${1:-4000}"
PRESET="${FUZZ_PRESET:-fuzz}"
BUILD="build/$PRESET"
TARGETS="${FUZZ_TARGETS:-fuzz_game_config fuzz_levels fuzz_scenario fuzz_kept_values}"
JOBS="${JOBS:-$(nproc)}"

cmake --preset "$PRESET" >/dev/null
cmake --build --preset "$PRESET" -j "$JOBS" >/dev/null

seeds() {  # the seed files of a target, one per line
  case "$1" in
    fuzz_game_config) echo assets/game.json ;;
    fuzz_levels) echo assets/levels.json ;;
    fuzz_scenario) ls examples/*.json ;;
    fuzz_kept_values) echo assets/remote_config.json; ls fuzz/seeds/*.json ;;
  esac
}

mkdir -p "$BUILD/findings"
# One target's run; its line of figures goes to $BUILD/findings/<target>.result, and the last 30
# lines of its log after it when it failed.
fuzz_one() {
  local t="$1" seed_dir="$BUILD/seeds/$1" corpus="$BUILD/corpus/$1" log="$BUILD/findings/$1.log" result start
  rm -rf "$seed_dir"
  mkdir -p "$seed_dir" "$corpus"
  seeds "$t" | while read -r f; do cp "$f" "$seed_dir/"; done
  start=$(date +%s%N)
  if "$BUILD/fuzz/$t" -runs="$RUNS" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
       -artifact_prefix="$BUILD/findings/$t-" "$corpus" "$seed_dir" >"$log" 2>&1; then
    result="ok"
  else
    result="FAILED (see $log)"
  fi
  local secs execs cov
  secs=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 | grep -oE '[0-9]+' || echo "?")
  {
    printf 'fuzz %-18s %8s inputs  %6.1f s  coverage %5s  corpus %5d  %s\n' "$t" "${execs:-$RUNS}" "$secs" "$cov" \
      "$(ls "$corpus" | wc -l)" "$result"
    if [ "$result" != ok ]; then tail -30 "$log"; fi
  } >"$BUILD/findings/$t.result"
}

# The targets run side by side, JOBS at once; their lines print in the targets' order.
for t in $TARGETS; do
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n || true; done
  rm -f "$BUILD/findings/$t.result"
  fuzz_one "$t" &
done
wait
status=0
for t in $TARGETS; do
  if [ -f "$BUILD/findings/$t.result" ]; then cat "$BUILD/findings/$t.result"; else echo "fuzz $t: no result"; fi
  head -1 "$BUILD/findings/$t.result" 2>/dev/null | grep -q ' ok$' || status=1
done
exit $status
