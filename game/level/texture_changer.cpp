#include "game/level/texture_changer.h"

#include "platform/media/renderer.h"

void TextureChanger::Start() {
  tv::GameObject* target = ramp.get();
  tv::Renderer* r = target ? target->GetComponent<tv::Renderer>() : nullptr;
  if (!r || textures.empty()) return;  // nothing to cycle
  rampRenderer_ = r;
  textureMaterial = r->material();
  materialHold_ = r->sharedMaterial;
  StartRoutine(ChangeTexture());
}

tv::Routine TextureChanger::ChangeTexture() {
  // One step per wait; the loop stands in for starting a fresh routine after each step.
  while (true) {
    co_await tv::WaitSeconds(timeBetweenChange);
    if (!rampRenderer_) co_return;  // the ramp went with its road piece
    if (textures.empty()) continue;  // emptied while running: nothing to show this step
    if (textureIndex < 0 || textureIndex >= int(textures.size())) textureIndex = 0;
    textureMaterial->mainTexture = textures[size_t(textureIndex)];
    textureIndex = textureIndex == int(textures.size()) - 1 ? 0 : textureIndex + 1;
  }
}
