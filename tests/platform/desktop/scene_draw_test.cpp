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

}  // namespace
}  // namespace desktop
