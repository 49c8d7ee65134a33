#pragma once
// Cycles the material of `ramp`'s renderer through `textures` in order, one step every
// `timeBetweenChange` seconds of game time (so it stops at time scale 0).

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/game_object.h"

namespace tv {
class Material;
}

class TextureChanger : public tv::Behaviour<TextureChanger> {
 public:
  tv::Ref<tv::GameObject> ramp;
  std::vector<std::string> textures;
  float timeBetweenChange = 0.1f;
  int textureIndex = 0;  // the next texture to show
  tv::Material* textureMaterial = nullptr;  // the ramp renderer's own material, taken on start

  void Start() override;
  void RemapRefs(const tv::CloneMap& map) override { map.Remap(ramp); }

 private:
  tv::Routine ChangeTexture();
  tv::Ref<tv::Component> rampRenderer_;
  // Keeps `textureMaterial` alive should the renderer be given another material later.
  std::shared_ptr<tv::Material> materialHold_;
};
