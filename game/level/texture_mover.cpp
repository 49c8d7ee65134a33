#include "game/level/texture_mover.h"

#include "platform/engine/time.h"
#include "platform/media/renderer.h"

void TextureMover::RemapRefs(const tv::CloneMap& map) { map.Remap(rend); }

void TextureMover::Start() { rend = GetComponent<tv::Renderer>(); }

void TextureMover::Update() {
  tv::Renderer* r = rend.get();
  if (!r) return;
  // Game time since the game started, not since this object did: every scroller of a kind keeps
  // the same phase, whenever its road piece was spawned.
  const float offset = float(tv::Time::time() * double(scrollSpeed));
  r->material()->mainTextureOffset = tv::Vec2(0, offset);
}
