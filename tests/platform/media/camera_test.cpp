// Camera: world and screen points round-trip, +X shows on the right (also through the GL
// matrices), and the main camera is chosen by tag.

#include "platform/media/camera.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"

using namespace tv;

namespace {

// Converts points between world and screen and back, compares the result with the camera's
// matrices, and checks which camera main() picks. The screen is fixed at 540 x 960, so the tests'
// literal centre (270, 480) and the viewport mapping depend on that size.
struct CameraTest : ::testing::Test {
  Engine engine;
  GameObject* go = GameObject::Create("Main Camera");
  Camera* cam = go->AddComponent<Camera>();
  void SetUp() override { Screen::SetSize(540, 960); }
};

TEST_F(CameraTest, WorldAndScreenPointsRoundTrip) {
  go->transform()->SetPosition(Vec3(0.5f, 9, -7));
  go->transform()->SetEulerAngles(Vec3(35, 10, 0));
  for (Vec3 world : {Vec3(0, 0, 5), Vec3(-2, 1, 20), Vec3(3, -1, 0.5f), Vec3(0.5f, 0, 40)}) {
    const Vec3 screen = cam->WorldToScreenPoint(world);
    EXPECT_GT(screen.z, 0.0f);
    // The whole screen vector goes back in: its z carries the depth, without which a pixel would
    // fix only a ray.
    const Vec3 back = cam->ScreenToWorldPoint(screen);
    EXPECT_NEAR(Distance(back, world), 0.0f, 1e-3f) << world.x << "," << world.y << "," << world.z;
  }
  const Vec3 centre = cam->ScreenToWorldPoint(Vec3(270, 480, 10));
  EXPECT_NEAR(Distance(centre, go->transform()->position() + go->transform()->forward() * 10.0f), 0.0f, 1e-4f);
  const Ray ray = cam->ScreenPointToRay(Vec2(270, 480));
  // A dot product of 1 needs the ray's direction to be both parallel to forward and of unit
  // length.
  EXPECT_NEAR(glm::dot(ray.direction, go->transform()->forward()), 1.0f, 1e-5f);
}

TEST_F(CameraTest, PlusXIsOnTheRightAndUpIsUpInTheGlMatrices) {
  go->transform()->SetPosition(Vec3(0, 2, -10));
  struct Case {
    Vec3 world;
    bool right, top;
  };
  // Seen from (0, 2, -10) without rotation, x = 3 lies right of the axis and y = 2.5 above it,
  // while y = 1 and y = 0 lie below.
  for (const Case& c : {Case{Vec3(3, 2.5f, 0), true, true}, Case{Vec3(-3, 1, 0), false, false},
                        Case{Vec3(1, 0, 20), true, false}}) {
    const Vec3 screen = cam->WorldToScreenPoint(c.world);
    EXPECT_EQ(screen.x > 270, c.right);
    EXPECT_EQ(screen.y > 480, c.top);
    // The desktop's path: projection * view, then the usual viewport mapping.
    const Vec4 clip = cam->projectionMatrix() * cam->viewMatrix() * Vec4(c.world, 1);
    ASSERT_GT(clip.w, 0.0f) << "in front of the camera";
    const Vec3 ndc = Vec3(clip) / clip.w;
    // Clip space runs from -1 to 1, so ndc.x = 0 maps to pixel 270 and ndc.x = 1 to 540.
    EXPECT_NEAR((ndc.x * 0.5f + 0.5f) * 540, screen.x, 0.05f);
    EXPECT_NEAR((ndc.y * 0.5f + 0.5f) * 960, screen.y, 0.05f);
    EXPECT_GT(ndc.z, -1.0f);
    EXPECT_LT(ndc.z, 1.0f);
  }
}

TEST_F(CameraTest, MainPrefersTheTaggedEnabledCamera) {
  EXPECT_EQ(Camera::main(), cam) << "untagged, but the only one";
  GameObject* other = GameObject::Create("game camera");
  // The tag decides, not the object's name: the untagged camera is the one called "Main Camera".
  other->tag = "MainCamera";
  Camera* tagged = other->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), tagged);
  // A disabled camera loses its claim even with the tag, and with both disabled there is no main
  // camera at all.
  tagged->SetEnabled(false);
  EXPECT_EQ(Camera::main(), cam);
  cam->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_FLOAT_EQ(tagged->fieldOfView, 60.0f);
}

}  // namespace
