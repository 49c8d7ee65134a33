#pragma once
// A count over a group of fighters (an enemy group, the bosses): the number of members still
// standing, in a label floating `height` above the middle of them (it follows them when they
// charge), blank once the group is gone.

#include <vector>

#include "platform/engine/game_object.h"
#include "platform/media/text_label_3d.h"

namespace combat {

class GroupCountLabel : public tv::Behaviour<GroupCountLabel> {
 public:
  tv::Ref<tv::Transform> members;  // the container whose children are the group
  // Or a list that outlives the label (the bosses leave their container when they charge).
  const std::vector<tv::Ref<tv::GameObject>>* list = nullptr;
  tv::Ref<tv::TextLabel3D> label;
  float height = 2.4f;

  void LateUpdate() override;
  void RemapRefs(const tv::CloneMap& map) override;

  // Puts a white, outlined label under `root` counting the children of `members` (so the label is
  // not one of them), starting at `at` (local to root) until the members are counted.
  static GroupCountLabel* AddTo(tv::GameObject* root, tv::Transform* members, tv::Vec3 at, float height);

 private:
  void Count(const tv::GameObject* g, int& n, tv::Vec3& sum) const;

 public:

 private:
  int shown_ = -1;
};

}  // namespace combat
