// The run's HUD (the level plate, the progress bar with its numbers, the keys) keeps clear of the
// world's labels a player reads while running: the labels of doors and enemy groups from the moment
// they come into view at the far end of the road, and the squad's own count. Each label's box is its
// text's extent in the world (about 0.6 of the line height per character) seen through the camera.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/ui_manager.h"
#include "platform/engine/input.h"
#include "platform/media/camera.h"
#include "platform/media/text_label_3d.h"
#include "platform/ui/ui.h"
#include "support/game_fixture.h"

namespace {

struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  void Add(tv::Vec2 p) {
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  bool Overlaps(const Box& o, float slack) const {
    return std::min(x1, o.x1) - std::max(x0, o.x0) > slack && std::min(y1, o.y1) - std::max(y0, o.y0) > slack;
  }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "[" << b.x0 << ", " << b.y0 << " .. " << b.x1 << ", " << b.y1 << "]";
}

// The label's text box on screen, or nothing when it is behind the camera.
bool ScreenBox(const tv::TextLabel3D& l, const tv::Camera& cam, Box& out) {
  const tv::Transform* t = l.transform();
  const tv::Quat rot = l.faceCamera ? cam.transform()->rotation() : t->rotation();
  const tv::Vec3 scale = t->lossyScale();
  const float h = l.characterSize * scale.y, w = 0.6f * l.characterSize * scale.x * float(l.text.size());
  const tv::Vec3 right = rot * tv::Vec3(1, 0, 0), up = rot * tv::Vec3(0, 1, 0), at = t->position();
  for (float sx : {-0.5f, 0.5f})
    for (float sy : {-0.5f, 0.5f}) {
      const tv::Vec3 p = cam.WorldToScreenPoint(at + right * (w * sx) + up * (h * sy));
      if (p.z < 0.5f) return false;
      out.Add({p.x, p.y});
    }
  return true;
}

class HudClearance : public testsupport::GameSceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(HudClearance, WorldLabelsNeverPassUnderTheRunsHud) {
  StartGame(false);
  SetInt("Terms", 1);
  SetInt("LEVEL", GetParam());
  SetInt("PlayerCount", 40);
  LoadScene();
  StepSeconds(1.5f);
  ASSERT_TRUE(Press("StartButton"));
  const float w = float(tv::Screen::width()), h = float(tv::Screen::height());
  std::vector<tv::UIDrawItem> items;
  std::vector<std::string> faults;
  int checked = 0;
  for (int frame = 0; frame < 60 * 25 && Corvane::UIManager::gameState == Corvane::UIManager::GameState::GAME;
       frame += 6) {
    engine->StepFrames(6);
    const tv::Camera* cam = tv::Camera::main();
    ASSERT_NE(cam, nullptr);
    // The HUD: what the run draws in the upper part of the screen.
    tv::UI::CollectDrawList(items);
    std::vector<std::pair<Box, std::string>> hud;
    for (const tv::UIDrawItem& it : items) {
      if (it.color.w < 0.05f || it.rect.yMin() < 0.55f * h || it.rect.width > 0.9f * w) continue;
      Box b;
      b.Add(it.rect.min());
      b.Add(it.rect.max());
      hud.emplace_back(b, it.graphic ? it.graphic->gameObject()->name : "?");
    }
    ASSERT_FALSE(hud.empty()) << "the run shows its HUD";
    for (const tv::TextLabel3D* l : tv::TextLabel3D::Active()) {
      Box box;
      if (l->text.empty() || !ScreenBox(*l, *cam, box)) continue;
      if (box.x1 < 0 || box.x0 > w || box.y1 < 0 || box.y0 > h) continue;
      ++checked;
      for (const auto& [b, name] : hud)
        if (box.Overlaps(b, 2)) {
          std::ostringstream s;
          s << "frame " << frame << ": the label \"" << l->text << "\" of " << l->gameObject()->name << " " << box
            << " under " << name << " " << b;
          faults.push_back(s.str());
        }
    }
  }
  EXPECT_GT(checked, 50) << "labels came into view";
  std::string all;
  for (size_t i = 0; i < faults.size() && i < 12; ++i) all += "\n  " + faults[i];
  EXPECT_TRUE(faults.empty()) << faults.size() << " overlaps:" << all;
}

INSTANTIATE_TEST_SUITE_P(Levels, HudClearance, ::testing::Values(2, 8, 17, 30));

}  // namespace
