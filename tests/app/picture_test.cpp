// Pictures of the real game in a window under Xvfb, read back from the program's own screenshot and
// checked with tolerance: the things a player must be able to tell apart stay apart. Skips when
// Xvfb is not installed or the build has no window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/screenshot.h"

namespace {

using Shot = test::Screenshot;

struct Point {
  bool found = false;
  float x = 0, y = 0;
};

// The "screen" field of the probe line with this label.
Point ScreenOf(const std::vector<std::string>& lines, const std::string& label) {
  const std::regex re("\"screen\":\\[(-?[0-9.eE+-]+),(-?[0-9.eE+-]+)");
  for (const std::string& l : lines) {
    if (l.find("\"label\":\"" + label + "\"") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_search(l, m, re)) return {true, std::stof(m[1].str()), std::stof(m[2].str())};
  }
  return {};
}

class Picture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(test::TarnvaleBinary().empty()) << "TARNVALE_BIN is not set";
    if (!test::HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    if (!test::BuildHasWindow()) GTEST_SKIP() << "this build has no window";
  }

  // Plays a level-18 run straight down the middle to `frame`, probing the named objects there, and
  // loads the screenshot taken at its end.
  Shot Play(int frame, const std::vector<std::string>& names, std::vector<std::string>& lines) {
    std::string probes;
    for (const std::string& n : names)
      probes += std::string(probes.empty() ? "" : ",") + "{\"frame\":" + std::to_string(frame) + ",\"label\":\"" + n +
                "\",\"objects\":[{\"name\":\"" + n + "\",\"read\":[\"screen\",\"onScreen\"]}]}";
    const std::string script = test::WriteTempFile(
        "picture.json", "{\"seed\":7,\"level\":17,\"keys\":{\"PlayerCount\":5},\"frames\":" + std::to_string(frame) +
                            ",\"inputs\":[{\"frame\":5,\"action\":\"button\",\"name\":\"PlayButton\"},"
                            "{\"frame\":10,\"action\":\"button\",\"name\":\"StartButton\"}],\"probes\":[" +
                            probes + "]}");
    return test::ShootScript(script, "picture", lines);
  }
};

TEST_F(Picture, AHoleIsDarkerThanTheRoadBesideItAndTheLevelLabelKeepsClearOfTheSquadCount) {
  std::vector<std::string> lines;
  const Shot shot = Play(880, {"Hole", "Squad", "LevelText", "SquadAmountText"}, lines);
  ASSERT_FALSE(shot.px.empty());
  const Point hole = ScreenOf(lines, "Hole"), squad = ScreenOf(lines, "Squad");
  ASSERT_TRUE(hole.found && squad.found) << ::testing::PrintToString(lines);
  ASSERT_GT(hole.y, 0);
  ASSERT_LT(hole.y, 960);
  // The hole lies left of the middle; the same height mirrored about the squad's line is road.
  const float road = shot.Luma(2 * squad.x - hole.x, hole.y);
  const float pit = shot.Luma(hole.x, hole.y);
  EXPECT_LT(pit, road * 0.6f) << "hole " << pit << " road " << road;

  const Point level = ScreenOf(lines, "LevelText"), count = ScreenOf(lines, "SquadAmountText");
  ASSERT_TRUE(level.found && count.found) << ::testing::PrintToString(lines);
  EXPECT_GT(std::abs(level.y - count.y), 80.0f) << "level label at " << level.y << ", squad count at " << count.y;
}

}  // namespace
