#!/usr/bin/env bash
# kill -9 at random moments over bots playing real levels (`tarnvale sim`), each lane on its own
# saved game, round after round; after every kill the store is checked and the next round plays on
# from it. The ads are in play: they fill at random and the bots watch rewarded videos at random, so
# kills also land while an ad is up and while its reward is being paid. Prints its figures; exits 1
# on any corrupt store, lost progress or failed restart.
#
#   scripts/kill9_soak.sh [ROUNDS] [PARALLEL]     defaults: 1000 rounds, 10 lanes (make soak)
#   TARNVALE_BIN=build/asan/tarnvale scripts/kill9_soak.sh 50 4
#
# Progress counts as flushed once the sim printed it: a level's JSON line is written after its
# result was stored, so the stored LEVEL may never fall below what the printed lines add up to,
# nor the coins below the last printed balance while the bots never spend (no shop, no wheel here;
# rewards only add).
set -uo pipefail
cd "$(dirname "$0")/.."

ROUNDS="${1:-1000}"
PARALLEL="${2:-10}"
BIN="${TARNVALE_BIN:-build/release/tarnvale}"
[ -x "$BIN" ] || { echo "kill9: no program at $BIN (build first)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "kill9: needs the sqlite3 tool" >&2; exit 2; }
WORK="$(mktemp -d "${TMPDIR:-/tmp}/tv-kill9-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
BOTS=(steady careless greedy random)

lane() {
  local id="$1" rounds="$2" dir="$WORK/lane$1"
  mkdir -p "$dir/data"
  local floorLevel=0 floorCoin=0 corrupt=0 lost=0 failed=0 killed=0 levels=0 wins=0 losses=0
  for ((r = 1; r <= rounds; r++)); do
    local seed=$((id * 100003 + r)) bot="${BOTS[$(( (id + r) % 4 ))]}"
    "$BIN" sim --levels 40 --bot "$bot" --seed "$seed" --json --data-dir "$dir/data" \
      --ads "fill=0.7,latency=0.3,seed=$seed" --videos 0.5 >"$dir/out" 2>"$dir/err" &
    local pid=$!
    sleep "$(awk -v s="$RANDOM$RANDOM" 'BEGIN { srand(s); printf "%.3f", 0.02 + rand() * 0.7 }')"
    if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); fi
    wait "$pid" 2>/dev/null
    local status=$?
    # A run that ended by itself must have ended well; one that started must not have found damage.
    if [ "$status" -ne 137 ] && [ "$status" -ne 0 ]; then failed=$((failed + 1)); echo "lane $id round $r: sim exit $status: $(head -c 300 "$dir/err")" >&2; fi
    if grep -q "store:" "$dir/err"; then corrupt=$((corrupt + 1)); echo "lane $id round $r: $(grep -m1 'store:' "$dir/err")" >&2; fi
    # What the run reported done before the kill.
    while IFS= read -r line; do
      case "$line" in *'"summary"'*|'') continue ;; esac
      local lvl res bal
      lvl=$(sed -n 's/.*"level":\([0-9]*\).*/\1/p' <<<"$line")
      res=$(sed -n 's/.*"result":"\([a-z]*\)".*/\1/p' <<<"$line")
      bal=$(sed -n 's/.*"coinBalance":\(-\{0,1\}[0-9]*\).*/\1/p' <<<"$line")
      [ -n "$lvl" ] || continue
      levels=$((levels + 1))
      if [ "$res" = complete ]; then wins=$((wins + 1)); [ "$lvl" -gt "$floorLevel" ] && floorLevel=$lvl; else losses=$((losses + 1)); fi
      [ -n "$bal" ] && floorCoin=$bal
    done <"$dir/out"
    # The store after the kill: intact, and holding everything reported. (A run killed before its
    # store existed left nothing to check; the sqlite3 tool must not create the file either.)
    local check level coin
    if [ ! -f "$dir/data/prefs.db" ]; then
      [ "$floorLevel" -eq 0 ] || { lost=$((lost + 1)); echo "lane $id round $r: the store is gone" >&2; }
      continue
    fi
    check=$(sqlite3 "$dir/data/prefs.db" "PRAGMA integrity_check" 2>&1)
    if [ "$check" != ok ]; then corrupt=$((corrupt + 1)); echo "lane $id round $r: integrity: $check" >&2; fi
    level=$(sqlite3 "$dir/data/prefs.db" "SELECT value FROM prefs WHERE key='LEVEL'" 2>/dev/null)
    coin=$(sqlite3 "$dir/data/prefs.db" "SELECT value FROM prefs WHERE key='Coin'" 2>/dev/null)
    if [ "${level:-0}" -lt "$floorLevel" ] || { [ -n "$coin" ] && [ "$coin" -lt "$floorCoin" ]; }; then
      lost=$((lost + 1))
      echo "lane $id round $r: stored LEVEL ${level:-0} Coin ${coin:-none}, reported at least $floorLevel and $floorCoin" >&2
    fi
    [ -n "$coin" ] && floorCoin=$coin
    [ "${level:-0}" -gt "$floorLevel" ] && floorLevel=${level:-0}
    if ls "$dir/data" | grep -q corrupt; then corrupt=$((corrupt + 1)); rm -f "$dir/data"/*corrupt*; fi
  done
  echo "$killed $levels $wins $losses $corrupt $lost $failed $floorLevel" >"$WORK/result$id"
}

start=$(date +%s%N)
per=$(( (ROUNDS + PARALLEL - 1) / PARALLEL ))
for ((i = 0; i < PARALLEL; i++)); do lane "$i" "$per" & done
wait
secs=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
read -r killed levels wins losses corrupt lost failed top < <(cat "$WORK"/result* | awk '
  { for (i = 1; i <= 7; i++) s[i] += $i; if ($8 > m) m = $8 } END { print s[1], s[2], s[3], s[4], s[5], s[6], s[7], m }')
echo "kill -9 soak: $((per * PARALLEL)) rounds in $PARALLEL lanes, $killed killed mid-run, $levels levels reported before the kills ($wins won, $losses lost), highest stored LEVEL $top, $secs s"
echo "kill -9 soak: $corrupt corrupt stores, $lost with lost progress, $failed failed restarts"
[ "$corrupt" -eq 0 ] && [ "$lost" -eq 0 ] && [ "$failed" -eq 0 ]
