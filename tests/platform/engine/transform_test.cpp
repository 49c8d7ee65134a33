// Transforms: world poses across reparenting, the Euler convention, hierarchy edits.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "tests/platform/engine/probe.h"

using namespace tv;

namespace {
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(Transform, ReparentKeepsTheWorldPoseOrTheLocalOneOnRequest) {
  Engine e;
  Transform* squad = GameObject::Create("squad")->transform();
  squad->SetPosition(Vec3(2, 0, 10));
  squad->SetEulerAngles(Vec3(0, 90, 0));
  squad->SetLocalScale(Vec3(2));
  Transform* runner = GameObject::Create("runner")->transform();
  runner->SetPosition(Vec3(3, 1, 4));

  runner->SetParent(squad);
  ExpectNear(runner->position(), Vec3(3, 1, 4));
  ExpectNear(runner->lossyScale(), Vec3(1));
  // Local offset (0,0,1) on a squad yawed 90 degrees and scaled 2 lands 2 units along +X.
  ExpectNear(squad->TransformPoint(Vec3(0, 0, 1)), Vec3(4, 0, 10));
  ExpectNear(squad->InverseTransformPoint(Vec3(4, 0, 10)), Vec3(0, 0, 1));

  Transform* other = GameObject::Create("other")->transform();
  other->SetLocalPosition(Vec3(1, 0, 0));
  other->SetParent(squad, false);
  ExpectNear(other->localPosition(), Vec3(1, 0, 0));
  ExpectNear(other->position(), Vec3(2, 0, 8));

  runner->SetParent(nullptr);
  ExpectNear(runner->position(), Vec3(3, 1, 4));
  EXPECT_EQ(squad->childCount(), 1);
}

TEST(Transform, EulerAnglesFollowTheDocumentedConvention) {
  // A positive yaw turns +Z towards +X.
  ExpectNear(EulerToQuat(Vec3(0, 90, 0)) * Vec3(0, 0, 1), Vec3(1, 0, 0));
  // A positive pitch turns +Z down (towards -Y); a positive roll turns +X towards +Y.
  ExpectNear(EulerToQuat(Vec3(90, 0, 0)) * Vec3(0, 0, 1), Vec3(0, -1, 0));
  ExpectNear(EulerToQuat(Vec3(0, 0, 90)) * Vec3(1, 0, 0), Vec3(0, 1, 0));
  ExpectNear(LookRotation(Vec3(-1, 0, 0)) * Vec3(0, 0, 1), Vec3(-1, 0, 0));

  const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 270, 0}, {350, 45, 5}, {30, 180, 0}};
  for (const Vec3& euler : cases) {
    SCOPED_TRACE(testing::Message() << euler.x << "," << euler.y << "," << euler.z);
    Vec3 back = QuatToEuler(EulerToQuat(euler));
    // Same rotation, and angles reported in [0, 360).
    ExpectNear(EulerToQuat(back) * Vec3(1, 2, 3), EulerToQuat(euler) * Vec3(1, 2, 3));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
  }
  ExpectNear(QuatToEuler(EulerToQuat(Vec3(10, 20, 30))), Vec3(10, 20, 30));
  EXPECT_NEAR(WrapAngle(270), -90, 1e-4f);
}

TEST(Transform, HierarchyEditsAndActivationThroughTheParent) {
  tvtest::Log log;
  Engine e;
  Transform* root = GameObject::Create("root")->transform();
  Transform* a = GameObject::Create("a", root)->transform();
  Transform* b = GameObject::Create("b", root)->transform();
  Transform* c = GameObject::Create("c", root)->transform();
  c->SetSiblingIndex(0);
  EXPECT_EQ(root->GetChild(0), c);
  EXPECT_EQ(root->GetChild(2), b);
  EXPECT_EQ(b->GetSiblingIndex(), 2);
  EXPECT_EQ(root->Find("a"), a);
  EXPECT_EQ(root->Find("zzz"), nullptr);

  root->SetParent(a);  // would make a cycle: refused
  EXPECT_EQ(root->parent(), nullptr);

  // Moving under an inactive parent deactivates; moving back reactivates.
  GameObject* hidden = GameObject::Create("hidden");
  hidden->SetActive(false);
  auto* p = b->gameObject()->AddComponent<tvtest::ProbeComponent>();
  p->log = &log;
  log.clear();
  b->SetParent(hidden->transform());
  EXPECT_FALSE(b->gameObject()->activeInHierarchy());
  b->SetParent(root);
  EXPECT_EQ(log, (tvtest::Log{"probe.OnDisable", "probe.OnEnable"}));
}
