#!/usr/bin/env bash
# Redraws docs/screenshots/ with the program itself: every picture is a scripted run of the game
# (examples/ or a small script written here) stopped at the frame that shows the scene.
# Usage: scripts/screenshots.sh [build dir] [name ...]   (needs Xvfb and xauth)
# With names (menu, hammer, …) only those pictures are redrawn.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/release}/tarnvale"
only=" ${*:2} "
out="$root/docs/screenshots"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"

shot() {  # name frames script [more play options]
  local name="$1" frames="$2" script="$3"
  shift 3
  [[ "$only" == "  " || "$only" == *" $name "* ]] || return 0
  bash "$root/scripts/with_xvfb.sh" "$bin" play --mute --msaa 4 --script "$script" --frames "$frames" \
    --screenshot "$out/$name.png" "$@" >/dev/null 2>"$tmp/$name.log" || { cat "$tmp/$name.log" >&2; exit 1; }
  echo "$name.png"
  drawn+=" $name"
}
drawn=""

# A run of the given level started from the menu and played straight down the middle.
straight() {  # level -> script path
  local f="$tmp/straight_$1.json"
  printf '{"seed":7,"level":%d,"keys":{"PlayerCount":40},"inputs":[{"frame":5,"action":"button","name":"PlayButton"},{"frame":10,"action":"button","name":"StartButton"}],"probes":[{"frame":1,"fields":["state"]}]}' "$1" >"$f"
  echo "$f"
}

menu="$tmp/menu.json"
printf '{"seed":7,"level":17,"keys":{"PlayerCount":5},"inputs":[{"frame":5,"action":"button","name":"PlayButton"}],"probes":[{"frame":1,"fields":["state"]}]}' >"$menu"
shot menu 60 "$menu"
menu720="$tmp/menu720.json"
sed 's/"level":17,/"level":17,"screen":{"width":720,"height":960},/' "$menu" >"$menu720"
shot menu_720x960 60 "$menu720"
shot doors 250 "$root/examples/squad_door_saw_hole.json"
shot saw 470 "$root/examples/squad_door_saw_hole.json"
shot hole 960 "$root/examples/squad_door_saw_hole.json"
shot hammer 470 "$root/examples/hazard_hammer.json"
shot spin_stick 470 "$root/examples/hazard_spin_stick.json"
shot sliding_spikes 395 "$(straight 1)"
shot saw_spin 185 "$(straight 4)"
shot cubes 585 "$(straight 4)"
shot running_spikes 200 "$(straight 18)"
shot spikes 760 "$root/examples/fortress_lost_fight.json"
shot rollers 195 "$(straight 11)"
shot spike_pits 560 "$(straight 18)"
shot swing_spike 440 "$(straight 10)"
shot conveyor 520 "$(straight 13)"
# The cannon at the road's edge, two taps after the squad comes up to it: a ball on its way.
cannon="$tmp/cannon.json"
printf '{"seed":7,"level":13,"keys":{"PlayerCount":40},"inputs":[{"frame":5,"action":"button","name":"PlayButton"},{"frame":10,"action":"button","name":"StartButton"},{"frame":1196,"action":"press","x":270,"y":300},{"frame":1197,"action":"release"},{"frame":1206,"action":"press","x":270,"y":300},{"frame":1207,"action":"release"}],"probes":[{"frame":1,"fields":["state"]}]}' >"$cannon"
shot cannon 1212 "$cannon"
shot enemy_clash 800 "$root/examples/combat_clash_one_for_one.json"
shot boss_fight 1420 "$root/examples/fortress_lost_fight.json"
shot dance 1500 "$root/examples/fortress_won_level.json"
shot level_complete 1705 "$root/examples/fortress_won_level.json"
shot game_over 1546 "$root/examples/fortress_lost_fight.json"
# The game over once the interstitial is closed, its retry button revealed after the wait.
retry="$tmp/retry.json"
sed 's/"inputs": *\[/"inputs":[{"frame":1560,"action":"closeAd"},/' "$root/examples/fortress_lost_fight.json" >"$retry"
shot game_over_retry 1900 "$retry"
# The level complete screen with its next button, the settings and the quit prompt of the back key.
shot level_complete_next 2000 "$root/examples/fortress_won_level.json"
settings="$tmp/settings.json"
printf '{"seed":7,"level":2,"inputs":[{"frame":5,"action":"button","name":"PlayButton"},{"frame":20,"action":"button","name":"SettingsButton"}],"probes":[{"frame":1,"fields":["state"]}]}' >"$settings"
shot settings 60 "$settings"
quit="$tmp/quit.json"
printf '{"seed":7,"level":2,"inputs":[{"frame":5,"action":"button","name":"PlayButton"},{"frame":40,"action":"back"}],"probes":[{"frame":1,"fields":["state"]}]}' >"$quit"
shot quit 80 "$quit"
# The boosters: the examples fire them well after the launch view has gone.
shot rocket 922 "$root/examples/boosters_rocket_homes.json"
shot arrows 522 "$root/examples/boosters_arrow_volley_three.json"
shot rocket_hit 975 "$root/examples/boosters_rocket_homes.json"
shot shield 560 "$root/examples/boosters_shield_saves_squad.json"
# The shop opened by an arrow button with no arrows left, and a purchase the coins do not cover; the
# colour wheel caught turning. The terms view's Play ends the launch at once.
shop="$tmp/shop.json"
printf '{"seed":7,"keys":{"Coin":349,"ArrowBooster":0},"inputs":[{"frame":5,"action":"button","name":"PlayButton"},{"frame":20,"action":"button","name":"ArrowBoosterButton"},{"frame":40,"action":"button","name":"ArrowSectionBuy5"}],"probes":[{"frame":1,"fields":["state"]}]}' >"$shop"
shot shop 60 "$shop"
wheel="$tmp/wheel.json"
printf '{"seed":7,"keys":{"ColorNumber":3},"inputs":[{"frame":5,"action":"button","name":"PlayButton"},{"frame":20,"action":"button","name":"ColorSpinnerButton"}],"probes":[{"frame":1,"fields":["state"]}]}' >"$wheel"
shot wheel 64 "$wheel"
# The key box with three keys: two boxes opened, their coins on the way to the counter.
keybox="$tmp/keybox.json"
printf '{"seed":7,"keys":{"Keys":3},"inputs":[{"frame":5,"action":"button","name":"PlayButton"},{"frame":40,"action":"button","name":"KeyBox1"},{"frame":60,"action":"button","name":"KeyBox5"}],"probes":[{"frame":1,"fields":["state"]}]}' >"$keybox"
shot key_box 90 "$keybox"
# The surprise gift box offered over level 5's menu after next at stored level 4, and opened by its
# video (an arrow); the level-complete screen with its native panel (the second level end of the
# run: the first asks for the ad); the quit prompt, and with an exit native ad waiting its native panel.
shot gift_box 2330 "$root/examples/rewards_gift_box_level_4.json"
shot gift_box_opened 2600 "$root/examples/rewards_gift_box_level_4.json"
shot level_complete_native 4200 "$root/examples/rewards_native_panel_level_complete.json"
shot quit_prompt 158 "$root/examples/back_key_menu_panels.json"
shot exit_native_ad 82 "$root/examples/back_key_exit_native_ad.json"
shot band_woods 300 "$(straight 2)"
shot band_autumn 300 "$(straight 17)"
shot band_snow 300 "$(straight 35)"
for name in "${@:2}"; do
  [[ "$drawn " == *" $name "* ]] || { echo "screenshots: no picture is named $name" >&2; exit 2; }
done
