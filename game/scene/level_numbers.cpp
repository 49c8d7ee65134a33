#include "game/scene/level_numbers.h"

#include <string>

namespace scene {

void LevelNumbers::LateUpdate() {
  tv::Text* s = source.get();
  if (!s) return;
  if (tv::Text* c = current.get(); c && c->text != s->text) c->text = s->text;
  tv::Text* n = next.get();
  if (!n) return;
  // The text is the level in decimal; anything else (nothing set yet) leaves the next number empty.
  long long level = 0;
  bool digits = !s->text.empty() && s->text.size() < 10;
  for (char ch : s->text) {
    if (ch < '0' || ch > '9') digits = false;
    else level = level * 10 + (ch - '0');
  }
  std::string want = digits ? std::to_string(level + 1) : std::string();
  if (n->text != want) n->text = want;
}

void LevelNumbers::RemapRefs(const tv::CloneMap& map) {
  map.Remap(source);
  map.Remap(current);
  map.Remap(next);
}

}  // namespace scene
