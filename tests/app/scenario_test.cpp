// `tarnvale scenario`, run as a program: every example in examples/ plays to the end with its
// expectations met, the door-saw-hole example reports the counts at each step, and bad files are
// refused with the file, the place inside it and the bad-file exit status.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

// What one run left behind, in a form the tests can compare: the exit status, each stdout line
// parsed as JSON, and stderr as raw text for substring searches.
struct RunResult {
  // Stays -1 until RunScenario copies in the real status, so a default-built result matches none
  // of the statuses tested here (0 met, 2 refused, 3 expectation failed).
  int status = -1;
  std::vector<nlohmann::json> probes;
  std::string errors;
};

using test::TarnvaleBinary;

// `env` and `args` go before and after the command (VAR=value …, --data-dir …).
RunResult RunScenario(const std::string& file, const std::string& args = "", const std::string& env = "") {
  // The parameters come in the order args, env, though env is placed first in the command. The
  // binary and file are wrapped in single quotes here, so neither path may contain one; args and
  // env are pasted as they are, and callers quote any path inside them.
  const test::ProgramRun run = test::RunCommand(env + " '" + TarnvaleBinary() + "' scenario '" + file + "' " + args);
  RunResult r;
  r.status = run.status;
  // parse throws on a line that is not JSON, so stray text on stdout fails the calling test
  // instead of being skipped. The order of the lines is kept, which lets tests address probes by
  // index.
  for (const std::string& line : run.lines) r.probes.push_back(nlohmann::json::parse(line));
  r.errors = run.err;
  return r;
}

using test::WriteTempFile;

// The parameter is the path of one scenario file, relative to the directory the tests are run
// from; the literal "examples/..." paths further down depend on the same working directory.
class Examples : public ::testing::TestWithParam<std::string> {};

TEST_P(Examples, PlayToTheEndWithTheirExpectations) {
  // With the variable unset the command would start with an empty program name, and each example
  // would fail with a shell error that hides the cause.
  ASSERT_FALSE(TarnvaleBinary().empty()) << "TARNVALE_BIN is not set";
  const RunResult r = RunScenario(GetParam());
  EXPECT_EQ(r.status, 0) << r.errors;
  nlohmann::json doc = nlohmann::json::parse(std::ifstream(GetParam()));
  // The status covers the expectations only. Comparing the number of printed lines with the probes
  // in the file also catches a run that ends with status 0 but leaves a probe unprinted.
  EXPECT_EQ(r.probes.size(), doc["probes"].size());
}

// The lambda turns the path into a test name, because a path's slashes and dots are not allowed in
// googletest names. Adding a scenario that ExampleScenarioFiles lists is enough to have it tested.
INSTANTIATE_TEST_SUITE_P(All, Examples, ::testing::ValuesIn(test::ExampleScenarioFiles()),
                         [](const auto& info) { return test::ParamNameFromPath(info.param); });

TEST(ScenarioRun, DoorSawAndHoleCountsStepByStep) {
  const RunResult r = RunScenario("examples/squad_door_saw_hole.json");
  ASSERT_EQ(r.status, 0) << r.errors;
  std::vector<int> counts;
  // Here p is const, and nlohmann's const operator[] has undefined behaviour for a missing key, so
  // each probe of this example must go on reading "runners" and, for the loop below, "state".
  for (const auto& p : r.probes) counts.push_back(p["runners"].get<int>());
  // Comparing whole vectors checks the number of probes too. From one probe to the next the count
  // stays at 6, then goes up 12, down 1, up 25 and down 8; a change to the example's probes or to
  // the game's numbers has to be matched here.
  EXPECT_EQ(counts, (std::vector<int>{6, 6, 18, 17, 42, 34}));
  for (const auto& p : r.probes) EXPECT_EQ(p["state"], "GAME");
  // The same file gives the same run.
  const RunResult again = RunScenario("examples/squad_door_saw_hole.json");
  // Whole JSON documents are compared, so a difference in any field the probes read breaks this,
  // not just one in the runner count.
  EXPECT_EQ(again.probes, r.probes);
}

// Status 3 means the file was accepted and played but an expectation did not hold, as opposed to 2
// for a refused file. The script has no inputs, so nothing leaves the menu and the state is still
// MENU at frame 3.
TEST(ScenarioRun, AFailedExpectationNamesItsPlaceAndSetsTheStatus) {
  const std::string f = WriteTempFile("expect.json", R"({"probes": [{"frame": 3, "fields": ["state"],
      "expect": {"state": "GAME"}}]})");
  const RunResult r = RunScenario(f);
  EXPECT_EQ(r.status, 3);
  // The place is a path from the root of the JSON document with zero-based indexes: first probe,
  // its "expect", the key "state".
  EXPECT_NE(r.errors.find(f + ": /probes/0/expect/state: expected \"GAME\", got \"MENU\" at frame 3"), std::string::npos)
      << r.errors;
  ASSERT_EQ(r.probes.size(), 1u);  // the probe itself still prints
  fs::remove(f);
}

TEST(ScenarioRun, ObjectExpectationsSayWhatTheyFoundAndWhatTheyComparedWith) {
  // Level 1: the squad runs 10 units in 50 frames; its label stays "1"; no object is named "Ghost".
  const std::string f = WriteTempFile("objects.json", R"({"level": 0, "inputs": [
      {"frame": 2, "action": "button", "name": "PlayButton"}, {"frame": 4, "action": "button", "name": "StartButton"}],
    "probes": [
      {"frame": 5, "label": "start", "objects": [{"name": "Squad", "read": ["position"]}]},
      {"frame": 55, "objects": [
        {"name": "Squad", "expect": {"position": {"x": 0, "z": {"from": "start", "min": 12}}}},
        {"name": "SquadAmountText", "expect": {"text": "2"}},
        {"name": "Ghost", "expect": {"text": "boo"}},
        {"name": "Ghost", "as": "ghost", "expect": {"exists": false}}]}]})");
  const RunResult r = RunScenario(f);
  EXPECT_EQ(r.status, 3);
  // An ASSERT, because the lines below index r.probes[0] and r.probes[1] directly, which would
  // read past the end if a probe were missing.
  ASSERT_EQ(r.probes.size(), 2u);
  const nlohmann::json& objects = r.probes[1]["objects"];
  // Results are keyed by object name, or by "as" when it is given. The second Ghost entry needs
  // its own key, since two entries with the same key are refused as read twice. A missing object
  // prints just "exists": false, even for the entry that asked for its text.
  EXPECT_EQ(objects["Ghost"], nlohmann::json({{"exists", false}}));
  EXPECT_EQ(objects["ghost"], nlohmann::json({{"exists", false}}));
  // A position prints as [x, y, z], so index 2 is the distance along the road.
  const double z0 = r.probes[0]["objects"]["Squad"]["position"][2], z1 = objects["Squad"]["position"][2];
  EXPECT_NEAR(z1 - z0, 10, 0.5);
  // Every failed expectation of the probe is reported, each with its place.
  const std::string where = f + ": /probes/1/objects/";
  // The failure is reported once for the whole position, with the complete expectation quoted,
  // although x does hold and only z is off. The searched text stops before the z value, so it does
  // not depend on how that number is printed.
  EXPECT_NE(r.errors.find(where + "0/expect/position: expected {\"x\":0,\"z\":{\"from\":\"start\",\"min\":12}}, got [0.0,0.0,"),
            std::string::npos)
      << r.errors;
  // With "from", the limit applies to the difference and not to the value itself: z starts at 0.2,
  // has grown by 10.0 at frame 55, and 10.0 is below the minimum of 12.
  EXPECT_NE(r.errors.find("(z: 10.0 from 0.2 at \"start\") at frame 55"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find(where + "1/expect/text: expected \"2\", got \"1\" at frame 55"), std::string::npos) << r.errors;
  EXPECT_NE(r.errors.find(where + "2/expect/text: expected \"boo\", got nothing at frame 55"), std::string::npos) << r.errors;
  // The last entry expects the object not to exist, which is true, so its index must not appear
  // among the errors.
  EXPECT_EQ(r.errors.find(where + "3/"), std::string::npos) << r.errors;
  fs::remove(f);
}

// Every way of comparing with an earlier probe, on a run where the squad moves on along the road
// (z grows, x stays 0) and plays no sound: each probe holds one expectation, and exactly those
// that should fail are reported.
TEST(ScenarioRun, ComparisonsWithAnEarlierProbeHoldOrFailAsTheyShould) {
  struct Case {
    const char* expect;  // a probe's "expect" or an object entry's
    bool holds;
  };
  // All cases are read at frame 55 against probe "a" at frame 5, where z has grown by about 10. So
  // a growth of 9 to 11 holds, while a growth of exactly 3 and "sameAs" on z fail. The label text
  // does not change in between, so "differsFrom" fails on it. A new case may only compare values
  // that probe "a" reads.
  const Case cases[] = {
      {R"("expect": {"squadZ": {"from": "a", "min": 9, "max": 11}})", true},
      {R"("expect": {"squadZ": {"from": "a", "equals": 3}})", false},
      {R"("expect": {"squadZ": {"sameAs": "a"}})", false},
      {R"("expect": {"squadZ": {"differsFrom": "a"}})", true},
      {R"("expect": {"squadX": {"sameAs": "a"}})", true},
      {R"("expect": {"state": {"sameAs": "a"}})", true},
      {R"("expect": {"sounds": {"length": {"from": "a", "equals": 0}, "counts": {"DoorOpen": 0}}})", true},
      {R"("expect": {"sounds": {"counts": {"RunnerDead": {"min": 1}}}})", false},
      {R"("objects": [{"name": "Squad", "expect": {"position": {"x": {"sameAs": "a"}, "z": {"from": "a", "min": 9}}}}])", true},
      {R"("objects": [{"name": "Squad", "expect": {"position": {"z": {"sameAs": "a"}}}}])", false},
      {R"("objects": [{"name": "Squad", "expect": {"position": {"sameAs": "a"}}}])", false},
      {R"("objects": [{"name": "Squad", "expect": {"scale": {"sameAs": "a"}}}])", true},
      {R"("objects": [{"name": "SquadAmountText", "expect": {"text": {"differsFrom": "a"}}}])", false},
  };
  // This probe has to read every value that a case refers back to; otherwise the whole file is
  // refused with status 2 and none of the cases is tried. It is always the first element, which is
  // why each appended case can begin with a comma.
  std::string probes = R"({"frame": 5, "label": "a", "fields": ["state", "squadX", "squadZ", "sounds"], "objects": [
      {"name": "Squad", "read": ["position", "scale"]}, {"name": "SquadAmountText", "read": ["text"]}]})";
  for (const Case& c : cases)
    probes += std::string(R"(, {"frame": 55, "fields": ["state", "squadX", "squadZ", "sounds"], )") + c.expect + "}";
  const std::string f = WriteTempFile("compare.json", R"({"level": 0, "inputs": [
      {"frame": 2, "action": "button", "name": "PlayButton"}, {"frame": 4, "action": "button", "name": "StartButton"}],
    "probes": [)" + probes + "]}");
  const RunResult r = RunScenario(f);
  // One line per case plus the one for probe "a": 13 cases give 14. If the file were refused, the
  // loop below would only produce misleading failures, so the test stops here.
  ASSERT_EQ(r.probes.size(), std::size(cases) + 1) << r.errors;
  EXPECT_EQ(r.status, 3);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Case i is probe i + 1, because probe "a" takes index 0. The closing slash matters: without
    // it, a search for probe 1 would also match errors of probes 10 to 13.
    const bool reported = r.errors.find(f + ": /probes/" + std::to_string(i + 1) + "/") != std::string::npos;
    // Checks both directions: a case that should fail must be reported, and one that should hold
    // must not be.
    EXPECT_EQ(reported, !cases[i].holds) << cases[i].expect << "\n" << r.errors;
  }
  fs::remove(f);
}

TEST(ScenarioRun, KeysStayInMemoryUnlessADataDirIsGiven) {
  // The process id in the name keeps test programs running at the same time out of each other's
  // directory.
  const fs::path home = fs::temp_directory_path() / ("tarnvale_home_" + std::to_string(::getpid()));
  const fs::path data = home / "data";
  fs::create_directories(home);
  // Both variables point below the scratch home, so a save to either default location would show
  // up there and the real user's data is not touched.
  const std::string env = "HOME='" + home.string() + "' XDG_DATA_HOME='" + (home / "xdg").string() + "'";
  const std::string seed = WriteTempFile("seed.json", R"({"keys": {"Coin": 777}, "probes": [{"frame": 1, "fields": [],
      "keys": ["Coin"], "expect": {"keys": {"Coin": 777}}}]})");
  // Carries no expectation, so the same file can be played on a fresh store and on a kept one, and
  // the test compares the two values itself.
  const std::string read = WriteTempFile("read.json", R"({"probes": [{"frame": 1, "fields": [], "keys": ["Coin", "Keys"]}]})");
  // Without --data-dir nothing is written anywhere, and the next run starts fresh.
  ASSERT_EQ(RunScenario(seed, "", env).status, 0);
  // Must come before the run with --data-dir: that directory lies inside home, so home is no
  // longer empty afterwards.
  EXPECT_TRUE(fs::is_empty(home));
  RunResult fresh = RunScenario(read, "", env);
  ASSERT_EQ(fresh.status, 0) << fresh.errors;
  EXPECT_EQ(fresh.probes.at(0)["keys"]["Coin"], 100);  // the first-launch seed
  // With it the keys persist to the next run.
  ASSERT_EQ(RunScenario(seed, "--data-dir '" + data.string() + "'", env).status, 0);
  RunResult kept = RunScenario(read, "--data-dir '" + data.string() + "'", env);
  ASSERT_EQ(kept.status, 0) << kept.errors;
  // 777 differs from the 100 of a first launch, so this value can only have come from the store
  // that the previous run left in the directory.
  EXPECT_EQ(kept.probes.at(0)["keys"]["Coin"], 777);
  EXPECT_TRUE(fs::exists(data / "prefs.db"));
  fs::remove_all(home);
  fs::remove(seed);
  fs::remove(read);
}

// The toggles pair of examples: the first turns both off in a data directory, the second (kept
// out of examples/ itself, since it needs that directory) reads them back in a new launch; on a
// fresh store its expectations fail.
TEST(ScenarioRun, TheSettingsTogglesSurviveARestartInTheDataDir) {
  const fs::path data = test::TempPath("toggles");
  // Clears what an interrupted earlier run may have left, so that the first example starts from a
  // store without saved settings.
  fs::remove_all(data);
  const std::string dir = " --data-dir '" + data.string() + "'";
  const RunResult off = RunScenario("examples/settings_toggles_off.json", dir);
  ASSERT_EQ(off.status, 0) << off.errors;
  const RunResult kept = RunScenario("examples/after_restart/settings_toggles_kept.json", dir);
  EXPECT_EQ(kept.status, 0) << kept.errors;
  // Run without the directory, the file must fail. This shows that the status 0 above comes from
  // the saved toggles and not from defaults that happen to match.
  EXPECT_EQ(RunScenario("examples/after_restart/settings_toggles_kept.json").status, 3);
  fs::remove_all(data);
}

TEST(ScenarioRun, ADataFolderIsPlayedOnACopyAndRefusesASecondDataDir) {
  const fs::path fixture = fs::path("examples/data/saved_game/prefs.db");
  // The bytes are taken before the run, to be compared afterwards; a write to the fixture would
  // change the starting point of later runs.
  const std::string before = test::ReadFile(fixture);
  // A temporary directory of its own, empty at the start, makes anything the run leaves behind
  // visible. The emptiness check has to come before the directory is removed.
  const fs::path tmp = test::TempPath("tmpdir");
  fs::create_directories(tmp);
  const RunResult r = RunScenario("examples/store_saved_game.json", "", "TMPDIR='" + tmp.string() + "'");
  ASSERT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(test::ReadFile(fixture), before);
  EXPECT_TRUE(fs::is_empty(tmp));  // the copy is gone with the run
  fs::remove_all(tmp);
  EXPECT_EQ(r.probes.at(0)["keys"]["Coin"], 4321);
  // A corrupt saved game is moved aside in the copy, and the run starts from a fresh one.
  const std::string corrupt = WriteTempFile("corrupt.json", R"({"dataDir": ")" + fs::absolute("examples/data/corrupt_store").string() +
                                                            R"(", "probes": [{"frame": 2, "fields": [], "keys": ["Coin"],
      "expect": {"keys": {"Coin": 100}}}]})");
  const std::string damaged = test::ReadFile("examples/data/corrupt_store/prefs.db");
  const RunResult fresh = RunScenario(corrupt);
  // A damaged store is reported on stderr but does not fail the run. The script's own expectation
  // of 100 coins, the first-launch amount, confirms that a new store was used.
  EXPECT_EQ(fresh.status, 0) << fresh.errors;
  EXPECT_NE(fresh.errors.find("is not a usable database"), std::string::npos) << fresh.errors;
  EXPECT_EQ(test::ReadFile("examples/data/corrupt_store/prefs.db"), damaged);
  // The fixture folder must still hold exactly one entry, prefs.db. A damaged file moved aside
  // there, or a new store created next to it, would raise the count.
  EXPECT_EQ(std::distance(fs::directory_iterator("examples/data/corrupt_store"), fs::directory_iterator()), 1);
  // The file decides where its saved game comes from.
  const RunResult both = RunScenario("examples/store_saved_game.json", "--data-dir /tmp");
  EXPECT_EQ(both.status, 2);
  // The whole of stderr is compared, not a part of it, so the refusal must be the only output, and
  // any rewording of the message has to be made here as well.
  EXPECT_EQ(both.errors,
            "tarnvale scenario: --data-dir cannot be combined with examples/store_saved_game.json, which plays on its own "
            "data folder (/dataDir) (see tarnvale scenario --help)\n");
  fs::remove(corrupt);
}

// One refused script. The name becomes both the test's name and the temporary file's name, so it
// must be unique in the table and made of letters and digits only. The pointers refer to string
// literals, which outlive the tests.
struct BadFile {
  const char* name;
  const char* text;
  const char* message;  // after "<file>: "
};

class BadFiles : public ::testing::TestWithParam<BadFile> {};

// Status 2 covers files refused while being read as well as mistakes that only show during play,
// such as a button that does not exist at frame 2. Both kinds must name the file and the place
// inside it.
TEST_P(BadFiles, AreRefusedWithTheirPlace) {
  const BadFile& c = GetParam();
  const std::string f = WriteTempFile(std::string(c.name) + ".json", c.text);
  const RunResult r = RunScenario(f);
  EXPECT_EQ(r.status, 2);
  // Matched as a substring that begins at the file name, so a table entry may stop early:
  // "expected an integer in [0, " leaves the upper limit open, and the list of known properties is
  // cut after its first few names.
  EXPECT_NE(r.errors.find(f + ": " + c.message), std::string::npos) << r.errors;
  fs::remove(f);
}

// Each script is kept small so that the reported place points at the one mistake under test.
// NotJson is 12 characters long, and the error is put at column 13, just past its end. In
// LaterLabel the labelled probe is listed first but has frame 9 against 2, so "before" goes by
// frame and not by position in the list. In LabelTwice the error is placed at the reference in
// probe 2, not at the repeated label.
INSTANTIATE_TEST_SUITE_P(
    Scenario, BadFiles,
    ::testing::Values(
        BadFile{"UnknownTopField", R"({"seeds": 1, "probes": [{"frame": 1}]})", "/seeds: unknown field"},
        BadFile{"UnknownProbeField", R"({"probes": [{"frame": 1, "fileds": []}]})", "/probes/0/fileds: unknown field"},
        BadFile{"UnknownAction", R"({"inputs": [{"frame": 1, "action": "jump"}], "probes": [{"frame": 1}]})",
                "/inputs/0/action: unknown action \"jump\""},
        BadFile{"FieldOfAnotherAction", R"({"inputs": [{"frame": 1, "action": "release", "x": 3}], "probes": [{"frame": 1}]})",
                "/inputs/0/x: unknown field"},
        BadFile{"NegativeReward", R"({"inputs": [{"frame": 1, "action": "reward", "coins": -5}], "probes": [{"frame": 1}]})",
                "/inputs/0/coins: expected an integer in [0, "},
        BadFile{"FrameZeroInput", R"({"inputs": [{"frame": 0, "action": "back"}], "probes": [{"frame": 1}]})",
                "/inputs/0/frame: expected an integer in [1, "},
        BadFile{"NegativeProbe", R"({"probes": [{"frame": -2}]})", "/probes/0/frame: expected an integer in [0, "},
        BadFile{"BadProbeName", R"({"probes": [{"frame": 1, "fields": ["speed"]}]})",
                "/probes/0/fields/0: unknown probe field \"speed\""},
        BadFile{"KeyOfBadType", R"({"keys": {"Coin": 1.5}, "probes": [{"frame": 1}]})",
                "/keys/Coin: expected an integer or a string, found a number"},
        BadFile{"LevelTwice", R"({"level": 2, "keys": {"LEVEL": 3}, "probes": [{"frame": 1}]})",
                "/keys/LEVEL: the level is given twice"},
        BadFile{"NoProbes", R"({"seed": 4})", "/: no probes"},
        BadFile{"BadAdSetting", R"({"ads": "fill=2", "probes": [{"frame": 1}]})",
                "/ads: --ads: fill wants a number from 0 to 1, not '2'"},
        BadFile{"EmptyRemoteConfig", R"({"remoteConfig": "", "probes": [{"frame": 1}]})",
                "/remoteConfig: expected an address or a file name"},
        BadFile{"TooShort", R"({"frames": 5, "probes": [{"frame": 9}]})", "/frames: shorter than the last input or probe"},
        BadFile{"ExpectUnread", R"({"probes": [{"frame": 1, "fields": ["state"], "expect": {"runners": 1}}]})",
                "/probes/0/expect/runners: field not read by this probe"},
        BadFile{"NotJson", "{\"probes\": [", "line 1, column 13: not valid JSON"},
        BadFile{"MissingButton", R"({"inputs": [{"frame": 2, "action": "button", "name": "NoSuchButton"}], "probes": [{"frame": 3}]})",
                "/inputs/0/name: no active button named \"NoSuchButton\" at frame 2"},
        BadFile{"MissingPanel", R"({"probes": [{"frame": 2, "panels": ["NoSuchPanel"]}]})",
                "/probes/0/panels/0: no object named \"NoSuchPanel\" at frame 2"},
        // Objects and their properties.
        BadFile{"UnknownProperty", R"({"probes": [{"frame": 1, "objects": [{"name": "Squad", "read": ["colour"]}]}]})",
                "/probes/0/objects/0/read/0: unknown object property \"colour\" (expected exists, active, count"},
        BadFile{"ObjectWithoutName", R"({"probes": [{"frame": 1, "objects": [{"index": 2}]}]})",
                "/probes/0/objects/0/name: missing"},
        BadFile{"ExpectedButNotRead",
                R"({"probes": [{"frame": 1, "objects": [{"name": "Squad", "read": ["position"], "expect": {"text": "1"}}]}]})",
                "/probes/0/objects/0/expect/text: property not read by this entry"},
        BadFile{"ObjectReadTwice", R"({"probes": [{"frame": 1, "objects": [{"name": "Label"}, {"name": "Label"}]}]})",
                "/probes/0/objects/1: read twice as \"Label\""},
        BadFile{"VectorOfTwo", R"({"probes": [{"frame": 1, "objects": [{"name": "Squad", "expect": {"position": [0, 1]}}]}]})",
                "/probes/0/objects/0/expect/position: expected [x, y, z]"},
        BadFile{"EmptyParent", R"({"probes": [{"frame": 1, "objects": [{"name": "Model", "in": ""}]}]})",
                "/probes/0/objects/0/in: expected an object name"},
        BadFile{"ColourOfThree", R"({"probes": [{"frame": 1, "objects": [{"name": "Squad", "expect": {"color": [1, 1, 1]}}]}]})",
                "/probes/0/objects/0/expect/color: expected [r, g, b, a]"},
        BadFile{"UnknownAxis", R"({"probes": [{"frame": 1, "objects": [{"name": "Squad", "expect": {"scale": {"w": 1}}}]}]})",
                "/probes/0/objects/0/expect/scale/w: unknown field"},
        BadFile{"TextForABool", R"({"probes": [{"frame": 1, "objects": [{"name": "GAME", "expect": {"active": "yes"}}]}]})",
                "/probes/0/objects/0/expect/active: expected true or false, found a string"},
        BadFile{"EqualsWithMin", R"({"probes": [{"frame": 1, "fields": ["runners"], "expect": {"runners": {"equals": 1, "min": 0}}}]})",
                "/probes/0/expect/runners: \"equals\" excludes \"min\" and \"max\""},
        // References to earlier probes.
        BadFile{"NoSuchLabel", R"({"probes": [{"frame": 1, "fields": ["squadZ"], "expect": {"squadZ": {"from": "start", "min": 1}}}]})",
                "/probes/0/expect/squadZ/from: no probe is labelled \"start\""},
        BadFile{"LaterLabel", R"({"probes": [{"frame": 9, "label": "late", "fields": ["squadZ"]},
                  {"frame": 2, "fields": ["squadZ"], "expect": {"squadZ": {"sameAs": "late"}}}]})",
                "/probes/1/expect/squadZ/sameAs: the probe labelled \"late\" does not come before this one"},
        BadFile{"LabelTwice", R"({"probes": [{"frame": 1, "label": "a"}, {"frame": 2, "label": "a"},
                  {"frame": 3, "fields": ["runners"], "expect": {"runners": {"differsFrom": "a"}}}]})",
                "/probes/2/expect/runners/differsFrom: more than one probe is labelled \"a\""},
        BadFile{"LabelReadsOtherValue", R"({"probes": [{"frame": 1, "label": "a", "objects": [{"name": "Squad", "read": ["scale"]}]},
                  {"frame": 3, "objects": [{"name": "Squad", "expect": {"position": {"z": {"from": "a", "min": 1}}}}]}]})",
                "/probes/1/objects/0/expect/position/z/from: the probe labelled \"a\" does not read /objects/Squad/position"},
        BadFile{"SameAsWithMore", R"({"probes": [{"frame": 1, "label": "a", "fields": ["runners"]},
                  {"frame": 3, "fields": ["runners"], "expect": {"runners": {"sameAs": "a", "min": 1}}}]})",
                "/probes/1/expect/runners: \"sameAs\" stands alone"},
        // The second finger and the saved game to start from.
        BadFile{"ThirdPointer", R"({"inputs": [{"frame": 1, "action": "press", "pointer": 3, "x": 1, "y": 1}], "probes": [{"frame": 1}]})",
                "/inputs/0/pointer: expected an integer in [1, 2], found 3"},
        BadFile{"SecondPointerAsMouse",
                R"({"inputs": [{"frame": 1, "action": "press", "pointer": 2, "x": 1, "y": 1, "touch": false}], "probes": [{"frame": 1}]})",
                "/inputs/0/touch: the second pointer is always a touch"},
        BadFile{"PointerOfAButton", R"({"inputs": [{"frame": 1, "action": "back", "pointer": 2}], "probes": [{"frame": 1}]})",
                "/inputs/0/pointer: unknown field"},
        BadFile{"NoDataFolder", R"({"dataDir": "no/such/folder", "probes": [{"frame": 1}]})", "/dataDir: no folder "},
        // Tuning of the game's settings.
        BadFile{"TuningNull", R"({"tuning": {"player": {"shieldOnSeconds": null}}, "probes": [{"frame": 1}]})",
                "/tuning/player/shieldOnSeconds: expected a value"},
        BadFile{"TuningUnknownSetting", R"({"tuning": {"player": {"shieldSeconds": 3}}, "probes": [{"frame": 1}]})",
                "/tuning over assets/game.json: /player/shieldSeconds: unknown field"},
        BadFile{"TuningBadValue", R"({"tuning": {"squad": {"startRunners": -4}}, "probes": [{"frame": 1}]})",
                "/tuning over assets/game.json: /squad/startRunners: expected an integer in [0, 1000], found -4"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
