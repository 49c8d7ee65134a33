// `tarnvale play --script`, run as a program under Xvfb: the window plays each example to the same
// probe lines as the headless runner, reports failed expectations and bad files with the headless
// statuses, stops where --frames says, keeps the keys in memory and refuses options the file decides;
// a window smaller than the file's screen plays, is tapped and probes the same.
// Skips when Xvfb is not installed or the build has no window.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

using Outcome = test::ProgramRun;
using test::TempPath;

using test::TarnvaleBinary;

Outcome Capture(const std::string& cmd) { return test::RunCommand(cmd); }

Outcome Headless(const std::string& file) { return Capture("'" + TarnvaleBinary() + "' scenario '" + file + "'"); }

Outcome Window(const std::string& args, const std::string& env = "", const std::string& common = "") {
  return test::RunWindow(args, env, common);
}

using test::WriteTempFile;

class PlayScript : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(TarnvaleBinary().empty()) << "TARNVALE_BIN is not set";
    if (!test::HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
    if (!test::BuildHasWindow()) GTEST_SKIP() << "this build has no window";
  }
};

// Width and height of a PNG file (from its header), {0, 0} when it is none.
std::pair<int, int> PngSize(const fs::path& path) {
  std::ifstream png(path, std::ios::binary);
  unsigned char head[24] = {};
  png.read(reinterpret_cast<char*>(head), sizeof head);
  if (!png || std::string(reinterpret_cast<char*>(head), 8) != "\x89PNG\r\n\x1a\n") return {0, 0};
  auto be32 = [&](int at) { return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]); };
  return {be32(16), be32(20)};
}

class PlayScriptExamples : public PlayScript, public ::testing::WithParamInterface<std::string> {};

// The examples are drawn into a window a quarter of their screen's size: a software rasteriser's
// time goes with the pixels, and the game, its layout and the probes are the screen's all the same
// (ASmallerWindowPlaysTheScreensGame below; the picture checks draw at full size).
TEST_P(PlayScriptExamples, PrintTheSameProbesAsTheHeadlessRun) {
  const Outcome headless = Headless(GetParam());
  ASSERT_EQ(headless.status, 0) << headless.err;
  ASSERT_FALSE(headless.lines.empty());
  const fs::path shot = TempPath("shot.png");
  const Outcome window = Window("--script '" + GetParam() + "' --window-scale 0.25 --screenshot '" + shot.string() + "'");
  EXPECT_EQ(window.status, 0) << window.err;
  // Stdout carries the probe lines only; the screenshot note goes to stderr.
  EXPECT_EQ(window.lines, headless.lines);
  EXPECT_NE(window.err.find("wrote " + shot.string()), std::string::npos) << window.err;
  // Every mesh and sprite of the run is one the window draws.
  EXPECT_EQ(window.err.find("desktop: unknown"), std::string::npos) << window.err;
  std::ifstream png(shot, std::ios::binary);
  std::string magic(8, '\0');
  png.read(magic.data(), 8);
  EXPECT_EQ(magic, "\x89PNG\r\n\x1a\n");
  fs::remove(shot);
}

// The window plays the examples of up to kWindowFrames frames, and one whole level won at the
// fortress; the longer ones draw the same pieces for longer, and the headless run checks them all.
constexpr int kWindowFrames = 1200;

std::vector<std::string> WindowExamples() {
  std::vector<std::string> out;
  for (const std::string& f : test::ExampleScenarioFiles())
    if (test::ScenarioLastFrame(f) <= kWindowFrames || f == "examples/fortress_won_level.json") out.push_back(f);
  return out;
}

INSTANTIATE_TEST_SUITE_P(All, PlayScriptExamples, ::testing::ValuesIn(WindowExamples()),
                         [](const auto& info) { return test::ParamNameFromPath(info.param); });

// A window drawn at a quarter of the script's screen: the start-up screen's play button sits where
// it does on the full screen, a tap beside it (in screen pixels) misses and a tap on it accepts the
// terms, and the probes print the same lines as in a window of the screen's size; only the
// screenshot is smaller, and its note says so.
TEST_F(PlayScript, ASmallerWindowPlaysTheScreensGame) {
  const std::string f = WriteTempFile("scaled.json", R"({"frames": 40, "probes": [
      {"frame": 2, "fields": ["launchAdShown"], "objects": [{"name": "PlayButton", "read": ["screen", "onScreen"]}]},
      {"frame": 12, "fields": ["launchAdShown"], "keys": ["Terms"]},
      {"frame": 30, "fields": ["launchAdShown", "state"], "keys": ["Terms"]}]})");
  const Outcome headless = Headless(f);
  ASSERT_EQ(headless.status, 0) << headless.err;
  ASSERT_EQ(headless.lines.size(), 3u);
  const size_t at = headless.lines[0].find("\"screen\":[");
  ASSERT_NE(at, std::string::npos) << headless.lines[0];
  float x = 0, y = 0;
  ASSERT_EQ(std::sscanf(headless.lines[0].c_str() + at, "\"screen\":[%f,%f", &x, &y), 2) << headless.lines[0];
  const std::string taps = " --tap 5," + std::to_string(x) + "," + std::to_string(y - 120) + " --tap 15," +
                           std::to_string(x) + "," + std::to_string(y);

  struct Run {
    const char* scale;
    int width, height;
    const char* note;  // after "wrote PATH"
  };
  std::vector<std::vector<std::string>> lines;
  for (const Run& run : {Run{"1", 540, 960, "\n"}, Run{"0.25", 135, 240, " (135x240 pixels, the window's; the screen is 540x960)\n"}}) {
    SCOPED_TRACE(run.scale);
    const fs::path shot = TempPath("scaled.png");
    const Outcome r =
        Window("--mute --script '" + f + "' --window-scale " + run.scale + taps + " --screenshot '" + shot.string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("wrote " + shot.string() + run.note), std::string::npos) << r.err;
    EXPECT_EQ(PngSize(shot), std::make_pair(run.width, run.height));
    ASSERT_EQ(r.lines.size(), 3u) << r.err;
    EXPECT_EQ(r.lines[0], headless.lines[0]);
    EXPECT_EQ(r.lines[1], R"({"frame":12,"launchAdShown":false,"keys":{"Terms":0}})");
    EXPECT_EQ(r.lines[2], R"({"frame":30,"launchAdShown":true,"state":"MENU","keys":{"Terms":1}})");
    lines.push_back(r.lines);
    fs::remove(shot);
  }
  EXPECT_EQ(lines[0], lines[1]);
  fs::remove(f);
}

struct BadScript {
  const char* name;
  const char* text;
  const char* message;  // after "tarnvale play: <file>: "
};

class PlayScriptBadFiles : public PlayScript, public ::testing::WithParamInterface<BadScript> {};

TEST_P(PlayScriptBadFiles, ExitTwoWithTheirPlace) {
  const std::string f = WriteTempFile(std::string(GetParam().name) + ".json", GetParam().text);
  const Outcome r = Window("--mute --script '" + f + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("tarnvale play: " + f + ": " + GetParam().message), std::string::npos) << r.err;
  fs::remove(f);
}

INSTANTIATE_TEST_SUITE_P(
    Play, PlayScriptBadFiles,
    ::testing::Values(
        // Refused before the window opens.
        BadScript{"UnknownField", R"({"seeds": 1, "probes": [{"frame": 1}]})", "/seeds: unknown field"},
        // Found while the window plays: the run stops there.
        BadScript{"MissingButton",
                  R"({"inputs": [{"frame": 2, "action": "button", "name": "NoSuchButton"}], "probes": [{"frame": 3}]})",
                  "/inputs/0/name: no active button named \"NoSuchButton\" at frame 2"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayScript, PacedToRealTimeItStillStepsOneFixedFramePerPass) {
  const std::string f = "examples/squad_steering_clamp.json";
  const Outcome headless = Headless(f);
  ASSERT_EQ(headless.status, 0) << headless.err;
  const Outcome window = Window("--mute --script '" + f + "'");
  EXPECT_EQ(window.status, 0) << window.err;
  EXPECT_EQ(window.lines, headless.lines);
}

TEST_F(PlayScript, FramesCutsTheScriptShortAndNamesTheProbesNotRead) {
  const std::string f = WriteTempFile("short.json", R"({"probes": [{"frame": 0}, {"frame": 5, "fields": ["state"]},
      {"frame": 40, "fields": ["state"]}, {"frame": 90, "fields": ["state"]}]})");
  const Outcome headless = Headless(f);
  ASSERT_EQ(headless.lines.size(), 4u) << headless.err;
  const Outcome cut = Window("--mute --script '" + f + "' --frames 30 --screenshot /dev/null");
  EXPECT_EQ(cut.status, 0) << cut.err;
  EXPECT_EQ(cut.lines, (std::vector<std::string>{headless.lines[0], headless.lines[1]}));
  EXPECT_NE(cut.err.find(f + ": stopped at frame 30 with 2 probe(s) not read, the next at frame 40"), std::string::npos)
      << cut.err;
  // Past the script's end the window plays on; every probe was read, so no note.
  const Outcome longer = Window("--mute --script '" + f + "' --frames 120 --screenshot /dev/null");
  EXPECT_EQ(longer.status, 0) << longer.err;
  EXPECT_EQ(longer.lines, headless.lines);
  EXPECT_EQ(longer.err.find("not read"), std::string::npos) << longer.err;
  fs::remove(f);
}

TEST_F(PlayScript, KeysStayInMemoryUnlessADataDirIsGiven) {
  const fs::path home = TempPath("home");
  fs::create_directories(home);
  const std::string env = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "xdg").string() + "'";
  const std::string seed = WriteTempFile("seed.json", R"({"keys": {"Coin": 777}, "probes": [{"frame": 1, "fields": [],
      "keys": ["Coin"], "expect": {"keys": {"Coin": 777}}}]})");
  const Outcome memory = Window("--mute --script '" + seed + "'", env);
  ASSERT_EQ(memory.status, 0) << memory.err;
  EXPECT_FALSE(fs::exists(home / "xdg" / "tarnvale"));
  EXPECT_FALSE(fs::exists(home / ".local" / "share" / "tarnvale"));
  // With --data-dir they persist there, and the headless runner reads them back.
  const fs::path data = home / "data";
  const Outcome stored = Window("--mute --script '" + seed + "'", env, "--data-dir '" + data.string() + "'");
  ASSERT_EQ(stored.status, 0) << stored.err;
  EXPECT_TRUE(fs::exists(data / "prefs.db"));
  const std::string read = WriteTempFile("read.json", R"({"probes": [{"frame": 1, "fields": [], "keys": ["Coin"]}]})");
  const Outcome back = Capture(env + " '" + TarnvaleBinary() + "' scenario '" + read + "' --data-dir '" + data.string() + "'");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.lines, (std::vector<std::string>{R"({"frame":1,"keys":{"Coin":777}})"}));
  fs::remove(read);
  fs::remove_all(home);
  fs::remove(seed);
}

struct Refused {
  const char* name;
  const char* args;
  const char* message;
};

class PlayScriptRefuses : public PlayScript, public ::testing::WithParamInterface<Refused> {};

TEST_P(PlayScriptRefuses, OptionsTheFileDecides) {
  const Outcome r = Window(std::string("--mute --script examples/squad_key_pickup.json ") + GetParam().args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tarnvale play: " + std::string(GetParam().message) + " (see tarnvale play --help)\n");
  EXPECT_TRUE(r.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Play, PlayScriptRefuses,
    ::testing::Values(Refused{"Seed", "--seed 3", "--seed cannot be combined with --script (the script sets the seed)"},
                      Refused{"Width", "--width 720", "--width cannot be combined with --script (the script sets the screen size)"},
                      Refused{"Ads", "--ads fill=0", "--ads cannot be combined with --script (the script sets the ad network)"},
                      Refused{"RemoteConfig", "--remote-config x.json",
                              "--remote-config cannot be combined with --script (the script sets the remote configuration)"},
                      Refused{"Taps", "--tap 3,4", "--tap wants FRAME,X,Y (e.g. 30,270,200), not '3,4'"},
                      Refused{"WindowScale", "--window-scale 0", "--window-scale: wants a scale from 0.1 to 4 (1: the screen's size), not 0"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
