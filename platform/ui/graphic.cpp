/*
 * Decides whether a graphic shows at all and keeps a texture's recorded size consistent.
 */
#include "platform/ui/graphic.h"

#include "platform/ui/canvas.h"

namespace tv {

bool Graphic::IsDrawn() const {
  if (!isActiveAndEnabled()) return false;
  const Canvas* root = nullptr;
  // Climbs to the top without stopping, so the highest canvas decides and a disabled nested one is
  // ignored.
  for (Transform* t = transform(); t; t = t->parent())
    if (const Canvas* c = t->gameObject()->GetComponent<Canvas>()) root = c;
  return root && root->enabled();
}

void RawImage::SetTexture(std::string name, int width, int height) {
  texture = std::move(name);
  const bool valid = !texture.empty() && width > 0 && height > 0;
  textureWidth = valid ? width : 0;
  textureHeight = valid ? height : 0;
}

}  // namespace tv
