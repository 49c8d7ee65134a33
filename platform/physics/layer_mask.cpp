/*
 * Keeps one process-wide table of layer names and turns names into layer indices and bit masks.
 * Masks are built on the name lookup, and renaming uses that same lookup to keep a name on a
 * single layer.
 */
#include "platform/physics/layer_mask.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "platform/engine/log.h"

namespace tv {
namespace {

// Built on the first call, so static initialisers elsewhere already find layer 0 named.
std::array<std::string, kLayerCount>& Names() {
  static std::array<std::string, kLayerCount> names = [] {
    std::array<std::string, kLayerCount> n;
    n[0] = "Default";
    return n;
  }();
  return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  // Unnamed layers hold an empty string, so an empty name would otherwise match the first of them.
  if (name.empty()) return -1;
  auto& names = Names();
  for (int i = 0; i < kLayerCount; ++i)
    if (names[size_t(i)] == name) return i;
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  return Names()[size_t(layer)];
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  unsigned mask = 0;
  for (std::string_view n : names) {
    int layer = NameToLayer(n);
    if (layer < 0) {
      // Once per name: masks are often built every frame.
      static std::vector<std::string> warned;
      if (std::find(warned.begin(), warned.end(), n) == warned.end()) {
        warned.emplace_back(n);
        Log::Warn("PHYSICS: no layer is named '{}'; it adds nothing to the mask", n);
      }
      continue;
    }
    // Layers 0 and 3 give 1 | 8 = 9. Layer 31 sets the top bit, hence the unsigned arithmetic.
    mask |= 1u << unsigned(layer);
  }
  return int(mask);
}

void LayerMask::SetLayerName(int index, std::string name) {
  if (index < 0 || index >= kLayerCount)
    throw std::out_of_range("layer index " + std::to_string(index) + " is outside 0..31");
  if (index == 0 && name != "Default") throw std::invalid_argument("layer 0 is always named 'Default'");
  // Clearing skips the duplicate check, since many layers may be unnamed at once.
  if (!name.empty()) {
    int existing = NameToLayer(name);
    if (existing >= 0 && existing != index)
      throw std::invalid_argument("layer name '" + name + "' already names layer " + std::to_string(existing));
  }
  Names()[size_t(index)] = std::move(name);
}

void LayerMask::ResetNames() {
  auto& names = Names();
  for (auto& n : names) n.clear();
  names[0] = "Default";
}

}  // namespace tv
