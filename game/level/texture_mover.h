#pragma once
// Scrolls the main texture of the renderer on the same object along v: the offset is the game time
// since the game started times `scrollSpeed`, so it stops at time scale 0.

#include "platform/engine/game_object.h"

namespace tv {
class Renderer;
}

class TextureMover : public tv::Behaviour<TextureMover> {
 public:
  float scrollSpeed = 0.5f;
  tv::Ref<tv::Renderer> rend;  // taken from the same object on start

  void Start() override;
  void Update() override;
  void RemapRefs(const tv::CloneMap& map) override;
};
