#!/usr/bin/env bash
# A soak of bot levels with the ads, the rewarded videos, the shop and the colour wheel in play: the
# levels are split over lanes, each lane one `tarnvale sim` process playing its share from a first
# launch (every level on the same stored game, so nothing is reset between levels). While a lane
# plays, its memory (VmRSS) is sampled: once its first level is done and again at its end. Then the
# whole soak is played again with the same seeds and must print the same results, byte for byte
# (the result hash). Prints its figures; exits 1 on a crash or failed run, a stalled level, memory
# that grew, or a second pass that differs.
#
#   scripts/sim_soak.sh [LEVELS] [LANES]      defaults: 10000 levels, 4 lanes (make soak)
#   TARNVALE_BIN=build/asan/tarnvale scripts/sim_soak.sh 40 2
#
# The ads fill at random (the network's own seed follows the lane's), the bot watches rewarded
# videos at random, buys in the shop and spins the wheel, and uses its boosters.
set -uo pipefail
cd "$(dirname "$0")/.."

LEVELS="${1:-10000}"
LANES="${2:-4}"
BIN="${TARNVALE_BIN:-build/release/tarnvale}"
[ -x "$BIN" ] || { echo "sim soak: no program at $BIN (build first)" >&2; exit 2; }
WORK="$(mktemp -d "${TMPDIR:-/tmp}/tv-simsoak-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
BOTS=(greedy steady random careless)
# Memory may grow by this much between the end of the first level and the end of the lane: room
# for the allocator's own pages, far below what a leak per level would add up to over a long lane.
GROWTH_KB="${GROWTH_KB:-8192}"
# Under AddressSanitizer freed memory waits in its quarantine, so the process grows whatever the
# game does: there the leak check at each lane's exit speaks for memory instead.
CHECK_MEMORY=1
# The runtime's entry point is named in every ASan build: linked in (clang) or from libasan (gcc).
if grep -qa __asan_init "$BIN"; then CHECK_MEMORY=0; fi

# One lane: plays its levels, samples its memory; writes the lane's figures.
lane() {
  local pass="$1" id="$2" levels="$3" dir="$WORK/p$1-lane$2"
  mkdir -p "$dir"
  local seed=$((id * 7919 + 11)) bot="${BOTS[$((id % 4))]}"
  "$BIN" sim --levels "$levels" --bot "$bot" --seed "$seed" --memory --json --boosters \
    --ads "fill=0.6,latency=0.2,seed=$seed" --videos 0.5 --shop --wheel >"$dir/out" 2>"$dir/err" &
  local pid=$! rssStart=0 rssEnd=0 rss
  while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    if [ -n "$rss" ]; then
      rssEnd=$rss
      [ "$rssStart" -eq 0 ] && [ -s "$dir/out" ] && rssStart=$rss
    fi
    sleep 0.2
  done
  wait "$pid"
  echo "$? $rssStart $rssEnd" >"$dir/figures"
}

# One pass: every lane at once.
pass() {
  local p="$1" per=$(( (LEVELS + LANES - 1) / LANES )) left="$LEVELS" i n
  for ((i = 0; i < LANES; i++)); do
    n=$(( left < per ? left : per ))
    left=$((left - n))
    [ "$n" -gt 0 ] && lane "$p" "$i" "$n" &
  done
  wait
}

report() {  # pass number: prints the pass's figures, returns 1 on a fault
  local p="$1" bad=0 status rs re levels=0 stalled=0 i d
  : >"$WORK/all$p"
  for ((i = 0; i < LANES; i++)); do
    d="$WORK/p$p-lane$i"
    [ -d "$d" ] || continue
    read -r status rs re <"$d/figures"
    cat "$d/out" >>"$WORK/all$p"
    levels=$((levels + $(grep -c '"level":' "$d/out")))
    stalled=$((stalled + $(grep -c '"result":"stalled"' "$d/out")))
    if [ "$status" -ne 0 ]; then
      bad=1
      echo "sim soak: pass $p lane $i: exit $status: $(grep -m3 -E 'ERROR|error|runtime' "$d/err" | head -c 400)" >&2
    fi
    if grep -qE "runtime error:|AddressSanitizer|LeakSanitizer" "$d/err"; then
      bad=1
      echo "sim soak: pass $p lane $i: sanitizer report" >&2
    fi
    if [ "$p" -eq 1 ]; then
      echo "sim soak: lane $i: memory $((rs / 1024)) MiB after the first level, $((re / 1024)) MiB at the end ($(grep -c '"level":' "$d/out") levels)"
      if [ "$CHECK_MEMORY" -eq 1 ] && { [ "$rs" -eq 0 ] || [ $((re - rs)) -gt "$GROWTH_KB" ]; }; then
        bad=1
        echo "sim soak: lane $i: memory grew by $(((re - rs) / 1024)) MiB" >&2
      fi
    fi
  done
  [ "$stalled" -eq 0 ] || bad=1
  [ "$levels" -eq "$LEVELS" ] || { bad=1; echo "sim soak: pass $p reported $levels of $LEVELS levels" >&2; }
  echo "$levels $stalled $(sha256sum <"$WORK/all$p" | cut -c1-16)" >"$WORK/pass$p"
  return "$bad"
}

start=$(date +%s%N)
status=0
pass 1
report 1 || status=1
pass 2
report 2 >/dev/null || status=1
secs=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
read -r levels stalled hash1 <"$WORK/pass1"
read -r _ _ hash2 <"$WORK/pass2"
won=$(grep -c '"result":"complete"' "$WORK/all1")
lost=$(grep -c '"result":"gameover"' "$WORK/all1")
echo "sim soak: $levels levels in $LANES lanes, twice ($won won, $lost lost, $stalled stalled), $secs s"
# What was in play: ads shown, rewarded videos paid, coins spent in the shop and at the wheel.
grep -v '"summary"' "$WORK/all1" >"$WORK/levels1"
sumOf() { grep -oE "$1" "$WORK/levels1" | grep -oE '[0-9]+$' | awk '{ s += $1 } END { print s + 0 }'; }
spends=$(grep -oE '\{"what":"[^"]*","state":"[A-Z]*","coins":-' "$WORK/levels1" | wc -l)
echo "sim soak: in play: $(sumOf '"interstitial":[0-9]+') interstitials and $(sumOf '"banner":[0-9]+') banners shown," \
  "$(sumOf '"videos":\{[^}]*"rewarded":[0-9]+') rewarded videos paid, $spends purchases (shop and wheel)"
echo "sim soak: result hash $hash1, again with the same seeds $hash2"
[ "$hash1" = "$hash2" ] || { status=1; echo "sim soak: the second pass differs" >&2; diff "$WORK/all1" "$WORK/all2" | head -5 >&2; }
if [ "$status" -eq 0 ]; then
  [ "$CHECK_MEMORY" -eq 1 ] && echo "sim soak: 0 crashes, memory flat, same results twice" ||
    echo "sim soak: 0 crashes, 0 sanitizer reports, same results twice (memory not compared under AddressSanitizer)"
fi
exit "$status"
