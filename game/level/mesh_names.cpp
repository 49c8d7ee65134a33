/*
 * Holds the fixed list of mesh names and checks names from data files against it, so a misspelt
 * mesh stops the load with a readable error.
 */
#include "game/level/mesh_names.h"

#include <algorithm>
#include <array>

namespace pieces {
namespace {

// Add a mesh here and to the window's mesh table together.
constexpr std::array<std::string_view, 29> kMeshNames = {
    "cube", "sphere", "cylinder", "plane", "quad", "capsule", "runner", "enemy", "boss", "door", "saw",
    "spike", "hammer", "roller", "hole", "key", "coin", "fortress", "cannon", "breakable", "crate",
    "gate", "flag", "arrow", "rocket", "shield_dome", "gantry", "pendulum", "slot"};

}  // namespace

// The span points into a constant array with static storage, so callers may keep it for the whole
// run.
std::span<const std::string_view> MeshNames() { return kMeshNames; }

bool IsMeshName(std::string_view name) {
  return std::find(kMeshNames.begin(), kMeshNames.end(), name) != kMeshNames.end();
}

std::string ReadMeshName(const data::JsonReader& r) {
  std::string name = r.String();
  if (!IsMeshName(name)) {
    std::string names;
    // The first name gets no separator, giving "cube, sphere, cylinder" and so on.
    for (std::string_view n : kMeshNames) names += std::string(names.empty() ? "" : ", ") + std::string(n);
    r.Fail("expected a mesh (one of " + names + "), found \"" + name + "\"");
  }
  return name;
}

}  // namespace pieces
