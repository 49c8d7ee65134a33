#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/media/camera.h"
#include "platform/ui/ui.h"
#include "tests/platform/desktop/desktop_fixture.h"

namespace desktop {
namespace {

using test::WindowTest;

struct Picture {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  Letterbox box;
  // The colour at a logical point (origin bottom-left).
  tv::Vec3 At(tv::Vec2 logical) const {
    int x = int(float(box.x) + logical.x * box.scale);
    int yTop = int(float(box.drawableHeight - (box.y + box.height)) + (float(box.logicalHeight) - logical.y) * box.scale);
    x = std::clamp(x, 0, w - 1);
    yTop = std::clamp(yTop, 0, h - 1);
    const uint8_t* p = &px[(size_t(yTop) * size_t(w) + size_t(x)) * 3];
    return {float(p[0]), float(p[1]), float(p[2])};
  }
};

class ScreenshotTest : public WindowTest {
 protected:
  Picture Take() {
    frontend->Redraw();
    Picture p;
    p.px = frontend->ReadPixels(p.w, p.h);
    p.box = frontend->window().letterbox();
    return p;
  }
  // The whole drawable cleared to black, ready for a test's own draws in a plain look-at view;
  // returns the renderer's face winding to put back after them.
  bool ClearForOwnDraws(Renderer3D& r, int w, int h) {
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const bool clockwise = r.frontFaceClockwise;
    r.frontFaceClockwise = false;
    return clockwise;
  }
  // Logical screen point of a world point through the main camera.
  static tv::Vec2 Project(tv::Vec3 world) {
    tv::Vec3 s = tv::Camera::main()->WorldToScreenPoint(world);
    return {s.x, s.y};
  }
};

TEST_F(ScreenshotTest, TheMenuShowsTheRoadTheCrowdAndTheUiWhereTheyBelong) {
  LoadDemo({.runners = 200});
  Frames(10);
  Picture pic = Take();
  ASSERT_EQ(pic.w, 540);
  ASSERT_EQ(pic.h, 960);

  std::set<int> colours;
  for (size_t i = 0; i < pic.px.size(); i += 3 * 7)
    colours.insert((pic.px[i] / 16) << 8 | (pic.px[i + 1] / 16) << 4 | (pic.px[i + 2] / 16));
  EXPECT_GT(colours.size(), 60u) << "not a blank or flat picture";

  // The road ahead of the crowd is a light blue-grey; the ground beside it is green.
  tv::Vec3 road = pic.At(Project({1.2f, 0, 20}));
  EXPECT_GT(road.z, road.x) << "road is bluish";
  EXPECT_GT(road.x, 90) << "and lit";
  EXPECT_LT(std::abs(road.y - road.z), 60) << "not grass";
  tv::Vec3 grass = pic.At(Project({-12, 0, 30}));
  EXPECT_GT(grass.y, grass.x + 30) << "grass is green";
  EXPECT_GT(grass.y, grass.z + 30);

  // The start button is green where the UI model places it; its label is white at its centre row.
  tv::GameObject* start = tv::FindObjectByName("DemoStart");
  ASSERT_NE(start, nullptr);
  tv::Rect r = start->GetComponent<tv::RectTransform>()->GetScreenRect();
  tv::Vec3 button = pic.At({r.x + 12, r.center().y});
  EXPECT_GT(button.y, button.x + 60) << "button is green";
  EXPECT_GT(button.y, button.z + 60);
  int white = 0;
  for (float x = r.x; x < r.xMax(); x += 1) {
    tv::Vec3 c = pic.At({x, r.center().y});
    white += c.x > 220 && c.y > 220 && c.z > 220;
  }
  EXPECT_GT(white, 15) << "the label's letters are drawn";

  // The title text sits in the upper half and is white with a dark outline.
  tv::Rect title = tv::FindObjectByName("Title")->GetComponent<tv::RectTransform>()->GetScreenRect();
  int bright = 0, outlined = 0;
  for (float x = title.x; x < title.xMax(); x += 1) {
    tv::Vec3 c = pic.At({x, title.center().y});
    bright += c.x > 230 && c.y > 230 && c.z > 230;
    outlined += c.x < 60 && c.y < 80 && c.z < 120;
  }
  EXPECT_GT(bright, 40);
  EXPECT_GT(outlined, 10);
}

TEST_F(ScreenshotTest, TheSkyIsAGradientAndThePictureIsLetterboxedWhenWide) {
  LoadDemo({.runners = 50, .running = true});
  Frames(5);
  // Look up: the sky fills the top of the picture, lighter towards the horizon.
  tv::Camera::main()->transform()->SetEulerAngles(tv::Vec3(-5, 0, 0));
  Picture pic = Take();
  tv::Vec3 top = pic.At({20, 950}), lower = pic.At({20, 700});
  EXPECT_GT(top.z, top.x + 40) << "a blue sky";
  EXPECT_GT(lower.x + lower.y, top.x + top.y) << "lighter towards the horizon";

  SDL_SetWindowSize(frontend->window().sdlWindow(), 1080, 960);
  for (int i = 0; i < 60 && frontend->window().letterbox().x == 0; ++i) Frames(1);
  ASSERT_GT(frontend->window().letterbox().x, 0);
  Picture wide = Take();
  const uint8_t* bar = &wide.px[(size_t(480) * size_t(wide.w) + 10) * 3];
  EXPECT_LT(int(bar[0]) + bar[1] + bar[2], 60) << "dark bars beside the picture";
  tv::Vec3 inside = wide.At({20, 950});
  EXPECT_GT(inside.z, 120) << "the picture itself is still drawn";
}

TEST_F(ScreenshotTest, SavesAPngOfTheWindow) {
  LoadDemo({.runners = 30});
  Frames(2);
  auto path = std::filesystem::temp_directory_path() / "tarnvale_screenshot_test.png";
  std::filesystem::remove(path);
  ASSERT_TRUE(frontend->SaveScreenshot(path.string()));
  std::ifstream f(path, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  EXPECT_GT(std::filesystem::file_size(path), 20000u) << "a real picture, not an empty one";
  std::filesystem::remove(path);
  EXPECT_FALSE(frontend->SaveScreenshot("/nonexistent-dir/x.png")) << "a bad path is reported";
}

TEST_F(ScreenshotTest, AFrameHandedToTheRasteriserInPiecesIsTheSamePicture) {
  LoadDemo({.runners = 300, .running = true});
  Frames(3);
  Renderer3D& r = frontend->renderer();
  r.handOverTriangles = 0;
  const Picture whole = Take();
  const size_t wholeCalls = r.drawCalls();
  // Pieces of a few figures each, and pieces that split batches of every size.
  for (int budget : {700, 1500}) {
    r.handOverTriangles = budget;
    const Picture pieces = Take();
    EXPECT_GT(r.drawCalls(), wholeCalls + 10) << budget;
    ASSERT_EQ(pieces.px.size(), whole.px.size());
    size_t differing = 0;
    for (size_t i = 0; i < whole.px.size(); ++i) differing += whole.px[i] != pieces.px[i];
    EXPECT_EQ(differing, 0u) << "budget " << budget;
  }
}

TEST_F(ScreenshotTest, FiguresSmallOnScreenAreDrawnWithFewerFacesAndLookTheSame) {
  LoadDemo({.runners = 300, .running = true});
  Frames(3);
  Renderer3D& r = frontend->renderer();
  const float share = r.smallFigureShare;
  r.smallFigureShare = 0;
  const Picture full = Take();
  EXPECT_EQ(r.smallFigureCount(), 0u);
  r.smallFigureShare = 1;
  Take();
  const size_t all = r.smallFigureCount();
  EXPECT_GE(all, 300u) << "every figure is smaller than the screen";
  EXPECT_LE(all, 400u) << "the crowd and the few others of the demo";
  r.smallFigureShare = share;
  const Picture mixed = Take();
  EXPECT_GT(r.smallFigureCount(), 30u) << "the crowd's far side";
  EXPECT_LT(r.smallFigureCount(), all) << "the near side keeps its faces";
  size_t differing = 0;
  for (size_t i = 0; i < full.px.size(); i += 3)
    differing += std::abs(int(full.px[i]) - mixed.px[i]) + std::abs(int(full.px[i + 1]) - mixed.px[i + 1]) +
                     std::abs(int(full.px[i + 2]) - mixed.px[i + 2]) >
                 48;
  EXPECT_LT(differing, full.px.size() / 3 / 50) << "a few edge pixels of the small figures, nothing more";

  // Fewer figures than a crowd keep their faces, however small.
  r.smallFigureCrowd = int(all) + 1;
  Take();
  EXPECT_EQ(r.smallFigureCount(), 0u);
}

// The ground and the road (a plane and cubes: faceted meshes) have each face's light worked out once
// at its corners; they must look as they do lit at every pixel, the meadow's patches included.
TEST_F(ScreenshotTest, FacesLitOncePerFaceLookAsLitAtEveryPixel) {
  Frames(1);
  Renderer3D& r = frontend->renderer();
  const Letterbox& b = frontend->window().letterbox();
  const int w = b.drawableWidth, h = b.drawableHeight;
  const SceneLighting light;
  const tv::Vec3 eye(0, 6, -10), sun = tv::Normalized(light.sunDirection);
  // A dark square facing the sun's mirror towards the eye: its middle shows the full highlight.
  const tv::Vec3 shiny(3, 2, 6), view = tv::Normalized(eye - shiny), up = tv::Normalized(sun + view);
  const tv::Vec3 across = tv::Normalized(glm::cross(up, tv::Vec3(0, 0, 1))), along = glm::cross(across, up);
  tv::Mat4 mirror(tv::Vec4(across * 2.0f, 0), tv::Vec4(up, 0), tv::Vec4(along * 2.0f, 0), tv::Vec4(shiny, 1));
  auto draw = [&](bool faceted) {
    const bool clockwise = ClearForOwnDraws(r, w, h);
    r.facetedLight = faceted;
    r.Begin(glm::lookAt(eye, tv::Vec3(0, 0, 20), tv::Vec3(0, 1, 0)),
            glm::perspective(glm::radians(60.0f), float(w) / float(h), 0.3f, 400.0f), eye, light);
    r.DrawSky();
    // The meadow out into the fog (60..160 units), a road with its lines, boxes turned every way.
    r.Add(Primitive::Plane, glm::scale(tv::Mat4(1), tv::Vec3(400, 1, 400)), tv::Color(0.47f, 0.78f, 0.38f, 1), Pattern::Grass);
    r.Add(Primitive::Cube, glm::translate(tv::Mat4(1), tv::Vec3(0, 0.2f, 40)) * glm::scale(tv::Mat4(1), tv::Vec3(6, 0.4f, 80)),
          tv::Color(0.62f, 0.66f, 0.78f, 1), Pattern::Road, {0, 0, 0, 20});
    for (int i = 0; i < 5; ++i) {
      const tv::Mat4 m = glm::translate(tv::Mat4(1), tv::Vec3(-5.0f + 2.5f * float(i), 1.5f, 8.0f + 3.0f * float(i))) *
                         glm::rotate(tv::Mat4(1), glm::radians(37.0f * float(i)), tv::Normalized(tv::Vec3(1, float(i), 2)));
      r.Add(Primitive::Cube, m, tv::Color(0.9f, 0.3f + 0.1f * float(i), 0.2f, 1));
    }
    r.Add(Primitive::Plane, mirror, tv::Color(0.1f, 0.1f, 0.3f, 1));
    r.Flush();
    r.frontFaceClockwise = clockwise;
    r.facetedLight = true;
    int pw = 0, ph = 0;
    return frontend->ReadPixels(pw, ph);
  };
  const std::vector<uint8_t> each = draw(false), once = draw(true);
  ASSERT_EQ(each.size(), once.size());
  int worst = 0;
  size_t differing = 0, dark = 0;
  for (size_t i = 0; i < each.size(); ++i) {
    const int d = std::abs(int(each[i]) - int(once[i]));
    worst = std::max(worst, d);
    differing += d > 1;
    dark += i % 3 == 0 && each[i] + each[i + 1] + each[i + 2] < 30;
  }
  EXPECT_LE(worst, 2) << "rounding only";
  EXPECT_LT(differing, each.size() / 1000);
  EXPECT_LT(dark, each.size() / 3 / 100) << "the scene covers the picture";
  // Where it matters most: the meadow near and in the fog, the road, the highlight.
  auto at = [&](const std::vector<uint8_t>& px, tv::Vec3 world) {
    const tv::Vec4 c = r.viewProjection() * tv::Vec4(world, 1);
    const int sx = std::clamp(int((c.x / c.w * 0.5f + 0.5f) * float(w)), 0, w - 1);
    const int sy = std::clamp(int((0.5f - c.y / c.w * 0.5f) * float(h)), 0, h - 1);
    const uint8_t* p = &px[(size_t(sy) * size_t(w) + size_t(sx)) * 3];
    return tv::Vec3(p[0], p[1], p[2]);
  };
  const tv::Vec3 corner = tv::Vec3(mirror * tv::Vec4(0.45f, 0, 0.45f, 1));
  for (tv::Vec3 point : {tv::Vec3(-8, 0, 15), tv::Vec3(20, 0, 100), tv::Vec3(0, 0.4f, 12), shiny, corner}) {
    const tv::Vec3 a = at(each, point), c = at(once, point);
    EXPECT_LE(glm::length(a - c), 2.0f) << point.x << "," << point.y << "," << point.z;
  }
  const tv::Vec3 meadow = at(once, {-8, 0, 15});
  EXPECT_GT(meadow.y, meadow.x + 30) << "the meadow is green";
  // The meadow's patches: at one distance from the eye, only they tell one piece of ground from
  // another (its light, rim and fog are the same there).
  float lo = 255, hi = 0;
  for (int deg = -40; deg <= 40; deg += 4) {
    const tv::Vec3 g(45 * std::sin(glm::radians(float(deg))), 0, -10 + 45 * std::cos(glm::radians(float(deg))));
    if (std::abs(g.x) < 8) continue;  // the road and the boxes
    lo = std::min(lo, at(once, g).y);
    hi = std::max(hi, at(once, g).y);
  }
  EXPECT_GT(hi - lo, 4) << "light and dark patches";
  EXPECT_LT(hi - lo, 40) << "soft ones";
  // Sun and sky give the dark square's red ~26 of 255; the highlight adds ~30.
  EXPECT_GT(at(once, shiny).x, 45) << "the highlight shows";
}

TEST_F(ScreenshotTest, AShadowIsARoundSoftBlobDarkestInTheMiddle) {
  // A shadow four units across on a white floor, seen from straight above.
  Frames(1);
  Renderer3D& r = frontend->renderer();
  const Letterbox& b = frontend->window().letterbox();
  const int w = b.drawableWidth, h = b.drawableHeight;
  const bool clockwise = ClearForOwnDraws(r, w, h);
  const tv::Vec3 eye(0, 10, 0);
  r.Begin(glm::lookAt(eye, tv::Vec3(0), tv::Vec3(0, 0, -1)), glm::perspective(glm::radians(60.0f), float(w) / float(h), 0.1f, 100.0f),
          eye, SceneLighting{});
  r.Add(Primitive::Plane, glm::scale(tv::Mat4(1), tv::Vec3(20, 1, 20)), tv::Color(1, 1, 1, 1), Pattern::Unlit);
  const float radius = 2;
  r.AddShadow(tv::Vec3(0), radius * 2);
  r.Flush();
  r.frontFaceClockwise = clockwise;
  int pw = 0, ph = 0;
  const std::vector<uint8_t> px = frontend->ReadPixels(pw, ph);
  // The red of the floor at a point of the ground (x, z).
  auto red = [&](float x, float z) {
    const tv::Vec4 c = r.viewProjection() * tv::Vec4(x, 0, z, 1);
    const int sx = std::clamp(int((c.x / c.w * 0.5f + 0.5f) * float(pw)), 0, pw - 1);
    const int sy = std::clamp(int((0.5f - c.y / c.w * 0.5f) * float(ph)), 0, ph - 1);
    return int(px[(size_t(sy) * size_t(pw) + size_t(sx)) * 3]);
  };
  EXPECT_EQ(red(radius * 2, 0), 255) << "the floor beyond the shadow";
  const int middle = red(0, 0);
  EXPECT_LT(middle, 200) << "the middle is dark";
  for (float share : {0.5f, 0.75f}) {
    // As dark at the same distance in every direction: round, not a polygon.
    std::vector<int> ring;
    for (int deg = 0; deg < 360; deg += 15) {
      const float a = glm::radians(float(deg));
      ring.push_back(red(std::sin(a) * radius * share, std::cos(a) * radius * share));
    }
    const auto [lo, hi] = std::minmax_element(ring.begin(), ring.end());
    EXPECT_LE(*hi - *lo, 4) << "at " << share << " of the radius";
    EXPECT_GT(*lo, middle) << "lighter towards the edge";
  }
  for (int deg = 0; deg < 360; deg += 15) {
    const float a = glm::radians(float(deg));
    EXPECT_GE(red(std::sin(a) * radius * 1.02f, std::cos(a) * radius * 1.02f), 253) << "no shadow past its edge, " << deg;
  }
}

TEST_F(ScreenshotTest, AntiAliasedFramesAreResolvedIntoTheWindowWithSoftenedEdges) {
  LoadDemo({.runners = 60});
  Frames(3);
  const Picture plain = Take();
  ASSERT_EQ(frontend->window().multisampleSamples(), 0) << "no samples by default in software";

  // The same scene through a window that asks for samples in software too: drawn into the
  // multisampled target and resolved into the window's buffer, which is what is read and shown.
  frontend.reset();
  FrontendOptions o;
  o.audio = false;
  o.unpaced = true;
  o.window.multisample = 4;
  o.window.multisampleInSoftware = true;
  frontend = std::make_unique<Frontend>(*engine, o);
  ASSERT_EQ(frontend->window().multisampleSamples(), 4);
  EXPECT_TRUE(frontend->window().offscreenSamples());
  const Picture smooth = Take();
  ASSERT_EQ(smooth.w, plain.w);
  ASSERT_EQ(smooth.h, plain.h);
  size_t differing = 0;
  for (size_t i = 0; i < plain.px.size(); i += 3)
    differing += std::abs(int(plain.px[i]) - smooth.px[i]) + std::abs(int(plain.px[i + 1]) - smooth.px[i + 1]) +
                     std::abs(int(plain.px[i + 2]) - smooth.px[i + 2]) >
                 24;
  const size_t pixels = plain.px.size() / 3;
  EXPECT_GT(differing, pixels / 500) << "edges are blended";
  EXPECT_LT(differing, pixels / 8) << "the same picture otherwise (a missing resolve reads black)";

  // After a resize the target follows the window.
  SDL_SetWindowSize(frontend->window().sdlWindow(), 270, 480);
  for (int i = 0; i < 60 && frontend->window().letterbox().drawableWidth != 270; ++i) Frames(1);
  ASSERT_EQ(frontend->window().letterbox().drawableWidth, 270);
  const Picture small = Take();
  tv::Vec3 road = small.At(Project({1.2f, 0, 20}));
  EXPECT_GT(road.z, road.x) << "the road is drawn at the new size";
  EXPECT_GT(road.x, 90);
}

}  // namespace
}  // namespace desktop
