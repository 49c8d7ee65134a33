#pragma once
// Layers: 32 numbered layers an object sits on (GameObject::layer), with names for the ones a
// project uses. Masks are plain ints, one bit per layer; kAllLayers selects every layer.
//
// Layer 0 is "Default" and cannot be renamed away; the rest start unnamed. Names are process-wide
// statics (set once at start-up from the game's settings); ResetNames() restores the defaults.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tv {

inline constexpr int kAllLayers = ~0;
inline constexpr int kLayerCount = 32;

// A layer mask as an editor field. Converts to and from a plain int mask.
struct LayerMask {
  int value = 0;

  constexpr LayerMask() = default;
  constexpr LayerMask(int mask) : value(mask) {}
  constexpr operator int() const { return value; }

  // The index of the layer with this name, or -1 when no layer has it.
  static int NameToLayer(std::string_view name);
  // The name of layer `layer`, or "" when it is unnamed or out of range.
  static std::string LayerToName(int layer);
  // The mask of the named layers. A name that no layer has adds nothing (and is logged once).
  static int GetMask(std::initializer_list<std::string_view> names);
  // Names layer `index` (0..31). Throws std::out_of_range for a bad index and
  // std::invalid_argument when another layer already has the name or when layer 0 would lose
  // "Default". An empty name clears the layer's name.
  static void SetLayerName(int index, std::string name);
  // Layer 0 "Default", every other layer unnamed.
  static void ResetNames();
};

}  // namespace tv
