// `tarnvale sim`: the bots' choices on small hand-made views, then the program itself: each bot
// plays short runs to the end with one result per level, a seed replays the same run, a level that
// goes nowhere is reported where it stood and the next one still plays, and bad arguments or bad
// data files are refused with their own exit statuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

// The bots belong to the program, not to a library the tests link, so their one source is built in
// here.
#include "app/bot.cpp"
#include "app/bot_player.h"

#include "platform/store/sqlite_store.h"
#include "support/program_run.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using app::BotDanger;
using app::BotDoorPair;
using app::BotView;
using Type = BonusManager::BonusType;

// A pair as the scene lays it out on a road 10 wide: x3 on the left, -20 on the right.
BotDoorPair TimesThreeOrMinusTwenty(float z = 50) {
  BotDoorPair p;
  p.z = z;
  p.doors.push_back({-4.9f, -0.1f, Bonus(Type::Multiply, 3)});
  p.doors.push_back({0.1f, 4.9f, Bonus(Type::Minus, 20)});
  return p;
}

BotView Squad(int runners, float x, float z = 0) {
  BotView v;
  v.runners = runners;
  v.x = x;
  v.z = z;
  v.radius = 0.3f * std::sqrt(float(runners));
  v.limit = 5 - v.radius;
  return v;
}

TEST(SimBotDoors, RunnersAfterEachKindOfDoor) {
  EXPECT_EQ(app::RunnersAfterDoor(5, Bonus(Type::Add, 10)), 15);
  EXPECT_EQ(app::RunnersAfterDoor(40, Bonus(Type::Multiply, 3)), 160);  // the game adds 40 × 3
  EXPECT_EQ(app::RunnersAfterDoor(40, Bonus(Type::Minus, 20)), 20);
  EXPECT_EQ(app::RunnersAfterDoor(15, Bonus(Type::Minus, 20)), 0);  // never below none
}

struct PairCase {
  const char* name;
  float x, radius;
  int expected;
};

class SimBotPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(SimBotPair, TheDoorTheSquadsSphereMeetsFirstCounts) {
  const PairCase& c = GetParam();
  EXPECT_EQ(app::RunnersAfterPair(TimesThreeOrMinusTwenty(), 40, c.x, c.radius), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SimBotPair,
    ::testing::Values(
        // Centred, both doors are met in the same frame and the first listed (left) counts.
        PairCase{"Centred", 0, 1.9f, 160},
        // Right of centre the sphere reaches into the left door but meets the right one sooner:
        // the right door's face is straight ahead, the left one's edge 1.4 to the side.
        PairCase{"RightOfCentreOverlappingBoth", 1.3f, 1.9f, 20}, PairCase{"WellLeft", -2.5f, 1.9f, 160},
        PairCase{"WellRight", 2.5f, 1.9f, 20},
        // A squad narrower than the gap between the doors passes between them.
        PairCase{"ThroughTheGap", 0, 0.05f, 40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimBotGreedy, SlidesToTheDoorThatLeavesMoreRunners) {
  BotView v = Squad(40, 1.3f, 40);
  v.doors = TimesThreeOrMinusTwenty();
  app::GreedyBot bot;
  const float x = bot.TargetX(v);
  // Into the x3 door with room to spare, not on the edge between the two.
  EXPECT_LT(x, -0.3f);
  EXPECT_EQ(app::RunnersAfterPair(*v.doors, 40, x, v.radius), 160);
}

TEST(SimBotGreedy, DodgesADangerBeforeTheDoorsThenTakesTheBetterDoor) {
  // A hole on the left half of the road lies between the squad and the pair.
  BotView v = Squad(20, 0, 0);
  v.doors = TimesThreeOrMinusTwenty(40);
  v.dangers.push_back(BotDanger{-5, 0.5f, 10, 16});
  app::GreedyBot bot;
  const float dodge = bot.TargetX(v);
  EXPECT_GT(dodge - v.radius, 0.5f) << "clear of the hole";
  EXPECT_NEAR(app::DangerLoss(v, dodge), 0, 1e-6);
  // Past the hole and close to the doors: over to the x3 door on the left.
  v.z = 33;
  v.x = dodge;
  v.dangers.clear();
  EXPECT_EQ(app::RunnersAfterPair(*v.doors, 20, bot.TargetX(v), v.radius), 80);
}

TEST(SimBotGreedy, WeighsRunnersLostToADangerByTheShareOfTheSquadInIt) {
  BotView v = Squad(16, 0);  // radius 1.2
  v.dangers.push_back(BotDanger{0, 5, 0, 5});
  EXPECT_NEAR(app::DangerLoss(v, 0), 8, 1e-4);      // half the squad in it
  EXPECT_NEAR(app::DangerLoss(v, 3), 16, 1e-4);     // all of it
  EXPECT_NEAR(app::DangerLoss(v, -1.5f), 0, 1e-4);  // clear
}

TEST(SimBotRandom, SeededSlidesStayOnTheRoadAndChange) {
  app::RandomBot a(9), b(9);
  BotView v = Squad(10, 0);
  std::vector<float> seen;
  for (int frame = 0; frame < 600; ++frame) {
    v.time = frame / 60.0;
    const float x = a.TargetX(v);
    EXPECT_EQ(x, b.TargetX(v));
    EXPECT_LE(std::abs(x), v.limit);
    if (seen.empty() || seen.back() != x) seen.push_back(x);
  }
  // Ten seconds hold several slides (each lasts 0.4 to 1.6 s).
  EXPECT_GE(seen.size(), 6u);
}

using test::TarnvaleBinary;

struct SimRun : test::ProgramRun {
  std::vector<json> Objects() const {
    std::vector<json> v;
    for (const std::string& l : lines) v.push_back(json::parse(l));
    return v;
  }
};

using test::ReadFile;
using test::TempPath;

// `env` goes before the command (VAR=value …).
SimRun Sim(const std::string& args, const std::string& env = "") {
  SimRun r;
  static_cast<test::ProgramRun&>(r) = test::RunCommand(env + "'" + TarnvaleBinary() + "' sim " + args);
  return r;
}

// Runs cut short on purpose (a small --max-seconds) end with the exit status of a level without a
// result.
constexpr int kStalledStatus = 3;

// Checks the shape every --json run has: `levels` level objects, then the summary adding them up,
// and an exit status that says whether every level reached a result.
void ExpectJsonRun(const SimRun& r, int levels) {
  ASSERT_TRUE(r.status == 0 || r.status == kStalledStatus) << r.err;
  const std::vector<json> objs = r.Objects();
  ASSERT_EQ(objs.size(), size_t(levels) + 1) << r.out;
  int complete = 0, gameover = 0, stalled = 0;
  uint64_t frames = 0;
  for (int i = 0; i < levels; ++i) {
    const json& o = objs[size_t(i)];
    SCOPED_TRACE(o.dump());
    EXPECT_FALSE(o.contains("summary"));
    EXPECT_GE(o.at("level").get<int>(), 1);
    EXPECT_GE(o.at("runners").get<int>(), 0);
    // Frames and seconds count the run from the start tap: none for a level stalled on its menu.
    if (o.at("result") != "stalled" || o.at("stalledState") != "MENU") {
      EXPECT_GT(o.at("frames").get<uint64_t>(), 0u);
      EXPECT_GT(o.at("seconds").get<double>(), 0.0);
    }
    frames += o.at("frames").get<uint64_t>();
    const std::string result = o.at("result");
    if (result == "complete") {
      ++complete;
    } else if (result == "gameover") {
      ++gameover;
    } else {
      ASSERT_EQ(result, "stalled");
      ++stalled;
      EXPECT_FALSE(o.at("stalledState").get<std::string>().empty());
      EXPECT_FALSE(o.at("stalledAt").get<std::string>().empty());
    }
  }
  const json& s = objs.back();
  EXPECT_EQ(s.at("summary"), true);
  EXPECT_EQ(s.at("levels"), levels);
  EXPECT_EQ(s.at("complete"), complete);
  EXPECT_EQ(s.at("gameover"), gameover);
  EXPECT_EQ(s.at("stalled"), stalled);
  EXPECT_EQ(r.status, stalled > 0 ? kStalledStatus : 0) << r.err;
  // The whole run also steps the menus and result screens between the levels' runs.
  EXPECT_GT(s.at("frames").get<uint64_t>(), frames);
}

class SimBots : public ::testing::TestWithParam<const char*> {};

TEST_P(SimBots, ShortRunGivesOneResultPerLevelAndASummary) {
  ASSERT_FALSE(TarnvaleBinary().empty()) << "TARNVALE_BIN is not set";
  const SimRun r = Sim(std::string("--levels 2 --bot ") + GetParam() + " --seed 3 --memory --json --max-seconds 8");
  ExpectJsonRun(r, 2);
  // Nothing but the report on stdout; no progress bar when stdout is not a terminal.
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(EachBot, SimBots, ::testing::Values("steady", "greedy", "random"));

TEST(SimBotChoices, GreedyKeepsMoreRunnersThanStayingInTheMiddle) {
  // Over the early levels' door pairs and hazards, choosing doors and dodging must pay off against
  // the bot that never moves. Twelve seconds take each of these levels past two door pairs.
  auto runners = [](const char* bot) {
    int total = 0;
    for (int level = 2; level <= 7; ++level) {
      const SimRun r =
          Sim("--level " + std::to_string(level) + " --bot " + bot + " --seed 1 --memory --json --max-seconds 12");
      EXPECT_TRUE(r.status == 0 || r.status == kStalledStatus) << r.err;  // cut short, or lost early
      if (r.lines.empty()) return -1;
      total += json::parse(r.lines[0]).at("runners").get<int>();
    }
    return total;
  };
  const int steady = runners("steady"), greedy = runners("greedy");
  EXPECT_GT(greedy, steady + 30) << "greedy " << greedy << ", steady " << steady;
}

// Every authored level can be won: the greedy bot wins each, within a few seeds (a runner lost to a
// hazard makes the boss group a draw that can outnumber the squad). The bot that always takes the
// subtracting door loses some of them. The measured table is printed.
TEST(SimLevels, GreedyWinsEveryAuthoredLevelAndTheCarelessBotLosesSome) {
  const json levelsDoc = json::parse(ReadFile("assets/levels.json"));
  const int n = int(levelsDoc.at("levels").size());
  ASSERT_GE(n, 20);
  constexpr int kSeeds = 5;
  int carelessLosses = 0;
  std::printf("level | greedy: result  seed  tries  runners  at fortress  bosses  frames | careless: result\n");
  for (int level = 1; level <= n; ++level) {
    json won;
    int tries = 0;
    for (int seed = 1; seed <= kSeeds && won.is_null(); ++seed) {
      ++tries;
      const SimRun r = Sim("--level " + std::to_string(level) + " --bot greedy --memory --json --seed " + std::to_string(seed));
      ASSERT_EQ(r.status, 0) << r.err;
      const json o = json::parse(r.lines.at(0));
      ASSERT_EQ(o.at("level"), level) << o;
      ASSERT_NE(o.at("result"), "stalled") << o;
      if (o.at("result") == "complete") won = o;
    }
    ASSERT_FALSE(won.is_null()) << "level " << level << " was not won with seeds 1 to " << kSeeds;
    // A won level met its bosses with runners to spare, and the seed it names plays it again.
    EXPECT_GT(won.at("runnersAtFortress").get<int>(), won.at("bosses").get<int>()) << won;
    EXPECT_EQ(won.at("seed"), tries) << won;
    const SimRun c = Sim("--level " + std::to_string(level) + " --bot careless --seed 1 --memory --json");
    ASSERT_EQ(c.status, 0) << c.err;
    const json co = json::parse(c.lines.at(0));
    carelessLosses += co.at("result") == "gameover" ? 1 : 0;
    std::printf("%5d | %14s %5d %6d %8d %12d %7d %7d | %16s\n", level, won.at("result").get<std::string>().c_str(),
                int(won.at("seed").get<uint64_t>()), tries, won.at("runners").get<int>(),
                won.at("runnersAtFortress").get<int>(), won.at("bosses").get<int>(),
                int(won.at("frames").get<uint64_t>()), co.at("result").get<std::string>().c_str());
  }
  std::printf("careless bot: %d of %d levels lost\n", carelessLosses, n);
  EXPECT_GT(carelessLosses, 0);
}

TEST(SimRuns, SameSeedSameOutputAndTheSeedMatters) {
  const std::string base = "--levels 2 --bot random --memory --json --max-seconds 5 --seed ";
  const SimRun a = Sim(base + "4"), b = Sim(base + "4"), c = Sim(base + "5");
  ASSERT_EQ(a.status, kStalledStatus) << a.err;
  ASSERT_EQ(c.status, kStalledStatus) << c.err;
  EXPECT_EQ(a.out, b.out);
  // The random bot's slides come from the seed: another seed ends the squad elsewhere.
  EXPECT_NE(a.out, c.out);
}

TEST(SimRuns, TextReportHasALinePerLevelAndASummaryLine) {
  const SimRun r = Sim("--levels 2 --bot steady --seed 1 --memory --max-seconds 5");
  ASSERT_EQ(r.status, kStalledStatus) << r.err;
  // Each head line is followed by indented details: the states, the holdings, the ads.
  std::vector<std::string> heads, details;
  for (const std::string& l : r.lines) (l.rfind("  ", 0) == 0 ? details : heads).push_back(l);
  ASSERT_EQ(heads.size(), 3u) << r.out;
  ASSERT_EQ(details.size(), 7u) << r.out;  // three per level, one under the summary
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(heads[size_t(i)].rfind("level   1: ", 0), 0u) << heads[size_t(i)];
    EXPECT_NE(heads[size_t(i)].find(" frames"), std::string::npos) << heads[size_t(i)];
  }
  EXPECT_EQ(details[0], "  states MENU > GAME") << r.out;
  EXPECT_EQ(details[1], "  coins 100 -> 100; keys 0 -> 0") << r.out;
  EXPECT_NE(heads[2].find("2 levels with the steady bot (seed 1)"), std::string::npos) << heads[2];
}

TEST(SimRuns, StallIsReportedWithStateAndPlaceAndTheNextLevelStillPlays) {
  // A second without a state change is a stall; the first run is still on the road by then.
  const SimRun r = Sim("--levels 2 --bot steady --seed 1 --memory --json --max-seconds 1");
  ExpectJsonRun(r, 2);
  const json first = json::parse(r.lines[0]), second = json::parse(r.lines[1]);
  EXPECT_EQ(first.at("result"), "stalled");
  EXPECT_EQ(first.at("stalledState"), "GAME");
  EXPECT_NE(first.at("stalledAt").get<std::string>().find("before the finish line"), std::string::npos) << first;
  EXPECT_NEAR(first.at("z").get<double>(), 12.0, 1.0) << first;  // a second at the running speed
  EXPECT_EQ(first.at("frames"), 60);
  // The game is started again after the stall: the level was not won, so it is the same level.
  EXPECT_EQ(second.at("level"), 1);
}

TEST(SimRuns, SavesOnlyWhereTold) {
  // The player's own saved game (the default data directory) is never touched by --memory or by a
  // run pointed at another directory.
  const fs::path home = TempPath("home"), dir = TempPath("data");
  fs::remove_all(home);
  fs::remove_all(dir);
  fs::create_directories(home);
  const std::string env = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "share").string() + "' ";
  const std::string args = "--levels 1 --seed 2 --json";
  SimRun r = Sim(args + " --memory", env);
  ASSERT_EQ(r.status, 0) << r.err;
  r = Sim(args + " --data-dir '" + dir.string() + "'", env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "prefs.db"));
  EXPECT_FALSE(fs::exists(home / "share" / "tarnvale"));
  // Without either, the run plays on the default saved game.
  r = Sim(args, env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(home / "share" / "tarnvale" / "prefs.db"));
  fs::remove_all(home);
  fs::remove_all(dir);
}

TEST(SimRuns, StartsAtTheGivenLevelAndTheSavedGameKeepsIt) {
  const fs::path dir = TempPath("level_data");
  fs::remove_all(dir);
  const std::string args = " --seed 2 --json --max-seconds 1 --data-dir '" + dir.string() + "'";
  const SimRun first = Sim("--level 5" + args);
  ASSERT_EQ(first.status, kStalledStatus) << first.err;
  EXPECT_EQ(json::parse(first.lines.at(0)).at("level"), 5);
  // Not won, so the saved game still stands at level 5 for the next run.
  const SimRun second = Sim(args);
  ASSERT_EQ(second.status, kStalledStatus) << second.err;
  EXPECT_EQ(json::parse(second.lines.at(0)).at("level"), 5);
  fs::remove_all(dir);
}

TEST(SimRuns, AStoreProblemIsToldOnStderrAndTheReportStaysClean) {
  const fs::path dir = TempPath("corrupt");
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "prefs.db") << "not a database at all";
  const SimRun r = Sim("--json --data-dir '" + dir.string() + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("prefs.db"), std::string::npos) << r.err;
  for (const std::string& line : r.lines) EXPECT_NO_THROW(json::parse(line)) << line;
  fs::remove_all(dir);
}

struct BadArgs {
  const char* name;
  const char* args;
  const char* mentions;
};

class SimBadArguments : public ::testing::TestWithParam<BadArgs> {};

TEST_P(SimBadArguments, ExitTwoWithAMessageNamingTheProblem) {
  const SimRun r = Sim(GetParam().args);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_EQ(r.err.rfind("tarnvale sim: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, SimBadArguments,
                         ::testing::Values(BadArgs{"ZeroLevels", "--levels 0 --memory", "--levels"},
                                           BadArgs{"NegativeLevels", "--levels -3 --memory", "--levels"},
                                           BadArgs{"LevelsNotANumber", "--levels many --memory", "--levels"},
                                           BadArgs{"UnknownBot", "--bot clever --memory", "steady,greedy,random"},
                                           BadArgs{"MemoryAndDataDir", "--memory --data-dir /tmp/x", "--data-dir"},
                                           BadArgs{"UnknownOption", "--memory --fast", "--fast"},
                                           BadArgs{"MissingValue", "--memory --levels", "--levels"},
                                           BadArgs{"ZeroStallLimit", "--memory --max-seconds 0", "--max-seconds"},
                                           BadArgs{"LevelZero", "--memory --level 0", "--level"},
                                           BadArgs{"AdsOutOfRange", "--memory --ads fill=2", "--ads: fill wants a number from 0 to 1"},
                                           BadArgs{"AdsUnknownSetting", "--memory --ads speed=3", "--ads"},
                                           BadArgs{"VideosOutOfRange", "--memory --videos 1.5", "--videos"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimStartup, BadDataFileExitsOneWithTheLocatedError) {
  const fs::path dir = TempPath("assets");
  fs::create_directories(dir);
  for (const char* f : {"game.json", "levels.json"})
    fs::copy_file(fs::path(TARNVALE_ASSETS_DIR) / f, dir / f, fs::copy_options::overwrite_existing);
  json game = json::parse(std::ifstream(dir / "game.json"));
  game["player"]["totalRunnerLimit"] = "lots";
  std::ofstream(dir / "game.json") << game.dump(2);
  const SimRun r = Sim("--memory --assets-dir '" + dir.string() + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("game.json: /player/totalRunnerLimit: expected an integer"), std::string::npos) << r.err;
  fs::remove_all(dir);
}

TEST(SimStartup, UnusableDataDirectoryIsBadInput) {
  const fs::path file = TempPath("not_a_dir");
  std::ofstream(file) << "x";
  const SimRun r = Sim("--data-dir '" + (file / "sub").string() + "'");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("tarnvale sim: --data-dir: cannot create data directory " + (file / "sub").string()),
            std::string::npos)
      << r.err;
  fs::remove(file);
}

TEST(SimProgress, BarIsDrawnOnStderrWhenStdoutIsATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1) to give the run a terminal";
  const fs::path err = TempPath("tty_stderr");
  // script(1) runs the command on a pseudo-terminal, so stdout is a terminal; stderr goes to a file.
  const std::string cmd = "script -qec \"'" + TarnvaleBinary() + "' sim --levels 1 --memory 2>'" +
                          err.string() + "'\" /dev/null >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string text = ReadFile(err);
  EXPECT_NE(text.find("\r["), std::string::npos) << text;
  EXPECT_NE(text.find("level 1/1"), std::string::npos) << text;
  // The bar is wiped before the report line goes out.
  EXPECT_NE(text.find("\r\033[K"), std::string::npos) << text;
  fs::remove(err);
}

}  // namespace

// With --boosters the bot fires a volley at the group of level 9 and a rocket at level 8's wall,
// and each level's result counts the boosters used; without it none is used.
TEST(SimBoosters, TheBotUsesBoostersOnlyWhenAskedAndTheReportCountsThem) {
  ASSERT_FALSE(TarnvaleBinary().empty()) << "TARNVALE_BIN is not set";
  auto used = [](const std::string& flags, int level) {
    const SimRun r = Sim("--level " + std::to_string(level) + " --bot greedy --seed 1 --memory --json " + flags);
    EXPECT_TRUE(r.status == 0) << r.err;
    if (r.lines.empty()) return json();
    return json::parse(r.lines[0]).at("boosters");
  };
  const json volley = used("--boosters", 9);
  EXPECT_GE(volley.value("arrows", 0), 1) << volley.dump();
  const json rocket = used("--boosters", 8);
  EXPECT_EQ(rocket.value("rockets", 0), 1) << rocket.dump();
  const json none = used("", 9);
  EXPECT_EQ(none.dump(), R"({"arrows":0,"rockets":0,"shields":0})");
}

// ---- the whole game loop: ads, videos, the shop, the wheel, keys and the gift box ----

namespace {

const char* const kHoldings[] = {"coins", "keys", "rockets", "arrows", "shields", "upgrades", "upgradePrice"};

// Coin rewards round to the nearest integer, halves to the even neighbour (the default rounding).
int RoundCoins(double v) { return int(std::nearbyint(v)); }

// One level of a run: its ledger adds up from the holdings before to those after, each movement is
// what its cause pays, and the states run from the menu through the result back to the menu. Counts
// the causes met in `seen`.
void ExpectLevelAddsUp(const json& level, std::map<std::string, int>& seen) {
  SCOPED_TRACE(level.dump());
  json held = level.at("before");
  int levelPay = -1;
  for (const json& e : level.at("ledger")) {
    SCOPED_TRACE(e.dump());
    const std::string what = e.at("what");
    ++seen[what];
    auto d = [&](const char* f) { return e.value(f, 0); };
    const int boosters = d("rockets") + d("arrows") + d("shields");
    if (what == "level complete") {
      levelPay = d("coins");
      EXPECT_EQ(levelPay, RoundCoins(1.5 * level.at("runners").get<int>()));
    } else if (what == "game over") {
      EXPECT_EQ(d("keys"), held.at("keys").get<int>() > 0 ? -1 : 0);
      EXPECT_EQ(d("coins") % 2, 0);  // two per enemy killed
    } else if (what == "double coins video") {
      EXPECT_EQ(d("coins"), 2 * levelPay);
    } else if (what == "upgrade") {
      EXPECT_EQ(d("coins"), -held.at("upgradePrice").get<int>());
      EXPECT_EQ(d("upgrades"), 1);
      EXPECT_EQ(d("upgradePrice"), 200);
    } else if (what == "key box") {
      EXPECT_EQ(d("keys"), -1);
      EXPECT_GE(d("coins"), 10);
      EXPECT_LE(d("coins"), 50);
    } else if (what == "key box video") {
      EXPECT_EQ(held.at("keys").get<int>() + d("keys"), 2);
    } else if (what == "key box closed" || what == "key box declined") {
      EXPECT_EQ(held.at("keys").get<int>() + d("keys"), 0);
    } else if (what == "gift box video") {
      // Coins from 10 to 100, or exactly one booster.
      const bool coins = d("coins") >= 10 && d("coins") <= 100 && boosters == 0;
      const bool booster = d("coins") == 0 && boosters == 1 &&
                           (d("rockets") == 1 || d("arrows") == 1 || d("shields") == 1);
      EXPECT_TRUE(coins || booster);
    } else if (what.ends_with(" x5 bought")) {
      const std::string kind = what.substr(0, what.find(' '));
      const int price = kind == "rockets" ? 300 : kind == "arrows" ? 350 : 400;
      EXPECT_EQ(d("coins"), -price);
      EXPECT_EQ(d(kind.c_str()), 5);
    } else if (what == "rockets video" || what == "arrows video" || what == "shields video") {
      EXPECT_EQ(d(what.substr(0, what.find(' ')).c_str()), 1);
      EXPECT_EQ(d("coins"), 0);
    } else if (what == "run") {
      // A key picked up; boosters fired.
      EXPECT_EQ(d("coins"), 0);
      EXPECT_TRUE(d("keys") == 0 || d("keys") == 1);
      EXPECT_LE(d("rockets"), 0);
      EXPECT_LE(d("arrows"), 0);
      EXPECT_LE(d("shields"), 0);
    } else if (what == "colour spin" || what == "colour video") {
      EXPECT_GE(e.value("colour", 0), 1);
      EXPECT_LE(e.value("colour", 0), 8);
      EXPECT_EQ(d("coins"), 0);
    }
    for (const char* f : kHoldings) held[f] = held.at(f).get<int>() + d(f);
  }
  for (const char* f : kHoldings) EXPECT_EQ(held.at(f), level.at("after").at(f)) << f;
  EXPECT_EQ(level.at("coins").get<int>(), level.at("after").at("coins").get<int>() - level.at("before").at("coins").get<int>());
  EXPECT_EQ(level.at("coinBalance"), level.at("after").at("coins"));
  const std::vector<std::string> states = level.at("states");
  ASSERT_GE(states.size(), 3u);
  EXPECT_EQ(states.front(), "MENU");
  EXPECT_EQ(states.back(), "MENU");
  const std::string result = level.at("result");
  const std::string end = result == "complete" ? "LEVELCOMPLETE" : "GAMEOVER";
  EXPECT_NE(std::find(states.begin(), states.end(), "GAME"), states.end());
  EXPECT_NE(std::find(states.begin(), states.end(), end), states.end());
}

}  // namespace

TEST(SimLoop, ShopWheelVideosAndGiftBoxMoveTheHoldingsAsTheyPay) {
  // Levels 3 to 6 with every video taken on a network that always fills: the coins doubled on each
  // result screen, the gift box after level 4, the upgrade once it can be paid, the free spin.
  const std::string args = "--levels 4 --level 3 --bot greedy --seed 1 --memory --json --ads fill=1 --videos 1 --shop --wheel";
  const SimRun r = Sim(args);
  ExpectJsonRun(r, 4);
  const std::vector<json> objs = r.Objects();
  std::map<std::string, int> seen;
  for (int i = 0; i < 4; ++i) {
    const json& level = objs[size_t(i)];
    ExpectLevelAddsUp(level, seen);
    // Nothing moves between two levels.
    if (i > 0) EXPECT_EQ(level.at("before"), objs[size_t(i) - 1].at("after"));
    // Every video taken played to its end and paid.
    EXPECT_EQ(level.at("videos").at("accepted"), level.at("videos").at("offered")) << level;
    EXPECT_EQ(level.at("videos").at("rewarded"), level.at("videos").at("accepted")) << level;
    if (level.at("result") == "complete") {
      const json& ledger = level.at("ledger");
      EXPECT_TRUE(std::any_of(ledger.begin(), ledger.end(), [](const json& e) { return e.at("what") == "double coins video"; }))
          << level;
    }
  }
  for (const char* cause : {"level complete", "double coins video", "upgrade", "gift box video", "colour spin", "run"})
    EXPECT_GT(seen[cause], 0) << cause << " never happened: " << r.out;
  const json& sum = objs.back();
  EXPECT_EQ(sum.at("before"), objs.front().at("before"));
  EXPECT_EQ(sum.at("after"), objs[3].at("after"));
  // The bot's choices come from the seed: the same run again gives the same report.
  EXPECT_EQ(Sim(args).out, r.out);
}

namespace {
// A fresh data folder holding a saved game of these values, for a run to start from.
bool SaveGameForRun(const fs::path& dir, std::initializer_list<std::pair<const char*, int>> values, std::string* report) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::unique_ptr<tv::SqliteStore> store = tv::SqliteStore::Open(dir, report);
  if (!store) return false;
  for (const auto& [key, value] : values) store->SetInt(key, value);
  store->Save();
  return true;
}
}  // namespace

struct KeyBoxCase {
  const char* name;
  const char* videos;
  int boxes, keyVideos;
  const char* closedBy;
};

class SimKeyBox : public ::testing::TestWithParam<KeyBoxCase> {};

TEST_P(SimKeyBox, ThreeKeysOpenTheBoxAndVideosBuyTwoMore) {
  // A saved game holding three keys: the key box opens on the menu before the run.
  const KeyBoxCase& c = GetParam();
  const fs::path dir = TempPath(std::string("keys_") + c.name);
  std::string report;
  ASSERT_TRUE(SaveGameForRun(dir, {{"Terms", 1}, {"Keys", 3}}, &report)) << report;
  const SimRun r = Sim(std::string("--levels 1 --bot greedy --seed 2 --json --ads fill=1 --videos ") + c.videos +
                       " --data-dir '" + dir.string() + "'");
  ExpectJsonRun(r, 1);
  const json level = r.Objects().at(0);
  std::map<std::string, int> seen;
  ExpectLevelAddsUp(level, seen);
  EXPECT_EQ(level.at("before").at("keys"), 3);
  EXPECT_EQ(seen["key box"], c.boxes) << level;
  EXPECT_EQ(seen["key box video"], c.keyVideos) << level;
  // The last tap on the box closed it (with no keys left, it moves nothing).
  const std::vector<std::string> actions = level.at("actions");
  EXPECT_EQ(std::count(actions.begin(), actions.end(), c.closedBy), 1) << level;
  EXPECT_EQ(level.at("after").at("keys").get<int>(), seen["run"] > 0 ? 1 : 0) << level;
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, SimKeyBox,
                         ::testing::Values(
                             // Declined: three boxes, then the decline once it shows; the keys go.
                             KeyBoxCase{"Declined", "0", 3, 0, "key box declined"},
                             // Every video taken: three videos of two keys open all nine boxes,
                             // and the continue control closes the box.
                             KeyBoxCase{"AllVideos", "1", 9, 3, "key box closed"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimKeyBoxOverGiftBox, TheKeyBoxOpenedByTheNextLevelIsServedBeforeTheGiftBoxUnderIt) {
  // Two keys held going into level 12: the run picks up a third, the win's next offers the gift box
  // (every fourth level), and the new scene's level start opens the key box over it. The bot
  // empties the key box first, then opens the gift box; the level ends on the menu, not stalled.
  const fs::path dir = TempPath("keys_over_gift");
  std::string report;
  // Six runners: a squad big enough to win level 12.
  ASSERT_TRUE(SaveGameForRun(dir, {{"Terms", 1}, {"Keys", 2}, {"PlayerCount", 6}}, &report)) << report;
  const SimRun r = Sim("--levels 1 --level 12 --bot greedy --seed 26 --json --ads fill=1 --videos 1 --boosters "
                       "--max-seconds 60 --data-dir '" + dir.string() + "'");
  ExpectJsonRun(r, 1);
  const json level = r.Objects().at(0);
  ASSERT_EQ(level.at("result"), "complete") << level;
  ASSERT_EQ(level.at("before").at("keys"), 2);
  std::map<std::string, int> seen;
  ExpectLevelAddsUp(level, seen);
  const json& ledger = level.at("ledger");
  ASSERT_TRUE(std::any_of(ledger.begin(), ledger.end(),
                          [](const json& e) { return e.at("what") == "run" && e.value("keys", 0) == 1; }))
      << "no third key picked up on the road: " << level;
  const std::vector<std::string> actions = level.at("actions");
  const auto keyBox = std::find(actions.begin(), actions.end(), "key box");
  const auto giftBox = std::find(actions.begin(), actions.end(), "gift box video");
  ASSERT_NE(keyBox, actions.end()) << level;
  ASSERT_NE(giftBox, actions.end()) << level;
  EXPECT_LT(keyBox, giftBox) << level;
  EXPECT_EQ(seen["gift box video"], 1) << level;
  fs::remove_all(dir);
}

TEST(SimVideos, EveryLaunchDrawsItsOwnFillsAndATakenVideoWithNoAdIsNotShown) {
  // The steady bot loses level 6 over and over, each time in a fresh launch with the same --ads.
  // Each launch draws its own fills, so the paid colour spins it asks for find a video in some
  // launches and none in others; one that finds none is taken and never shown.
  const SimRun r = Sim("--levels 12 --level 6 --bot steady --seed 4 --memory --json --ads fill=0.5,latency=0.2,seed=3 "
                       "--videos 1 --wheel");
  ExpectJsonRun(r, 12);
  std::set<std::string> draws;
  int taken = 0, shown = 0, paid = 0;
  const std::vector<json> objs = r.Objects();
  for (int i = 0; i < 12; ++i) {
    const json& v = objs[size_t(i)].at("videos");
    taken += v.at("accepted").get<int>();
    shown += v.at("shown").get<int>();
    paid += v.at("rewarded").get<int>();
    EXPECT_LE(v.at("shown").get<int>(), v.at("accepted").get<int>()) << objs[size_t(i)];
    draws.insert(objs[size_t(i)].at("ads").dump() + v.dump());
  }
  EXPECT_GT(draws.size(), 1u) << r.out;
  EXPECT_GT(shown, 0) << r.out;
  EXPECT_LT(shown, taken) << r.out;
  EXPECT_EQ(paid, shown) << r.out;
  EXPECT_EQ(objs.back().at("videos").at("shown"), shown);
}

TEST(SimVideos, ALaunchsNetworkSeedFollowsTheLaunchAndKeepsTheOtherSettings) {
  using app::LaunchAds;
  const std::string a = LaunchAds("fill=0.6,latency=0.2,seed=11", 20), b = LaunchAds("fill=0.6,latency=0.2,seed=11", 21);
  EXPECT_EQ(a, LaunchAds("fill=0.6,latency=0.2,seed=11", 20));
  const tv::ads::NetworkSettings sa = tv::ads::NetworkSettings::Parse(a, {}), sb = tv::ads::NetworkSettings::Parse(b, {});
  EXPECT_NE(sa.seed, sb.seed);
  EXPECT_NE(sa.seed, tv::ads::NetworkSettings::Parse(LaunchAds("fill=0.6,latency=0.2,seed=12", 20), {}).seed);
  EXPECT_DOUBLE_EQ(sa.fill, 0.6);
  EXPECT_DOUBLE_EQ(sa.latency, 0.2);
  // No settings given: only the seed, over the game's own settings.
  EXPECT_EQ(LaunchAds("", 20).rfind("seed=", 0), 0u);
}
