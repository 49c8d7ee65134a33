/*
 * Keeps a head count floating over a group. Each LateUpdate walks the list if one is set, else the
 * container's children, and Count adds up those still standing and their positions.
 */
#include "game/combat/group_count_label.h"

#include <string>

namespace combat {

void GroupCountLabel::LateUpdate() {
  tv::Transform* t = members.get();
  tv::TextLabel3D* l = label.get();
  if (!l) return;
  int n = 0;
  tv::Vec3 sum(0);
  if (list)
    for (const tv::Ref<tv::GameObject>& g : *list) Count(g.get(), n, sum);
  else if (t)
    for (int i = 0; i < t->childCount(); ++i) Count(t->GetChild(i)->gameObject(), n, sum);
  // Two members at x 1 and 3 put the label at x 2. With none left it stays put, which also avoids
  // a division by zero.
  if (n > 0) l->transform()->SetPosition(sum / float(n) + tv::Vec3(0, height, 0));
  // shown_ starts at -1, so even a first count of 0 gets written.
  if (n == shown_) return;
  shown_ = n;
  // Short numbers stay inside the string's own buffer: no allocation while a fight goes on.
  l->text = n > 0 ? std::to_string(n) : std::string();
}

void GroupCountLabel::Count(const tv::GameObject* g, int& n, tv::Vec3& sum) const {
  if (!g || !g->activeSelf() || g->pendingDestroy()) return;
  ++n;
  sum += g->transform()->position();
}

// `list` is not remapped: it points outside the cloned tree.
void GroupCountLabel::RemapRefs(const tv::CloneMap& map) {
  map.Remap(members);
  map.Remap(label);
}

GroupCountLabel* GroupCountLabel::AddTo(tv::GameObject* root, tv::Transform* members, tv::Vec3 at, float height) {
  tv::GameObject* go = tv::GameObject::Create("GroupCount", root->transform());
  go->transform()->SetLocalPosition(at);
  auto* label = go->AddComponent<tv::TextLabel3D>();
  label->characterSize = 1.5f;
  label->faceCamera = true;
  label->outline = true;
  label->color = tv::Colors::White;
  auto* counter = root->AddComponent<GroupCountLabel>();
  counter->members = members;
  counter->label = label;
  counter->height = height;
  return counter;
}

}  // namespace combat
