/*
 * Runs shell commands for tests and hands back exit status, stdout and stderr, with helpers for
 * temporary files and scenario files. RunWindow and BuildHasWindow both assemble a command line
 * and go through RunCommand, which reads stdout from a pipe and stderr from a temporary file.
 */
#include "support/program_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace test {

std::string TarnvaleBinary() {
  const char* bin = std::getenv("TARNVALE_BIN");
  return bin ? bin : "";
}

fs::path TempPath(const std::string& name) {
  // The process id keeps parallel test processes apart; within one process the same name gives the
  // same path, so a second write replaces the first.
  return fs::temp_directory_path() / ("tarnvale_test_" + std::to_string(::getpid()) + "_" + name);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string WriteTempFile(const std::string& name, const std::string& text) {
  const fs::path p = TempPath(name);
  std::ofstream(p) << text;
  return p.string();
}

ProgramRun RunCommand(const std::string& commandLine) {
  ProgramRun r;
  const fs::path err = TempPath("stderr");
  // popen pipes only stdout here, so stderr goes to a file. The redirection is appended to the
  // text and therefore binds to the last command of a list or pipeline.
  FILE* p = ::popen((commandLine + " 2>'" + err.string() + "'").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int raw = ::pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // Read only after pclose has waited for the shell, when the output is complete.
  r.err = ReadFile(err);
  fs::remove(err);
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) r.lines.push_back(line);
  return r;
}

ProgramRun RunWindow(const std::string& args, const std::string& env, const std::string& common) {
  // llvmpipe starts a render thread per core for every window; the suite opens many windows at
  // once, so each one gets two.
  return RunCommand("LP_NUM_THREADS=2 " + env + " '" + WithXvfb() + "' '" + TarnvaleBinary() + "' " + common + " play " + args);
}

std::string WithXvfb() { return std::string(TARNVALE_SOURCE_DIR) + "/scripts/with_xvfb.sh"; }

bool HaveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1 && command -v xauth >/dev/null 2>&1") == 0; }

bool BuildHasWindow() {
  // The static runs the program once per test process and keeps the answer.
  static const bool has =
      RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY '" + TarnvaleBinary() + "' play --frames 1 --mute --screenshot /dev/null")
          .err.find("not in this build") == std::string::npos;
  return has;
}

std::vector<std::string> ExampleScenarioFiles() {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator("examples"))
    if (e.path().extension() == ".json") out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

int ScenarioLastFrame(const std::string& path) {
  const nlohmann::json doc = nlohmann::json::parse(ReadFile(path));
  // The largest number wins: frames 100 with a probe at frame 140 gives 140, and a file with none
  // of the three gives 0.
  int last = doc.value("frames", 0);
  for (const char* list : {"inputs", "probes"})
    if (doc.contains(list))
      for (const auto& entry : doc.at(list)) last = std::max(last, entry.value("frame", 0));
  return last;
}

std::string ParamNameFromPath(const std::string& path) {
  std::string n = fs::path(path).stem().string();
  // The stem "door-pair 2" becomes "door_pair_2". The cast matters because isalnum is undefined
  // for negative char values.
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

}  // namespace test
