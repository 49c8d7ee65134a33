#!/usr/bin/env bash
# A corpus of damaged saved games, every kind the store must survive, each played by the bot
# (`tarnvale sim`) under a time limit. Prints the figures: crashes, hangs, sanitizer reports,
# multi-line reports, and what was salvaged from the files set aside. Exits 1 on any crash, hang,
# sanitizer report, multi-line report, or a store left unusable.
#
#   scripts/damaged_stores.sh            the whole corpus: every page, every log frame
#   ROUNDS=10 scripts/damaged_stores.sh  ten times over with fresh garbage (make soak)
#   scripts/damaged_stores.sh --short    one case of each kind (make test)
#   TARNVALE_BIN=build/asan/tarnvale scripts/damaged_stores.sh
set -uo pipefail
cd "$(dirname "$0")/.."

SHORT=0
[ "${1:-}" = "--short" ] && SHORT=1
BIN="${TARNVALE_BIN:-build/release/tarnvale}"
JOBS="${JOBS:-$(nproc)}"
[ -x "$BIN" ] || { echo "damaged stores: no program at $BIN (build first)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "damaged stores: needs the sqlite3 tool" >&2; exit 2; }
WORK="$(mktemp -d "${TMPDIR:-/tmp}/tv-damaged-XXXXXX")"
[ -n "${KEEP:-}" ] && echo "keeping $WORK" >&2 || trap 'rm -rf "$WORK"' EXIT

# Two saved games to damage: one checkpointed into prefs.db, one whose last writes sit in the log
# (the process was killed).
base="$WORK/base"
"$BIN" sim --levels 6 --bot steady --seed 3 --data-dir "$base" >/dev/null 2>&1
sqlite3 "$base/prefs.db" "INSERT OR REPLACE INTO prefs VALUES ('LEVEL', 5)" || exit 2
for i in $(seq 1 300); do echo "INSERT OR REPLACE INTO prefs VALUES ('tv.filler.$i', '$(printf '%040d' "$i")');"; done |
  sqlite3 "$base/prefs.db"
walbase="$WORK/walbase"
mkdir -p "$walbase"
cp "$base/prefs.db" "$walbase/"
"$BIN" sim --levels 40 --bot steady --seed 5 --data-dir "$walbase" >/dev/null 2>&1 &
sleep 0.4
kill -9 $! 2>/dev/null
wait $! 2>/dev/null
PAGES=$(( $(stat -c %s "$base/prefs.db") / 4096 ))

n=0
new_case() {  # kind, source dir; sets d to the new case's data dir
  n=$((n + 1))
  local c="$WORK/case$(printf '%04d' "$n")"
  mkdir -p "$c/data"
  cp "$2"/prefs.db* "$c/data/" 2>/dev/null
  echo "$1" >"$c/kind"
  d="$c/data"
}
zero() { dd if=/dev/zero of="$1" bs=1 seek="$2" count="$3" conv=notrunc status=none; }
junk() { head -c "$3" /dev/urandom | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
stride=1
[ "$SHORT" = 1 ] && stride=$PAGES

ROUNDS="${ROUNDS:-1}"
for ((round = 0; round < ROUNDS; round++)); do
for ((p = 0; p < PAGES; p += stride)); do
  [ "$round" = 0 ] && { new_case "zeroed page" "$base"; zero "$d/prefs.db" $((p * 4096)) 4096; }
  new_case "garbage page" "$base"; junk "$d/prefs.db" $((p * 4096 + 16 + RANDOM % 2000)) $((100 + RANDOM % 2000))
done
new_case "garbage header" "$base"; junk "$d/prefs.db" 0 100
for frac in 2 3 5 7; do
  new_case "cut file" "$base"; truncate -s $(( $(stat -c %s "$d/prefs.db") * (frac - 1) / frac )) "$d/prefs.db"
  [ "$SHORT" = 1 ] && break
done
new_case "empty file" "$base"; : >"$d/prefs.db"
new_case "random bytes" "$base"; head -c 20000 /dev/urandom >"$d/prefs.db"
new_case "another shape" "$base"; rm -f "$d/prefs.db"; sqlite3 "$d/prefs.db" "CREATE TABLE prefs (a, b, c); INSERT INTO prefs VALUES (1, 2, 3)"
WALSIZE=$(stat -c %s "$walbase/prefs.db-wal" 2>/dev/null || echo 0)
FRAMES=$(( (WALSIZE - 32) / (24 + 4096) ))
wstride=1
[ "$SHORT" = 1 ] && wstride=$(( FRAMES > 1 ? FRAMES / 2 : 1 ))
for ((f = 0; f < FRAMES; f += wstride)); do
  new_case "damaged log frame" "$walbase"; junk "$d/prefs.db-wal" $((32 + f * (24 + 4096) + RANDOM % 4000)) 64
done
done
new_case "garbage log header" "$walbase"; junk "$d/prefs.db-wal" 0 32
new_case "cut log" "$walbase"; truncate -s $((WALSIZE / 2)) "$d/prefs.db-wal"
new_case "empty file with its log" "$walbase"; : >"$d/prefs.db"
# A huge squad-upgrade level plays with the largest squad, which takes the bot half a minute a
# level: the long mode only (the tests check the squad stays bounded).
big="PlayerCount|2147483647"
[ "$SHORT" = 1 ] && big="PlayerCount|-1"
for v in "Coin|1099511627776" "$big" "LEVEL|-5" "LEVEL|2147483647" "Keys|2147483647" \
         "Coin|'a text'" "ColorNumber|99" "Terms|7" "ShiledBooster|-2147483648" "Coin|2.5e300" \
         "DailySpinTimerEndDate|zeroblob(1000000)" "SOUNDS|-1"; do
  new_case "out-of-range ${v%%|*}" "$base"
  sqlite3 "$d/prefs.db" "INSERT OR REPLACE INTO prefs VALUES ('${v%%|*}', ${v#*|})"
done

run_case() {
  local c="$1" status
  timeout -k 5 300 "$BIN" sim --levels 2 --bot steady --seed 1 --data-dir "$c/data" >"$c/out" 2>"$c/err"
  status=$?
  echo "$status" >"$c/status"
  sqlite3 "$c/data/prefs.db" "PRAGMA quick_check" >"$c/check" 2>&1 || true
  # The next launch finds a sound store and nothing to report.
  timeout -k 5 300 "$BIN" sim --levels 1 --bot steady --seed 2 --data-dir "$c/data" >/dev/null 2>"$c/err2"
  echo $? >"$c/status2"
}
export -f run_case
export BIN
start=$(date +%s%N)
ls -d "$WORK"/case* | xargs -P "$JOBS" -I{} bash -c 'run_case {}'
secs=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')

stalled=0 crashes=0 hangs=0 sanitizer=0 multiline=0 unusable=0 reported=0 setaside=0 carried=0 both=0 again=0
for c in "$WORK"/case*; do
  s=$(cat "$c/status")
  kind=$(cat "$c/kind")
  if [ "$s" -eq 124 ] || [ "$s" -eq 137 ]; then hangs=$((hangs + 1)); echo "hang: $kind ($c)" >&2
  elif [ "$s" -eq 3 ]; then stalled=$((stalled + 1))  # a level without a result: the bot's business
  elif [ "$s" -ne 0 ]; then crashes=$((crashes + 1)); echo "exit $s: $kind: $(tail -c 300 "$c/err")" >&2; fi
  if grep -qE "runtime error:|AddressSanitizer|LeakSanitizer" "$c/err" "$c/err2"; then
    sanitizer=$((sanitizer + 1)); echo "sanitizer: $kind: $(grep -m1 -E 'runtime error:|Sanitizer' "$c/err" "$c/err2")" >&2
  fi
  # Every line of the log starts with its time stamp; the sim's progress bar (carriage returns and
  # an erase-line escape) and its own closing lines ("tarnvale sim: ...") are not reports.
  if tr '\r' '\n' <"$c/err" | grep -v $'^\e\\[K' | grep -v -e '^$' -e '^tarnvale ' | grep -qv '^\['; then
    multiline=$((multiline + 1)); echo "multi-line report: $kind" >&2
  fi
  [ "$(cat "$c/check")" = ok ] || { unusable=$((unusable + 1)); echo "unusable after: $kind: $(cat "$c/check")" >&2; }
  [ "$(cat "$c/status2")" -eq 0 ] || [ "$(cat "$c/status2")" -eq 3 ] || { unusable=$((unusable + 1)); echo "next launch failed: $kind" >&2; }
  grep -q "store:" "$c/err2" && ! grep -q "out-of-range" "$c/kind" && { again=$((again + 1)); echo "reported again on the next launch: $kind: $(grep -m1 store: "$c/err2")" >&2; }
  grep -q "store:" "$c/err" && reported=$((reported + 1))
  if grep -q "moved the old file aside" "$c/err"; then
    setaside=$((setaside + 1))
    k=$(grep -o 'carried [0-9]*' "$c/err" | head -1 | grep -o '[0-9]*')
    carried=$((carried + ${k:-0}))
    grep -q "(LEVEL and Coin among them" "$c/err" && both=$((both + 1))
  fi
done
total=$(ls -d "$WORK"/case* | wc -l)
kinds=$(cat "$WORK"/case*/kind | sort -u | wc -l)
echo "damaged stores: $total stores of $kinds kinds played in $secs s: $crashes crashes, $hangs hangs, $sanitizer sanitizer reports, $multiline multi-line reports, $unusable left unusable, $again reported again next launch, $stalled runs with a stalled level"
echo "damaged stores: $reported reported; $setaside set aside, LEVEL and Coin carried out of $both of them, $carried keys carried in all (of $(( 300 + 17 )) per store)"
[ "$crashes" -eq 0 ] && [ "$hangs" -eq 0 ] && [ "$sanitizer" -eq 0 ] && [ "$multiline" -eq 0 ] && [ "$unusable" -eq 0 ] && [ "$again" -eq 0 ]
