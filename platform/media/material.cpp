// The process-wide texture registry.

#include "platform/media/material.h"

#include <unordered_map>

namespace tv {

namespace {
// Hands out one shared texture per name from a map that owns them; Get creates a missing entry,
// while Find returns null.
std::unordered_map<std::string, std::unique_ptr<Texture>>& Registry() {
  static std::unordered_map<std::string, std::unique_ptr<Texture>> textures;
  return textures;
}
}  // namespace

Texture* Texture::Get(const std::string& name, int width, int height) {
  auto& r = Registry();
  auto it = r.find(name);
  if (it != r.end()) return it->second.get();
  auto t = std::make_unique<Texture>(name, width, height);
  // The pointer is taken before the move empties t, and stays valid when the map rehashes because
  // the texture itself does not move.
  Texture* raw = t.get();
  r.emplace(name, std::move(t));
  return raw;
}

Texture* Texture::Find(const std::string& name) {
  auto& r = Registry();
  auto it = r.find(name);
  return it == r.end() ? nullptr : it->second.get();
}

}  // namespace tv
