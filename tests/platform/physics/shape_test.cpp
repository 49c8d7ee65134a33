#include <cstring>
#include <limits>

#include "platform/physics/geometry.h"
#include "tests/platform/physics/physics_fixture.h"

using namespace tv;
using tv::test::PhysicsTest;

namespace {

// One collider placed by a transform, probed with a small sphere.
struct ShapeCase {
  const char* name;
  int kind;  // 0 sphere, 1 box, 2 capsule
  Vec3 position;
  Vec3 euler;
  Vec3 scale;
  Vec3 center;
  Vec3 dims;  // sphere: radius; box: size; capsule: radius, height, direction
  Vec3 probe;
  float probeRadius;
  bool hit;
};

class ShapeOverlap : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeOverlap, ProbeSeesTheWorldShape) {
  const ShapeCase& c = GetParam();
  GameObject* go = GameObject::Create("shape");
  go->transform()->SetPosition(c.position);
  go->transform()->SetEulerAngles(c.euler);
  go->transform()->SetLocalScale(c.scale);
  Collider* col = nullptr;
  if (c.kind == 0) {
    auto* s = go->AddComponent<SphereCollider>();
    s->radius = c.dims.x;
    col = s;
  } else if (c.kind == 1) {
    auto* b = go->AddComponent<BoxCollider>();
    b->size = c.dims;
    col = b;
  } else {
    auto* k = go->AddComponent<CapsuleCollider>();
    k->radius = c.dims.x;
    k->height = c.dims.y;
    k->direction = int(c.dims.z);
    col = k;
  }
  col->center = c.center;
  EXPECT_EQ(Physics::OverlapSphere(c.probe, c.probeRadius).size(), c.hit ? 1u : 0u);
}

const float kR = 0.05f;
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeOverlap,
    ::testing::Values(
        ShapeCase{"SphereEdgeInside", 0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {1.04f, 0, 0}, kR, true},
        ShapeCase{"SphereEdgeOutside", 0, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {1.06f, 0, 0}, kR, false},
        ShapeCase{"SphereScaledByLargestAxis", 0, {0, 0, 0}, {0, 0, 0}, {1, 3, 1}, {0, 0, 0}, {1, 0, 0}, {2.9f, 0, 0}, kR, true},
        ShapeCase{"SphereNegativeScale", 0, {0, 0, 0}, {0, 0, 0}, {-2, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1.9f, 0}, kR, true},
        ShapeCase{"SphereCenterRotatedWithObject", 0, {5, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 2}, {0.5f, 0, 0}, {7, 0, 0}, kR, true},
        ShapeCase{"SphereCenterNotAtUnrotatedPlace", 0, {5, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 2}, {0.5f, 0, 0}, {5, 0, 2}, kR, false},
        ShapeCase{"BoxFaceInside", 1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {2, 1, 4}, {0, 0, 2.04f}, kR, true},
        ShapeCase{"BoxFaceOutside", 1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {2, 1, 4}, {1.1f, 0, 0}, kR, false},
        ShapeCase{"BoxCornerIsRound", 1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {1.2f, 1.2f, 0}, 0.25f, false},
        ShapeCase{"BoxRotatedLongSideAlongX", 1, {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 0}, {2, 1, 4}, {1.9f, 0, 0}, kR, true},
        ShapeCase{"BoxRotatedShortSideAlongZ", 1, {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 0}, {2, 1, 4}, {0, 0, 1.9f}, kR, false},
        ShapeCase{"BoxDiagonalAt45", 1, {0, 0, 0}, {0, 45, 0}, {1, 1, 1}, {0, 0, 0}, {2, 2, 2}, {1.35f, 0, 0}, kR, true},
        ShapeCase{"BoxScaledPerAxis", 1, {0, 0, 0}, {0, 0, 0}, {3, 1, 1}, {0, 0, 0}, {1, 1, 1}, {1.45f, 0, 0}, kR, true},
        ShapeCase{"BoxScaleNotOnOtherAxis", 1, {0, 0, 0}, {0, 0, 0}, {3, 1, 1}, {0, 0, 0}, {1, 1, 1}, {0, 0, 1.45f}, kR, false},
        ShapeCase{"BoxCenterScaled", 1, {0, 0, 0}, {0, 0, 0}, {2, 2, 2}, {0, 0, 3}, {1, 1, 1}, {0, 0, 6.9f}, kR, true},
        ShapeCase{"CapsuleTipAlongY", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 3, 1}, {0, 1.54f, 0}, kR, true},
        ShapeCase{"CapsuleTipCornerIsRound", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 3, 1}, {0.45f, 1.45f, 0}, kR, false},
        ShapeCase{"CapsuleSide", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 3, 1}, {0.54f, 0.9f, 0}, kR, true},
        ShapeCase{"CapsuleAlongX", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 3, 0}, {1.45f, 0, 0}, kR, true},
        ShapeCase{"CapsuleAlongXNotY", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 3, 0}, {0, 1.45f, 0}, kR, false},
        ShapeCase{"CapsuleAlongZRolledToX", 2, {0, 0, 0}, {0, 90, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 3, 2}, {1.45f, 0, 0}, kR, true},
        ShapeCase{"CapsuleHeightScaledByAxis", 2, {0, 0, 0}, {0, 0, 0}, {1, 2, 1}, {0, 0, 0}, {0.5f, 2, 1}, {0, 1.95f, 0}, kR, true},
        ShapeCase{"CapsuleRadiusScaledByCrossAxes", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 3}, {0, 0, 0}, {0.5f, 4, 1}, {1.45f, 0, 0}, kR, true},
        ShapeCase{"CapsuleShortHeightIsASphere", 2, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 0.5f, 1}, {0, 0.98f, 0}, kR, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct PairCase {
  const char* name;
  WorldShape a, b;
  bool overlap;
};

WorldShape MakeSphere(Vec3 c, float r) {
  WorldShape s;
  s.kind = WorldShape::Kind::Sphere;
  s.center = c;
  s.radius = r;
  return s;
}
WorldShape MakeBox(Vec3 c, Vec3 half, float yawDegrees = 0) {
  WorldShape s;
  s.kind = WorldShape::Kind::Box;
  s.center = c;
  s.halfExtents = half;
  s.rotation = EulerToQuat({0, yawDegrees, 0});
  return s;
}
WorldShape MakeCapsule(Vec3 a, Vec3 b, float r) {
  WorldShape s;
  s.kind = WorldShape::Kind::Capsule;
  s.a = a;
  s.b = b;
  s.center = (a + b) * 0.5f;
  s.radius = r;
  return s;
}

class PairOverlap : public ::testing::TestWithParam<PairCase> {};

TEST_P(PairOverlap, IsSymmetricAndExact) {
  const PairCase& c = GetParam();
  EXPECT_EQ(geometry::ShapesOverlap(c.a, c.b), c.overlap);
  EXPECT_EQ(geometry::ShapesOverlap(c.b, c.a), c.overlap);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, PairOverlap,
    ::testing::Values(
        PairCase{"BoxBoxApart", MakeBox({0, 0, 0}, {1, 1, 1}), MakeBox({2.1f, 0, 0}, {1, 1, 1}), false},
        PairCase{"BoxBoxFaces", MakeBox({0, 0, 0}, {1, 1, 1}), MakeBox({1.9f, 0, 0}, {1, 1, 1}), true},
        // Bounding boxes overlap, but a 45-degree diamond's edge separates them.
        PairCase{"BoxBoxRotatedGap", MakeBox({0, 0, 0}, {1, 1, 1}, 45), MakeBox({1.3f, 0, 1.3f}, {0.5f, 1, 0.5f}), false},
        PairCase{"BoxBoxRotatedTouch", MakeBox({0, 0, 0}, {1, 1, 1}, 45), MakeBox({1.8f, 0, 0}, {0.5f, 1, 0.5f}), true},
        PairCase{"CapsuleCapsuleCrossing", MakeCapsule({-2, 0, 0}, {2, 0, 0}, 0.2f), MakeCapsule({0, 0.3f, -2}, {0, 0.3f, 2}, 0.2f), true},
        PairCase{"CapsuleCapsuleAbove", MakeCapsule({-2, 0, 0}, {2, 0, 0}, 0.2f), MakeCapsule({0, 0.5f, -2}, {0, 0.5f, 2}, 0.2f), false},
        PairCase{"CapsuleBoxEnd", MakeCapsule({2, 0, 0}, {5, 0, 0}, 0.5f), MakeBox({0, 0, 0}, {1.6f, 1, 1}), true},
        PairCase{"CapsuleBoxNearCorner", MakeCapsule({1.5f, 0, 1.5f}, {3, 0, 3}, 0.6f), MakeBox({0, 0, 0}, {1, 1, 1}), false},
        PairCase{"CapsuleBoxPassingThrough", MakeCapsule({-5, 0, 0.2f}, {5, 0, 0.2f}, 0.1f), MakeBox({0, 0, 0}, {0.5f, 0.5f, 0.5f}), true},
        PairCase{"SphereCapsule", MakeSphere({0, 0.6f, 0}, 0.15f), MakeCapsule({-1, 0, 0}, {1, 0, 0}, 0.5f), true}),
    [](const auto& info) { return std::string(info.param.name); });

using ShapeRaycast = PhysicsTest;

TEST_F(ShapeRaycast, FindsTheNearestShapeAlongTheRay) {
  Box("wall", {0, 0, 10}, {4, 4, 1});
  Sphere("ball", {0, 0, 5}, 1);
  GameObject* pole = GameObject::Create("pole");
  pole->transform()->SetPosition({3, 0, 2});
  pole->AddComponent<CapsuleCollider>()->radius = 0.5f;

  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name, "ball");
  EXPECT_NEAR(hit.distance, 4, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 3.9f));
  ASSERT_TRUE(Physics::Raycast({0, 1.5f, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name, "wall");
  EXPECT_NEAR(hit.point.z, 9.5f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({0, 0.5f, 2}, {1, 0, 0}, hit));
  EXPECT_EQ(hit.collider->gameObject()->name, "pole");
  EXPECT_NEAR(hit.distance, 2.5f, 1e-4f);
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, -1}, hit));
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}, hit));
}

}  // namespace

namespace {

// A transform's local pose, for the tables of poses below.
struct PoseCase {
  Vec3 position;
  Quat rotation;
  Vec3 scale;
};
constexpr float kInf = std::numeric_limits<float>::infinity(), kNaN = std::numeric_limits<float>::quiet_NaN();

// The world centre of a collider on a root object is taken from the object's position without the
// world matrix; it must be the matrix's answer to the bit (signed zeros, far positions, odd
// rotations and scales), and anything the shortcut cannot vouch for must still get the matrix's.
TEST_F(PhysicsTest, WorldCentreOnARootObjectIsTheMatrixAnswerToTheBit) {
  const PoseCase poses[] = {
      {{0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
      {{-0.0f, 0.0f, -0.0f}, {1, 0, 0, 0}, {1, 1, 1}},
      {{-0.0f, -0.0f, -0.0f}, {0.5f, -0.5f, 0.5f, -0.5f}, {-2, 0, 3}},
      {{1.5f, -2.25f, 1e-40f}, glm::normalize(Quat(0.3f, -0.2f, 0.9f, 0.1f)), {1, 1, 1}},
      {{-3e38f, 3e38f, 123456.7f}, {1.9f, -1.7f, 0.4f, 2}, {1e30f, -1e30f, 1e-30f}},
      {{1, 2, 3}, {-1, 0, 0, 0}, {-0.0f, 0.0f, 5}},
      // not vouched for: the matrix decides
      {{kInf, 1, 2}, {1, 0, 0, 0}, {1, 1, 1}},
      {{kNaN, 1, 2}, {1, 0, 0, 0}, {1, 1, 1}},
      {{1, 2, 3}, {1e20f, 0, 0, 0}, {1, 1, 1}},
      {{1, 2, 3}, {1, 0, 0, 0}, {kInf, 1, 1}},
      {{1, 2, 3}, {1, 0, 0, 0}, {1e38f, 1e38f, 1}},
      {{-0.0f, 2, 3}, {kNaN, 0, 0, 0}, {1, 1, 1}},
  };
  for (const Vec3 center : {Vec3(0), Vec3(-0.0f, 0.0f, -0.0f), Vec3(0.25f, 0, -1)})
    for (const PoseCase& pose : poses) {
      GameObject* go = GameObject::Create("body");
      go->transform()->SetLocalPosition(pose.position);
      go->transform()->SetLocalRotation(pose.rotation);
      go->transform()->SetLocalScale(pose.scale);
      auto* sphere = go->AddComponent<SphereCollider>();
      auto* box = go->AddComponent<BoxCollider>();
      sphere->center = box->center = center;
      const Vec3 want = Vec3(go->transform()->localToWorldMatrix() * Vec4(center, 1.0f));
      for (const Collider* c : {static_cast<const Collider*>(sphere), static_cast<const Collider*>(box)}) {
        const Vec3 got = c->ComputeWorldShape().center;
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
            << "position " << pose.position.x << " " << pose.position.y << " " << pose.position.z << " centre "
            << center.x << ": got " << got.x << " " << got.y << " " << got.z << ", the matrix " << want.x << " "
            << want.y << " " << want.z;
      }
      DestroyImmediate(go);
    }
}

}  // namespace

namespace {

// The same for a collider on a child object (a runner in its squad): its centre is worked out from
// the parent's world matrix and the local position without the child's own matrix, and must be the
// matrix's answer to the bit, zeros' signs included (a world entry that comes out zero, which takes
// its sign from the matrix's other columns, must get the matrix's answer too).
TEST_F(PhysicsTest, WorldCentreOnAChildObjectIsTheMatrixAnswerToTheBit) {
  const PoseCase parents[] = {
      {{0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
      {{-1, 0.5f, -0.0f}, {1, 0, 0, 0}, {1, 1, 1}},
      {{3, -2, 40}, glm::normalize(Quat(0.3f, -0.2f, 0.9f, 0.1f)), {1, 1, 1}},
      {{-0.0f, -0.0f, -0.0f}, {0.5f, -0.5f, 0.5f, -0.5f}, {-2, 0, 3}},
      {{1e30f, -3e38f, 7}, {-1, 0, 0, 0}, {-1, 1, -0.0f}},
      {{2, 2, 2}, {1, 0, 0, 0}, {1e6f, 1, 1}},
      // not vouched for: the matrix decides
      {{2, 2, 2}, {1, 0, 0, 0}, {1e7f, 1, 1}},
      {{2, 2, 2}, {1, 0, 0, 0}, {1, -1e20f, 1}},  // with a child's scale of 10^30: an infinite column
      {{kInf, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
      {{kNaN, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
      {{1, 2, 3}, {1, 0, 0, 0}, {kInf, 1, 1}},
  };
  const PoseCase children[] = {
      {{0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
      {{1, -0.5f, 0.0f}, {1, 0, 0, 0}, {1, 1, 1}},  // zero world entries beside the first two parents
      {{-0.0f, 0.0f, -0.0f}, {1, 0, 0, 0}, {1, 1, 1}},
      {{0.37f, 0, -1.25f}, glm::normalize(Quat(0.9f, 0.1f, -0.4f, 0.2f)), {-1, 2, 0.5f}},
      {{1e-40f, -1e-40f, 5}, {1.9f, -1.7f, 0.4f, 2}, {1e30f, -1e30f, 1e-30f}},
      {{-3e38f, 1, 1}, {1, 0, 0, 0}, {1, 1, 1}},
      // not vouched for: the matrix decides
      {{1, 2, 3}, {1e20f, 0, 0, 0}, {1, 1, 1}},
      {{1, 2, 3}, {1, 0, 0, 0}, {1e38f, 1, 1}},
      {{kInf, 2, 3}, {1, 0, 0, 0}, {1, 1, 1}},
  };
  int shortcuts = 0;
  for (const Vec3 center : {Vec3(0), Vec3(-0.0f, 0.0f, -0.0f), Vec3(0.25f, 0, -1)})
    for (const PoseCase& up : parents)
      for (const PoseCase& pose : children)
        for (bool grandparent : {false, true}) {
          GameObject* top = GameObject::Create("top");
          GameObject* parent = GameObject::Create("parent");
          if (grandparent) {
            top->transform()->SetLocalPosition({0.5f, -3, 2});
            top->transform()->SetLocalRotation(glm::normalize(Quat(0.7f, 0.3f, 0.2f, -0.6f)));
            parent->transform()->SetParent(top->transform(), false);
          }
          parent->transform()->SetLocalPosition(up.position);
          parent->transform()->SetLocalRotation(up.rotation);
          parent->transform()->SetLocalScale(up.scale);
          GameObject* go = GameObject::Create("runner");
          go->transform()->SetParent(parent->transform(), false);
          go->transform()->SetLocalPosition(pose.position);
          go->transform()->SetLocalRotation(pose.rotation);
          go->transform()->SetLocalScale(pose.scale);
          auto* sphere = go->AddComponent<SphereCollider>();
          auto* box = go->AddComponent<BoxCollider>();
          sphere->center = box->center = center;
          const Vec3 want = Vec3(go->transform()->localToWorldMatrix() * Vec4(center, 1.0f));
          shortcuts += center == Vec3(0) && std::isfinite(want.x) && want.x != 0 && want.y != 0 && want.z != 0;
          for (const Collider* c : {static_cast<const Collider*>(sphere), static_cast<const Collider*>(box)}) {
            const Vec3 got = c->ComputeWorldShape().center;
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
                << "parent at " << up.position.x << " " << up.position.y << " " << up.position.z << ", child at "
                << pose.position.x << " " << pose.position.y << " " << pose.position.z << ", centre " << center.x
                << (grandparent ? ", under a grandparent" : "") << ": got " << got.x << " " << got.y << " " << got.z
                << ", the matrix " << want.x << " " << want.y << " " << want.z;
          }
          DestroyImmediate(go);
          DestroyImmediate(parent);
          DestroyImmediate(top);
        }
  EXPECT_GT(shortcuts, 40);  // most of the table: nonzero finite centres, the ones the shortcut may take
}

}  // namespace

namespace {

// The grid sync works out the spheres on the children of one parent together (the parent's part
// read once, four at a time, a rotation under unturned ancestors kept as it is when the walk would
// leave it so):
// every synced shape and its bounds are the collider's own world shape, to the bit. Parents
// unturned and turned, scaled, mirrored, under unturned or turned grandparents and under a chain
// too deep for the shared part, and root objects; children with signed zeros, infinite and NaN
// rotation components.
TEST_F(PhysicsTest, SyncedChildSphereIsItsOwnWorldShapeToTheBit) {
  constexpr int kLayer = 9;
  const Quat unturned(1, 0, 0, 0);
  const Quat turned = glm::normalize(Quat(0.7f, 0.3f, 0.2f, -0.6f));
  struct Chain {
    std::vector<Quat> rotations;  // parent first
    Vec3 scale;
  };
  const Chain chains[] = {
      {{unturned}, {1, 1, 1}},
      {{unturned, unturned}, {1, 1, 1}},
      {{unturned, unturned}, {2, -1, 0.5f}},
      {{Quat(1, -0.0f, 0, 0), unturned}, {1, 1, 1}},  // a -0 in the parent: not unturned
      {{unturned, turned}, {1, 1, 1}},
      {{turned, unturned}, {1, 3, 1}},
      {std::vector<Quat>(10, unturned), {1, 1, 1}},  // deeper than the shared part holds
      {{}, {1, 1, 1}},                                // root objects
  };
  const Quat rotations[] = {
      unturned,
      Quat(1, -0.0f, 0, 0),
      Quat(-0.0f, 1, -0.0f, 0),
      Quat(0, 0, 1, 0),
      glm::normalize(Quat(0.9f, 0.1f, -0.4f, 0.2f)),
      Quat(0.6f, -0.0f, 0.8f, -0.0f),
      Quat(kNaN, 0, 0, 0),
      Quat(1, kInf, 0, 0),
      unturned,  // with a scale of -0 (its radius -0: glm::abs keeps the sign)
  };
  std::vector<SphereCollider*> spheres;
  std::vector<GameObject*> parents;
  for (const Chain& chain : chains) {
    Transform* up = nullptr;
    for (size_t k = chain.rotations.size(); k-- > 0;) {
      GameObject* go = GameObject::Create("up");
      if (up) go->transform()->SetParent(up, false);
      go->transform()->SetLocalPosition({0.5f * float(k), -1, 2});
      go->transform()->SetLocalRotation(chain.rotations[k]);
      if (k == 0) go->transform()->SetLocalScale(chain.scale);
      up = go->transform();
    }
    for (size_t i = 0; i < std::size(rotations); ++i) {
      GameObject* go = GameObject::Create("child");
      go->layer = kLayer;
      if (up) go->transform()->SetParent(up, false);
      if (!up) parents.push_back(go);  // a root moves itself
      go->transform()->SetLocalPosition(i == 3 ? Vec3(-0.0f, 0.25f, -0.0f) : Vec3(float(i) - 3, 0.25f, float(i % 3)));
      go->transform()->SetLocalRotation(rotations[i]);
      if (i % 3 == 2) go->transform()->SetLocalScale({-1, 2, 0.5f});
      if (i == 8) go->transform()->SetLocalScale({-0.0f, -0.0f, -0.0f});
      auto* s = go->AddComponent<SphereCollider>();
      s->radius = 0.3f;
      if (i == 4) s->center = {0.1f, 0, 0};
      spheres.push_back(s);
    }
    if (up) parents.push_back(up->gameObject());
  }
  PhysicsWorld& world = PhysicsWorld::Get();
  std::vector<Ref<Collider>> hits(spheres.size());
  std::vector<WorldShape> shapes(spheres.size());
  for (int frame = 0; frame < 2; ++frame) {
    // The second time the parents have moved (the roots are put where they are, signed zeros and
    // all): only the moved shapes are worked out again.
    for (GameObject* p : parents) {
      const Vec3 at = p->transform()->localPosition();
      p->transform()->SetLocalPosition(p->transform()->parent() || !p->GetComponent<SphereCollider>() ? at + Vec3(0.25f, 0, 0) : at);
    }
    engine.Step();
    int compared = 0;
    for (SphereCollider* s : spheres) {
      const WorldShape want = s->ComputeWorldShape();
      if (!std::isfinite(want.center.x) || !std::isfinite(want.center.y) || !std::isfinite(want.center.z)) continue;
      const int n = world.OverlapSphere(want.center, 0.01f, 1 << kLayer, QueryTriggerInteraction::Collide, hits, shapes);
      int found = -1;
      for (int i = 0; i < n; ++i)
        if (hits[size_t(i)].get() == s) found = i;
      ASSERT_GE(found, 0);
      const WorldShape& got = shapes[size_t(found)];
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
          << "child " << compared << ": rotation " << got.rotation.w << " " << got.rotation.x << " " << got.rotation.y
          << " " << got.rotation.z << ", its own " << want.rotation.w << " " << want.rotation.x << " "
          << want.rotation.y << " " << want.rotation.z;
      ++compared;
    }
    EXPECT_GE(compared, int(spheres.size()) * 3 / 4);  // all but the NaN and infinite rotations
  }
}

}  // namespace
