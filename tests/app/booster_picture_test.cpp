// Pictures of the boosters in a window under Xvfb, read back from the program's own screenshot: the
// colour wheel shows one segment per squad colour where the turning wheel has carried it, the
// booster shop's packs are drawn in full colour on top of the panel, and the shield's dome rings the
// whole crowd. Skips when Xvfb is not installed or the build has no window.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/screenshot.h"

namespace {

using test::Rgb;
using Shot = test::Screenshot;

// The numbers of a probed property ("screen", "rotation") of the probe line with this label.
std::vector<float> Read(const std::vector<std::string>& lines, const std::string& label, const std::string& property) {
  const std::regex re("\"" + property + "\":\\[(-?[0-9.eE+-]+),(-?[0-9.eE+-]+),(-?[0-9.eE+-]+)");
  for (const std::string& l : lines) {
    if (l.find("\"label\":\"" + label + "\"") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_search(l, m, re)) return {std::stof(m[1].str()), std::stof(m[2].str()), std::stof(m[3].str())};
  }
  return {};
}

class BoosterPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test::TarnvaleBinary().empty()) << "TARNVALE_BIN is not set";
    if (!test::HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    if (!test::BuildHasWindow()) GTEST_SKIP() << "this build has no window";
  }

  // Plays the script (the launch ends through the terms view's Play at frame 5) to its last frame
  // and loads the screenshot taken there.
  Shot Play(const std::string& name, const std::string& script, std::vector<std::string>& lines) {
    const std::string file = test::WriteTempFile(name + ".json", script);
    return test::ShootScript(file, name, lines);
  }
};

TEST_F(BoosterPicture, TheTurningWheelShowsEverySquadColourWhereItsSegmentIs) {
  // Segment i of the wheel carries colour number i + 1; the squad colours by number.
  const Rgb colours[8] = {{126, 188, 10}, {34, 82, 240}, {220, 71, 121}, {233, 152, 24},
                          {1, 125, 221},  {188, 0, 159}, {144, 55, 223}, {0, 147, 69}};
  std::vector<std::string> lines;
  const Shot shot = Play("wheel",
                         R"({"seed":7,"frames":40,"inputs":[{"frame":5,"action":"button","name":"PlayButton"},)"
                         R"({"frame":12,"action":"button","name":"ColorSpinnerButton"}],"probes":[)"
                         R"({"frame":39,"label":"before","objects":[{"name":"ColorWheel","read":["rotation"]}]},)"
                         R"({"frame":40,"label":"wheel","fields":["colorSpinning"],)"
                         R"("objects":[{"name":"ColorWheel","read":["screen","rotation"]}]}]})",
                         lines);
  ASSERT_FALSE(shot.px.empty());
  const std::vector<float> at = Read(lines, "wheel", "screen"), turn = Read(lines, "wheel", "rotation"),
                           before = Read(lines, "before", "rotation");
  ASSERT_EQ(at.size(), 3u) << ::testing::PrintToString(lines);
  ASSERT_EQ(turn.size(), 3u);
  ASSERT_EQ(before.size(), 3u);
  EXPECT_GT(std::abs(turn[2] - before[2]), 1.0f) << "the wheel is turning in the picture's frame";
  // Halfway out from the hub, in the middle of each segment: i × 45 degrees counter-clockwise from
  // the top in the wheel's frame, turned with the wheel. The wheel is 250 reference units across
  // (125 pixels at 540 wide).
  const float radius = 0.62f * 116 * 0.5f;
  for (int i = 0; i < 8; ++i) {
    const float a = (90.0f + 45.0f * float(i) + turn[2]) * 3.14159265f / 180.0f;
    const Rgb c = shot.At(at[0] + radius * std::cos(a), at[1] + radius * std::sin(a), 1);
    const Rgb& want = colours[i];
    EXPECT_NEAR(c.r, want.r, 20) << "segment " << i;
    EXPECT_NEAR(c.g, want.g, 20) << "segment " << i;
    EXPECT_NEAR(c.b, want.b, 20) << "segment " << i;
  }
}

TEST_F(BoosterPicture, TheShopsPacksAreDrawnInFullColourOverThePanel) {
  std::vector<std::string> lines;
  const Shot shot = Play("shop",
                         R"({"seed":7,"keys":{"ArrowBooster":0},"frames":40,"inputs":[)"
                         R"({"frame":5,"action":"button","name":"PlayButton"},)"
                         R"({"frame":12,"action":"button","name":"ArrowBoosterButton"}],"probes":[)"
                         R"({"frame":40,"label":"buy5","objects":[{"name":"ArrowSectionBuy5","read":["screen"]}]},)"
                         R"({"frame":40,"label":"buy10","objects":[{"name":"ArrowSectionBuy10","read":["screen"]}]},)"
                         R"({"frame":40,"label":"video","objects":[{"name":"ArrowSectionVideo","read":["screen"]}]},)"
                         R"({"frame":40,"label":"combo","objects":[{"name":"ComboBuy5","read":["screen"]}]},)"
                         R"({"frame":40,"label":"icon","objects":[{"name":"ArrowSectionIcon","read":["screen"]}]}]})",
                         lines);
  ASSERT_FALSE(shot.px.empty());
  // Below each button's label, on the button's own colour: green packs, an orange video, a blue
  // combo, none dimmed by the panel behind them.
  struct Want {
    const char* label;
    bool (*is)(const Rgb&);
  } wants[] = {{"buy5", [](const Rgb& c) { return c.g > 150 && c.g > c.r + 80 && c.g > c.b + 50; }},
               {"buy10", [](const Rgb& c) { return c.g > 150 && c.g > c.r + 80 && c.g > c.b + 50; }},
               {"video", [](const Rgb& c) { return c.r > 200 && c.r > c.b + 120 && c.g > 100; }},
               {"combo", [](const Rgb& c) { return c.b > 190 && c.b > c.r + 100; }}};
  for (const Want& w : wants) {
    const std::vector<float> p = Read(lines, w.label, "screen");
    ASSERT_EQ(p.size(), 3u) << w.label << ::testing::PrintToString(lines);
    const Rgb c = shot.At(p[0] - 20, p[1] - 22);
    EXPECT_TRUE(w.is(c)) << w.label << " drawn as " << c.r << "," << c.g << "," << c.b;
  }
  // The arrow's icon is drawn too: its shaft differs from the panel around it.
  const std::vector<float> icon = Read(lines, "icon", "screen");
  ASSERT_EQ(icon.size(), 3u);
  const Rgb panel = shot.At(icon[0] - 60, icon[1] + 30), middle = shot.At(icon[0], icon[1], 1);
  EXPECT_GT(std::abs(middle.r - panel.r) + std::abs(middle.g - panel.g) + std::abs(middle.b - panel.b), 60.0f);
}

TEST_F(BoosterPicture, TheShieldsDomeRingsTheCrowd) {
  std::vector<std::string> lines;
  const Shot shot = Play("shield",
                         R"({"seed":7,"keys":{"PlayerCount":40},"frames":70,"inputs":[)"
                         R"({"frame":5,"action":"button","name":"PlayButton"},)"
                         R"({"frame":10,"action":"button","name":"StartButton"},)"
                         R"({"frame":20,"action":"button","name":"ShieldBoosterButton"}],"probes":[)"
                         R"({"frame":70,"label":"squad","fields":["shieldOn"],"objects":[{"name":"Squad","read":["screen"]}]}]})",
                         lines);
  ASSERT_FALSE(shot.px.empty());
  const std::vector<float> squad = Read(lines, "squad", "screen");
  ASSERT_EQ(squad.size(), 3u) << ::testing::PrintToString(lines);
  ASSERT_NE(lines.back().find("\"shieldOn\":true"), std::string::npos) << lines.back();
  // Along the row through the squad, the dome's glowing rim shows as light cyan on both sides of
  // the crowd (runners are a deeper blue, the road grey).
  auto cyan = [](const Rgb& c) { return c.g > 150 && c.b > 165 && c.b > c.r + 35; };
  int left = 0, right = 0;
  for (float dx = 40; dx <= 140; dx += 1) {
    left += cyan(shot.At(squad[0] - dx, squad[1], 0));
    right += cyan(shot.At(squad[0] + dx, squad[1], 0));
  }
  EXPECT_GE(left, 4) << "rim pixels left of the crowd";
  EXPECT_GE(right, 4) << "rim pixels right of the crowd";
}

}  // namespace
