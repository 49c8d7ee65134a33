#include <gtest/gtest.h>

#include "platform/desktop/meshes.h"
#include "platform/media/media.h"
#include "tests/platform/desktop/desktop_fixture.h"

namespace desktop {
namespace {

using test::WindowTest;

// A camera at the origin looking down +Z at whatever the test puts in front of it.
class SceneDrawTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    tv::GameObject* cam = tv::GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<tv::Camera>();
  }
  tv::Renderer* Put(const char* mesh, tv::Vec3 pos, tv::Vec3 scale, std::shared_ptr<tv::Material> m) {
    tv::GameObject* go = tv::GameObject::Create(mesh);
    go->transform()->SetPosition(pos);
    go->transform()->SetLocalScale(scale);
    auto* r = go->AddComponent<tv::Renderer>();
    r->mesh = mesh;
    r->sharedMaterial = std::move(m);
    return r;
  }
  // Near-white pixels in the middle 200 × 200 of the picture.
  int WhiteNearCentre() {
    frontend->Redraw();
    int w = 0, h = 0;
    std::vector<uint8_t> px = frontend->ReadPixels(w, h);
    int n = 0;
    for (int y = h / 2 - 100; y < h / 2 + 100; ++y)
      for (int x = w / 2 - 100; x < w / 2 + 100; ++x) {
        const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
        n += p[0] > 235 && p[1] > 235 && p[2] > 235;
      }
    return n;
  }
  // The colour at the centre of the picture.
  tv::Vec3 Centre() {
    frontend->Redraw();
    int w = 0, h = 0;
    std::vector<uint8_t> px = frontend->ReadPixels(w, h);
    const uint8_t* p = &px[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 3];
    return {float(p[0]), float(p[1]), float(p[2])};
  }
};

TEST_F(SceneDrawTest, RenderersDrawInTheirSharedMaterialsColourAndHideWhenDisabled) {
  auto red = tv::Material::Create("Red", tv::Color(0.9f, 0.1f, 0.1f, 1));
  tv::Renderer* a = Put("cube", {0, 0, 6}, tv::Vec3(3), red);
  Put("cube", {5, 0, 6}, tv::Vec3(1), red);
  Frames(1);
  tv::Vec3 c = Centre();
  EXPECT_GT(c.x, c.y + 60) << "red";
  EXPECT_GT(c.x, c.z + 60);

  // Both renderers share the material: one change recolours what is drawn.
  red->color = tv::Color(0.1f, 0.8f, 0.2f, 1);
  c = Centre();
  EXPECT_GT(c.y, c.x + 60) << "green after the shared material changed";

  // A renderer's own material instance leaves the shared one alone.
  a->material()->color = tv::Color(0.1f, 0.2f, 0.9f, 1);
  c = Centre();
  EXPECT_GT(c.z, c.x + 60) << "blue: its own instance";
  EXPECT_FLOAT_EQ(red->color.y, 0.8f);

  a->SetEnabled(false);
  Frames(1);
  c = Centre();
  EXPECT_GT(c.z, c.x) << "sky behind, the cube is gone";
  EXPECT_EQ(frontend->stats().scene.renderers, 1);
}

TEST_F(SceneDrawTest, CompositeKindsDrawSeveralPartsAndUnknownKindsAMagentaBox) {
  auto grey = tv::Material::Create("Grey", tv::Color(0.6f, 0.6f, 0.6f, 1));
  const char* kinds[] = {"runner", "enemy", "boss", "door", "saw", "spike", "hammer", "roller", "hole", "key",
                         "coin", "fortress", "gate", "flag", "arrow", "rocket", "cannon", "breakable"};
  int x = -20;
  for (const char* k : kinds) {
    Put(k, {float(x), 0, 40}, tv::Vec3(1), grey);
    x += 2;
  }
  Frames(1);
  const size_t base = frontend->stats().instances;  // with the meadow and the figures' shadows
  EXPECT_EQ(frontend->stats().scene.renderers, int(std::size(kinds)));
  EXPECT_GT(base, 2 * std::size(kinds)) << "composites draw more than one part each";

  Put("no-such-mesh", {0, 0, 20}, tv::Vec3(1), grey);
  Frames(1);
  EXPECT_EQ(frontend->stats().instances, base + 1) << "an unknown kind is one magenta box";
}

// Seen the way the game's camera sees the road (from behind and above), a hole on the road shows
// as a dark pit: it is painted on the road's top, not hidden under it.
TEST_F(SceneDrawTest, AHoleInTheRoadShowsAsADarkPitFromTheGameCamera) {
  tv::Transform* cam = tv::Camera::main()->transform();
  cam->SetPosition({0, 17, -15});
  cam->SetEulerAngles({40, 0, 0});
  Put("cube", {0, -0.25f, 20}, {10, 0.5f, 80}, tv::Material::Create("Road", tv::Color(0.42f, 0.45f, 0.52f, 1)));
  auto dark = [&] {
    frontend->Redraw();
    int w = 0, h = 0;
    std::vector<uint8_t> px = frontend->ReadPixels(w, h);
    int n = 0;
    for (size_t i = 0; i + 2 < px.size(); i += 3) n += px[i] + px[i + 1] + px[i + 2] < 60;
    return n;
  };
  Frames(1);
  const int before = dark();
  Put("hole", {2.5f, 0.02f, 18}, {4, 1, 6}, tv::Material::Create("Hole", tv::Color(0.08f, 0.08f, 0.1f, 1)));
  Frames(1);
  EXPECT_GT(dark(), before + 2000) << "the pit's black mouth covers thousands of pixels";
}

// An enemy group reads as so many figures, not as one red blot: a row across the figures' bodies
// crosses one red stretch per figure, with background between them.
TEST_F(SceneDrawTest, AGroupOfEnemiesShowsAsSeparateFigures) {
  auto red = tv::Material::Create("EnemyBody", tv::Color(0.88f, 0.2f, 0.18f, 1));
  for (int i = 0; i < 5; ++i) Put("enemy", {-2.0f + 1.0f * float(i), 0, 8}, tv::Vec3(1), red);
  Frames(1);
  frontend->Redraw();
  int w = 0, h = 0;
  std::vector<uint8_t> px = frontend->ReadPixels(w, h);
  int best = 0;
  for (int y = h / 2 - 20; y <= h / 2 + 20; y += 4) {
    // A stretch of red starts where red follows at least 20 pixels without (an arm and the body of
    // one figure are a few pixels apart; figures a metre apart about fifty).
    int runs = 0, sinceRed = 1 << 20;
    for (int x = 0; x < w; ++x) {
      const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
      const bool isRed = p[0] > p[1] + 50 && p[0] > p[2] + 50;
      if (isRed) {
        runs += sinceRed >= 20;
        sinceRed = 0;
      } else {
        ++sinceRed;
      }
    }
    best = std::max(best, runs);
  }
  EXPECT_EQ(best, 5) << "five enemies, five separate red figures across the picture";
}

// The enemy group's base and a hole are discs painted just above the road: far down the road,
// where the depth buffer is coarsest, they still cover the road whole, with no road showing
// through in specks.
TEST_F(SceneDrawTest, DiscsOnTheRoadDoNotFlickerIntoIt) {
  tv::Transform* cam = tv::Camera::main()->transform();
  cam->SetPosition({0, 17, -15});
  cam->SetEulerAngles({22, 0, 0});
  Put("cube", {0, -0.25f, 60}, {12, 0.5f, 160}, tv::Material::Create("Road", tv::Color(0.42f, 0.45f, 0.52f, 1)));
  tv::Renderer* base = Put("cylinder", {0, 0.02f, 55}, {8, 0.02f, 8},
                           tv::Material::Create("Base", tv::Color(0.9f, 0.2f, 0.2f, 0.6f)));
  Frames(1);
  frontend->Redraw();
  int w = 0, h = 0;
  std::vector<uint8_t> px = frontend->ReadPixels(w, h);
  // The disc's middle on screen, from the camera's own projection.
  const tv::Mat4 vp = tv::Camera::main()->projectionMatrix(float(w) / float(h)) * tv::Camera::main()->viewMatrix();
  tv::Vec4 c = vp * tv::Vec4(base->transform()->position(), 1);
  const int cx = int((c.x / c.w * 0.5f + 0.5f) * float(w)), cy = int((0.5f - c.y / c.w * 0.5f) * float(h));
  ASSERT_GT(cx, 10);
  ASSERT_LT(cx, w - 10);
  ASSERT_GT(cy, 4);
  ASSERT_LT(cy, h - 4);
  int grey = 0, total = 0;
  for (int y = cy - 3; y <= cy + 3; ++y)
    for (int x = cx - 10; x <= cx + 10; ++x) {
      const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
      ++total;
      grey += !(p[0] > p[2] + 40);
    }
  EXPECT_EQ(grey, 0) << "of " << total << " pixels in the middle of the far disc, none shows the road";

  Put("hole", {0, 0.02f, 70}, {4, 1, 6}, tv::Material::Create("Hole", tv::Color(0.08f, 0.08f, 0.1f, 1)));
  Frames(1);
  frontend->Redraw();
  px = frontend->ReadPixels(w, h);
  c = vp * tv::Vec4(0, 0.02f, 70, 1);
  const int hx = int((c.x / c.w * 0.5f + 0.5f) * float(w)), hy = int((0.5f - c.y / c.w * 0.5f) * float(h));
  int light = 0;
  for (int x = hx - 4; x <= hx + 4; ++x) {
    const uint8_t* p = &px[(size_t(hy) * size_t(w) + size_t(x)) * 3];
    light += p[0] + p[1] + p[2] > 3 * 90;
  }
  EXPECT_EQ(light, 0) << "the far hole's mouth stays dark across its middle";
}

TEST_F(SceneDrawTest, ParticlesAndLabelsAreDrawn) {
  tv::GameObject* fx = tv::GameObject::Create("Burst");
  fx->transform()->SetPosition({0, 0, 8});
  auto* ps = fx->AddComponent<tv::ParticleSystem>();
  ps->playOnAwake = false;
  ps->startColor = tv::Color(1, 0.9f, 0.1f, 1);
  ps->startSpeed = 0.5f;
  ps->emissionRate = 0;
  Frames(1);
  const size_t before = frontend->stats().instances;
  ps->Emit(40);
  Frames(1);
  EXPECT_EQ(frontend->stats().scene.particles, 40);
  EXPECT_EQ(frontend->stats().instances, before + 40);
  tv::Vec3 c = Centre();
  EXPECT_GT(c.x + c.y, 2 * c.z + 100) << "yellow particles at the centre";

  ps->Clear();
  Frames(1);
  const int whiteBefore = WhiteNearCentre();
  tv::GameObject* go = tv::GameObject::Create("Count");
  go->transform()->SetPosition({0, 0, 4});
  auto* label = go->AddComponent<tv::TextLabel3D>();
  label->text = "88";
  label->characterSize = 3;
  label->color = tv::Colors::White;
  label->faceCamera = true;
  Frames(1);
  EXPECT_EQ(frontend->stats().scene.labels, 1);
  EXPECT_GT(WhiteNearCentre(), whiteBefore + 500) << "the label's white digits are drawn";
}

// A count's plate over a crowd: a label drawn on top shows its plate where a box stands in front of
// it; an ordinary label there is hidden by the box.
TEST_F(SceneDrawTest, ALabelDrawnOnTopIsNeverHiddenByWhatStandsInFrontOfIt) {
  Put("cube", {0, 0, 5}, tv::Vec3(2.5f), tv::Material::Create("Red", tv::Color(0.9f, 0.1f, 0.1f, 1)));
  tv::GameObject* go = tv::GameObject::Create("Count");
  go->transform()->SetPosition({0, 0, 8});
  auto* label = go->AddComponent<tv::TextLabel3D>();
  label->text = "7";
  label->characterSize = 3;
  label->faceCamera = true;
  label->background = tv::Color(0.1f, 0.2f, 0.9f, 1);  // a blue plate, wider than the digit
  label->backgroundPadding = 0.3f;
  label->color = tv::Color(0.1f, 0.2f, 0.9f, 1);
  Frames(1);
  tv::Vec3 c = Centre();
  EXPECT_GT(c.x, c.z + 60) << "depth-tested: the red box in front hides the plate";
  label->drawOnTop = true;
  Frames(1);
  c = Centre();
  EXPECT_GT(c.z, c.x + 60) << "on top: the blue plate shows over the box";
}

}  // namespace
}  // namespace desktop
