#pragma once
// The fortress at the end of every level, built from its "fortress" entry in assets/levels.json:
// a tree of named parts laid out along +z from the piece's origin. Each part is an object; its
// entry gives a place, a scale, optionally a model, a physics layer and a trigger box:
//
//   {"kind": "fortress", "name": "Fortress", "position": [0, 0, 5], "color": [0.55, 0.5, 0.45],
//    "parts": [
//      {"name": "FinishLine", "position": [0, 1, 0], "layer": "FinishLine", "trigger": [10, 2, 1],
//       "children": [{"name": "FinishStripe", "mesh": "cube", "color": [1, 1, 1], …}]},
//      {"name": "EndTrigger", …}, …]}
//
// A part's model takes the fortress's colour unless it gives its own. The parts every fortress
// needs are listed in kFortressLayout; the fortress's behaviour finds them by name.

#include <array>

#include "platform/engine/game_object.h"

// The named parts: the finish line, the end trigger where the boss group is made, the boss area
// and the boss group's parent, the gates with their trigger, the dance area, the keep and its flag.
inline constexpr std::array<const char*, 9> kFortressLayout = {
    "FinishLine", "EndTrigger", "BossArea", "BossGroup", "Gates", "GateTrigger", "DanceArea", "Keep", "Flag"};

struct FortressLayout {
  tv::GameObject* finishLine = nullptr;
  tv::GameObject* endTrigger = nullptr;
  tv::GameObject* bossArea = nullptr;
  tv::GameObject* bossGroup = nullptr;
  tv::GameObject* gates = nullptr;
  tv::GameObject* gateTrigger = nullptr;
  tv::GameObject* danceArea = nullptr;
  tv::GameObject* keep = nullptr;
  tv::GameObject* flag = nullptr;
};

// The parts under a built fortress piece (or one of its copies), by name; absent ones are null.
FortressLayout FindFortressLayout(tv::GameObject* fortress);
