// The tarnvale program's command line: bad input, whichever sub-command or option it hits, ends with
// exit status 2 and one line on stderr that names the command and where to read its options; help
// lists the shared --data-dir on every sub-command that uses it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/program_run.h"

namespace {

struct BadInput {
  const char* name;
  const char* args;
  const char* line;  // the whole stderr line, without its newline
};

class BadCommandLines : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadCommandLines, ExitTwoWithOneLine) {
  ASSERT_FALSE(test::TarnvaleBinary().empty()) << "TARNVALE_BIN is not set";
  // No display, so a play that got past its checks could not open a window and block.
  const test::ProgramRun r =
      test::RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY '" + test::TarnvaleBinary() + "' " + GetParam().args);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.err, std::string(GetParam().line) + "\n");
  EXPECT_TRUE(r.out.empty()) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Program, BadCommandLines,
    ::testing::Values(
        BadInput{"UnknownOption", "--bogus", "tarnvale: The following argument was not expected: --bogus (see tarnvale --help)"},
        BadInput{"UnknownCommand", "fly", "tarnvale: The following argument was not expected: fly (see tarnvale --help)"},
        BadInput{"DataDirWithoutValue", "--data-dir", "tarnvale: --data-dir: 1 required TEXT missing (see tarnvale --help)"},
        BadInput{"ScenarioWithoutFile", "scenario",
                 "tarnvale scenario: no scenario file given: tarnvale scenario FILE.json [--data-dir DIR] (see tarnvale "
                 "scenario --help)"},
        BadInput{"ScenarioTwoFiles", "scenario a.json b.json",
                 "tarnvale scenario: The following argument was not expected: b.json (see tarnvale scenario --help)"},
        BadInput{"ScenarioMissingFile", "scenario /nonexistent/run.json",
                 "tarnvale scenario: /nonexistent/run.json: cannot be opened"},
        BadInput{"ScenarioDataDirUnderAFile", "scenario examples/squad_key_pickup.json --data-dir /dev/null/x",
                 "tarnvale scenario: --data-dir: cannot create data directory /dev/null/x: Not a directory (see "
                 "tarnvale scenario --help)"},
        BadInput{"PlayWidthOutOfRange", "play --width 5",
                 "tarnvale play: --width: Value 5 not in range 120 to 8192 (see tarnvale play --help)"},
        BadInput{"PlayBadAdSetting", "play --ads fill=0.5,fail=boom",
                 "tarnvale play: --ads: fail: no failure mode 'boom' (load, show, hang, none) (see tarnvale play --help)"},
        BadInput{"PlayUnknownOption", "play --windowed",
                 "tarnvale play: The following argument was not expected: --windowed (see tarnvale play --help)"},
        BadInput{"SimLevelsNotANumber", "sim --levels many",
                 "tarnvale sim: --levels: Value many not in range 1 to 1000000 (see tarnvale sim --help)"},
        BadInput{"SimDataDirUnderAFile", "sim --data-dir /dev/null/x",
                 "tarnvale sim: --data-dir: cannot create data directory /dev/null/x: Not a directory (see tarnvale "
                 "sim --help)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineHelp, EverySubCommandListsTheDataDirectory) {
  for (const char* command : {"play", "sim", "scenario"}) {
    const test::ProgramRun r = test::RunCommand("'" + test::TarnvaleBinary() + "' " + command + " --help");
    EXPECT_EQ(r.status, 0) << command << ": " << r.err;
    EXPECT_NE(r.out.find("--data-dir"), std::string::npos) << command << ":\n" << r.out;
  }
}

}  // namespace
