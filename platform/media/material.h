#pragma once
// Materials and textures. Textures are names the desktop front-end knows how to make ("runner_1",
// "road", "fort_0", ...) with a pixel size; they live for the whole process in one registry, so a
// Ref<Texture> never goes stale. A Material is shared: renderers hold it by std::shared_ptr, and a
// change to its fields shows on every renderer that holds it.

#include <memory>
#include <string>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace tv {

class Texture final : public Object {
 public:
  std::string name;
  int width = 256;
  int height = 256;

  // The process-wide texture of that name, made on first use (a size given later is ignored).
  static Texture* Get(const std::string& name, int width = 256, int height = 256);
  static Texture* Find(const std::string& name);

  Texture(std::string n, int w, int h) : name(std::move(n)), width(w), height(h) {}
};

class Material final : public Object {
 public:
  std::string name;
  // What the desktop draws it with: "standard" (lit), "unlit", "particle" (additive, unlit).
  std::string shader = "standard";
  Color color = Colors::White;
  std::string mainTexture;  // a texture name; empty: plain colour
  Vec2 mainTextureOffset{0, 0};
  Vec2 mainTextureScale{1, 1};
  Color emission = Colors::Black;

  Material() = default;
  explicit Material(std::string n, Color c = Colors::White) : name(std::move(n)), color(c) {}
  // A copy has its own identity (and a name ending in " (Instance)" when made by Renderer::material).
  Material(const Material&) = default;

  static std::shared_ptr<Material> Create(std::string name, Color color = Colors::White) {
    return std::make_shared<Material>(std::move(name), color);
  }

  void SetMainTexture(const Texture* t) { mainTexture = t ? t->name : std::string(); }
  // The registry's texture for mainTexture, or null when none is set.
  Texture* GetMainTexture() const { return mainTexture.empty() ? nullptr : Texture::Get(mainTexture); }
};

}  // namespace tv
