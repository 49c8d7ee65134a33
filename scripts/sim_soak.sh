#!/usr/bin/env bash
# A soak of bot levels with the ads, the rewarded videos, the shop and the colour wheel in play: the
# levels are split over lanes, each lane one `tarnvale sim` process playing its share from a first
# launch (every level on the same stored game, so nothing is reset between levels). Between two
# levels, with the game closed, each lane reports its memory (`sim --memory-report`: the allocator's
# live heap, the resident memory once the allocator has handed its free pages back, and the most it
# ever had resident). Then the whole soak is played again with the same
# seeds and must print the same results, byte for byte (the result hash). At most JOBS lanes run at
# once, the slow greedy lanes first; the second pass's lanes join the queue behind the first's.
# Prints its figures; exits 1 on a crash or failed run, a stalled level, memory that grew, a
# rewarded video shown and not paid, or a second pass that differs.
#
#   scripts/sim_soak.sh [LEVELS] [LANES] [JOBS]   defaults: 10000 levels, 8 lanes, JOBS = LANES
#   TARNVALE_BIN=build/asan/tarnvale scripts/sim_soak.sh 40 2
#
# The ads fill at random (the network's own seed follows the lane's, mixed with each level's), the
# bot watches rewarded videos at random, buys in the shop and spins the wheel, and uses its boosters.
set -uo pipefail
cd "$(dirname "$0")/.."

LEVELS="${1:-10000}"
LANES="${2:-8}"
JOBS="${3:-$LANES}"
BIN="${TARNVALE_BIN:-build/release/tarnvale}"
[ -x "$BIN" ] || { echo "sim soak: no program at $BIN (build first)" >&2; exit 2; }
WORK="$(mktemp -d "${TMPDIR:-/tmp}/tv-simsoak-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
BOTS=(greedy steady random careless)
# Between the first level and the lane's last, the resident memory (trimmed) may grow by this much:
# room for the allocator's own pages, far below what a leak per level would add up to over a lane.
GROWTH_KB="${GROWTH_KB:-8192}"
# And the live heap by this much: the sound record of a headless run fills to its cap (about half a
# MiB) over the first hundred levels or so, and the engine's object handle table keeps a slot for the
# most objects ever alive at once (a bigger fortress fight grows it once, then it stays).
HEAP_GROWTH_KB="${HEAP_GROWTH_KB:-2048}"
# Under AddressSanitizer freed memory waits in its quarantine, so the process grows whatever the
# game does: there the leak check at each lane's exit speaks for memory instead.
CHECK_MEMORY=1
# The runtime's entry point is named in every ASan build: linked in (clang) or from libasan (gcc).
if grep -qa __asan_init "$BIN"; then CHECK_MEMORY=0; fi

# The levels of lane `id`: the levels split as evenly as they go, the first lanes one more.
laneLevels() { echo $(( LEVELS / LANES + ($1 < LEVELS % LANES ? 1 : 0) )); }

# One lane: plays its levels; writes the lane's exit status and time.
lane() {
  local pass="$1" id="$2" levels="$3" dir="$WORK/p$1-lane$2"
  mkdir -p "$dir"
  local seed=$((id * 7919 + 11)) bot="${BOTS[$((id % 4))]}" start=$SECONDS
  "$BIN" sim --levels "$levels" --bot "$bot" --seed "$seed" --memory --json --boosters --memory-report \
    --ads "fill=0.6,latency=0.2,seed=$seed" --videos 0.5 --shop --wheel >"$dir/out" 2>"$dir/err"
  local status=$?
  echo "$status $((SECONDS - start))" >"$dir/figures"
  echo "sim soak: pass $pass lane $id ($bot, $levels levels) done in $((SECONDS - start)) s, exit $status" >&2
}

# Both passes' lanes through a pool of JOBS: the greedy lanes first, the first pass before the second.
runAll() {
  local order=() i p
  for ((i = 0; i < LANES; i++)); do [ $((i % 4)) -eq 0 ] && order+=("$i"); done
  for ((i = 0; i < LANES; i++)); do [ $((i % 4)) -ne 0 ] && order+=("$i"); done
  for p in 1 2; do
    for i in "${order[@]}"; do
      [ "$(laneLevels "$i")" -gt 0 ] || continue
      while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
      lane "$p" "$i" "$(laneLevels "$i")" &
    done
  done
  wait
}

# A memory figure of a --memory-report line: heap (live), trimmed (resident) or peak (resident).
memoryOf() {  # line field
  case "$2" in
    heap) sed -nE 's/.*live heap ([0-9]+) KiB.*/\1/p' <<<"$1" ;;
    trimmed) sed -nE 's/.* ([0-9]+) KiB trimmed.*/\1/p' <<<"$1" ;;
    peak) sed -nE 's/.*peak ([0-9]+) KiB.*/\1/p' <<<"$1" ;;
  esac
}
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

report() {  # pass number: prints the pass's figures, returns 1 on a fault
  local p="$1" bad=0 status secs levels=0 stalled=0 i d first last h1 h2 r1 r2 n
  : >"$WORK/all$p"
  for ((i = 0; i < LANES; i++)); do
    d="$WORK/p$p-lane$i"
    [ -d "$d" ] || continue
    read -r status secs <"$d/figures"
    cat "$d/out" >>"$WORK/all$p"
    n=$(grep -c '"level":' "$d/out")
    levels=$((levels + n))
    stalled=$((stalled + $(grep -c '"result":"stalled"' "$d/out")))
    if [ "$status" -ne 0 ]; then
      bad=1
      echo "sim soak: pass $p lane $i: exit $status: $(grep -v 'memory after level' "$d/err" | grep -m3 -E 'ERROR|error|runtime' | head -c 400)" >&2
    fi
    if grep -qE "runtime error:|AddressSanitizer|LeakSanitizer" "$d/err"; then
      bad=1
      echo "sim soak: pass $p lane $i: sanitizer report" >&2
    fi
    [ "$p" -eq 1 ] || continue
    first=$(grep -m1 'memory after level' "$d/err")
    last=$(grep 'memory after level' "$d/err" | tail -1)
    h1=$(memoryOf "$first" heap) h2=$(memoryOf "$last" heap) r1=$(memoryOf "$first" trimmed) r2=$(memoryOf "$last" trimmed)
    echo "sim soak: lane $i (${BOTS[$((i % 4))]}): $n levels in $secs s; after the first level: live heap" \
      "$(mib "${h1:-0}") MiB, resident $(mib "${r1:-0}") MiB; after the last: live heap $(mib "${h2:-0}") MiB," \
      "resident $(mib "${r2:-0}") MiB; peak resident $(mib "$(memoryOf "$last" peak)") MiB"
    if [ "$CHECK_MEMORY" -eq 1 ]; then
      if [ -z "$r1" ] || [ -z "$r2" ] || [ -z "$h1" ] || [ -z "$h2" ]; then
        bad=1
        echo "sim soak: lane $i: no memory figures" >&2
      elif [ $((r2 - r1)) -gt "$GROWTH_KB" ] || [ $((h2 - h1)) -gt "$HEAP_GROWTH_KB" ]; then
        bad=1
        echo "sim soak: lane $i: memory grew: resident by $((r2 - r1)) KiB, live heap by $((h2 - h1)) KiB" >&2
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
runAll
report 1 || status=1
report 2 >/dev/null || status=1
secs=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
read -r levels stalled hash1 <"$WORK/pass1"
read -r _ _ hash2 <"$WORK/pass2"
won=$(grep -c '"result":"complete"' "$WORK/all1")
lost=$(grep -c '"result":"gameover"' "$WORK/all1")
echo "sim soak: $levels levels in $LANES lanes, twice ($won won, $lost lost, $stalled stalled), $secs s"
# What was in play: ads shown, rewarded videos taken, shown and paid, coins spent in the shop and at
# the wheel. A video is paid when the store moved under it (the ledger's "... video" entries); every
# video shown is watched to its end, so every one shown must have earned its reward and been paid.
grep -v '"summary"' "$WORK/all1" >"$WORK/levels1"
sumOf() { grep -oE "$1" "$WORK/levels1" | grep -oE '[0-9]+$' | awk '{ s += $1 } END { print s + 0 }'; }
spends=$(grep -oE '\{"what":"[^"]*","state":"[A-Z]*","coins":-' "$WORK/levels1" | wc -l)
taken=$(sumOf '"videos":\{[^}]*"accepted":[0-9]+')
shown=$(sumOf '"videos":\{[^}]*"shown":[0-9]+')
earned=$(sumOf '"videos":\{[^}]*"rewarded":[0-9]+')
paid=$(grep -oE '"what":"[^"]* video"' "$WORK/levels1" | wc -l)
echo "sim soak: in play: $(sumOf '"interstitial":[0-9]+') interstitials and $(sumOf '"banner":[0-9]+') banners shown;" \
  "rewarded videos: $taken taken, $shown shown (the rest found no ad), $earned watched to the end, $paid paid;" \
  "$spends purchases (shop and wheel)"
if [ "$shown" -ne "$earned" ] || [ "$earned" -ne "$paid" ]; then
  status=1
  echo "sim soak: rewarded videos shown, earned and paid differ ($shown, $earned, $paid)" >&2
fi
echo "sim soak: result hash $hash1, again with the same seeds $hash2"
[ "$hash1" = "$hash2" ] || { status=1; echo "sim soak: the second pass differs" >&2; diff "$WORK/all1" "$WORK/all2" | head -5 >&2; }
if [ "$status" -eq 0 ]; then
  [ "$CHECK_MEMORY" -eq 1 ] && echo "sim soak: 0 crashes, memory flat, same results twice" ||
    echo "sim soak: 0 crashes, 0 sanitizer reports, same results twice (memory not compared under AddressSanitizer)"
fi
exit "$status"
