#!/usr/bin/env bash
# Redraws docs/screenshots/ with the program itself: every picture is a scripted run of the game
# (examples/ or a small script written here) stopped at the frame that shows the scene.
# Usage: scripts/screenshots.sh [build dir]   (needs xvfb-run)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/release}/tarnvale"
out="$root/docs/screenshots"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

shot() {  # name frames script [more play options]
  local name="$1" frames="$2" script="$3"
  shift 3
  xvfb-run -a -s "-screen 0 1280x1024x24" "$bin" play --mute --msaa 4 --script "$script" --frames "$frames" \
    --screenshot "$out/$name.png" "$@" >/dev/null 2>"$tmp/$name.log" || { cat "$tmp/$name.log" >&2; exit 1; }
  echo "$name.png"
}

# A run of the given level started from the menu and played straight down the middle.
straight() {  # level -> script path
  local f="$tmp/straight_$1.json"
  printf '{"seed":7,"level":%d,"keys":{"PlayerCount":40},"inputs":[{"frame":5,"action":"button","name":"PlayButton"},{"frame":10,"action":"button","name":"StartButton"}],"probes":[{"frame":1,"fields":["state"]}]}' "$1" >"$f"
  echo "$f"
}

menu="$tmp/menu.json"
printf '{"seed":7,"level":17,"keys":{"PlayerCount":5},"inputs":[{"frame":5,"action":"button","name":"PlayButton"}],"probes":[{"frame":1,"fields":["state"]}]}' >"$menu"
shot menu 60 "$menu"
shot doors 250 "$root/examples/squad_door_saw_hole.json"
shot saw 470 "$root/examples/squad_door_saw_hole.json"
shot hole 960 "$root/examples/squad_door_saw_hole.json"
shot hammer 470 "$root/examples/hazard_hammer.json"
shot spin_stick 470 "$root/examples/hazard_spin_stick.json"
shot spikes 760 "$root/examples/fortress_lost_fight.json"
shot enemy_clash 800 "$root/examples/combat_clash_one_for_one.json"
shot boss_fight 1420 "$root/examples/fortress_lost_fight.json"
shot dance 1500 "$root/examples/fortress_won_level.json"
shot level_complete 1705 "$root/examples/fortress_won_level.json"
shot game_over 1546 "$root/examples/fortress_lost_fight.json"
shot band_woods 300 "$(straight 2)"
shot band_autumn 300 "$(straight 17)"
shot band_snow 300 "$(straight 35)"
