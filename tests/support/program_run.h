#pragma once
// Running the built tarnvale program from a test: its path (TARNVALE_BIN), a command with stdout and
// stderr captured, temporary files per test process, and the example scenario files.

#include <filesystem>
#include <string>
#include <vector>

namespace test {

struct ProgramRun {
  int status = -1;                 // exit status, -1 when the program did not exit normally
  std::string out, err;
  std::vector<std::string> lines;  // stdout, one entry per non-empty line
};

// The program under test, or empty when TARNVALE_BIN is not set.
std::string TarnvaleBinary();
// Runs a shell command line (the tests build it from fixed parts and their own temp paths).
ProgramRun RunCommand(const std::string& commandLine);
// A path in the temp folder that no other test process uses.
std::filesystem::path TempPath(const std::string& name);
std::string WriteTempFile(const std::string& name, const std::string& text);
std::string ReadFile(const std::filesystem::path& path);
// `tarnvale <common> play <args>` in a window under its own Xvfb (scripts/with_xvfb.sh, safe when
// many start at once), `env` before the command.
ProgramRun RunWindow(const std::string& args, const std::string& env = "", const std::string& common = "");
// The path of scripts/with_xvfb.sh.
std::string WithXvfb();
// Xvfb and xauth are installed, and the built program has a window (a build without SDL has none).
bool HaveXvfb();
bool BuildHasWindow();
// examples/*.json, sorted, and a test-name-safe form of a path's stem.
std::vector<std::string> ExampleScenarioFiles();
// The last frame a scenario file plays: its "frames", or its latest input or probe frame.
int ScenarioLastFrame(const std::string& path);
std::string ParamNameFromPath(const std::string& path);

}  // namespace test
