#include "game/level/texture_mover.h"

#include "platform/engine/time.h"
#include "platform/media/renderer.h"

void TextureMover::RemapRefs(const tv::CloneMap& map) { map.Remap(rend); }

void TextureMover::Start() {
  rend = GetComponent<tv::Renderer>();
  startTime_ = tv::Time::time();
}

void TextureMover::Update() {
  tv::Renderer* r = rend.get();
  if (!r) return;
  const float offset = float((tv::Time::time() - startTime_) * double(scrollSpeed));
  r->material()->mainTextureOffset = tv::Vec2(0, offset);
}
