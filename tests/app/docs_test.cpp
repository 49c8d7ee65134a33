// The guides name real places: every file or folder a guide mentions exists, the layout of the
// README lists folders that are there, and every build folder a command in them uses belongs to a
// CMake preset.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

const char* kGuides[] = {"README.md", "docs/ARCHITECTURE.md", "docs/DRAWING.md", "examples/README.md",
                         "assets/README.md"};

// Paths into the tree as the guides write them: "game/scene/squad_hooks.cpp", "tests/support/".
// A placeholder ("<area>") or a wildcard ends the path there; paths under build/ are skipped.
std::vector<std::string> TreePaths(const std::string& text) {
  static const std::regex path(R"(\b(?:platform|game|app|tests|bench|docs|examples|assets|scripts)/[A-Za-z0-9_./-]*)");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
    // Programs in a build folder ("build/release/tests/desktop_demo") are made by the build.
    const size_t word = text.find_last_of(" \t\n`(", size_t(it->position()));
    const size_t from = word == std::string::npos ? 0 : word + 1;
    if (text.compare(from, 6, "build/") == 0) continue;
    std::string p = it->str();
    while (!p.empty() && (p.back() == '.' || p.back() == '-')) p.pop_back();  // end of a sentence
    out.push_back(p);
  }
  return out;
}

TEST(Guides, NameFilesAndFoldersThatExist) {
  for (const char* guide : kGuides) {
    const std::string text = test::ReadFile(guide);
    ASSERT_FALSE(text.empty()) << guide;
    for (const std::string& p : TreePaths(text)) EXPECT_TRUE(fs::exists(p)) << guide << " names " << p;
  }
}

TEST(Guides, TheReadmeLayoutListsFoldersThatExist) {
  const std::string text = test::ReadFile("README.md");
  const size_t start = text.find("## Layout");
  ASSERT_NE(start, std::string::npos);
  const size_t open = text.find("```\n", start), close = text.find("```", open + 4);
  std::istringstream block(text.substr(open + 4, close - open - 4));
  static const std::regex folder(R"(^[a-z_]+/$)");
  std::string line, top;
  int checked = 0;
  while (std::getline(block, line)) {
    std::istringstream words(line);
    std::string first, word;
    words >> first;
    if (!std::regex_match(first, folder)) continue;
    // An indented name is a folder of the last top-level one; the words after a top-level name may
    // list its own folders ("game/  …: flow/ level/") or, for tests/, the folders it mirrors.
    const bool nested = line[0] == ' ';
    if (!nested) top = first;
    const std::string self = nested ? top + first : first;
    EXPECT_TRUE(fs::is_directory(self)) << "README layout: " << self;
    ++checked;
    while (!nested && words >> word) {
      if (!std::regex_match(word, folder)) continue;
      EXPECT_TRUE(fs::is_directory(self + word)) << "README layout: " << self + word;
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);  // the block was found and read
}

TEST(Guides, BuildFoldersBelongToPresets) {
  std::set<std::string> presets;
  const nlohmann::json doc = nlohmann::json::parse(test::ReadFile("CMakePresets.json"));
  for (const auto& p : doc["configurePresets"]) presets.insert(p["name"].get<std::string>());
  static const std::regex build(R"(\bbuild/([A-Za-z0-9_<>-]+)/)");
  for (const char* guide : kGuides) {
    const std::string text = test::ReadFile(guide);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), build); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1];
      if (name == "<preset>") continue;
      EXPECT_TRUE(presets.count(name)) << guide << " uses build/" << name << "/, which no preset makes";
    }
  }
}

// The names a scenario refusal lists after "(expected " in its message: "a, b, c or d".
std::vector<std::string> ListedNames(const std::string& message) {
  const size_t start = message.find("(expected ");
  const size_t end = message.find(')', start);
  std::vector<std::string> out;
  if (start == std::string::npos || end == std::string::npos) return out;
  std::string list = message.substr(start + 10, end - start - 10);
  for (size_t at; (at = list.find(" or ")) != std::string::npos;) list.replace(at, 4, ", ");
  std::istringstream in(list);
  for (std::string name; std::getline(in, name, ',');) {
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (!name.empty()) out.push_back(name);
  }
  return out;
}

// Every probe field and object property the program reads is described in the scenario guide,
// so a value added to the tables comes with its line there.
TEST(Guides, TheScenarioGuideDescribesEveryProbeValue) {
  const std::string guide = test::ReadFile("examples/README.md");
  const struct {
    const char* name;
    const char* probe;
  } asks[] = {{"fields", R"({"frame": 1, "fields": ["?"]})"},
              {"object properties", R"({"frame": 1, "objects": [{"name": "Squad", "read": ["?"]}]})"}};
  for (const auto& ask : asks) {
    const std::string f = test::WriteTempFile("ask.json", std::string(R"({"probes": [)") + ask.probe + "]}");
    const test::ProgramRun r = test::RunCommand("'" + test::TarnvaleBinary() + "' scenario '" + f + "'");
    const std::vector<std::string> names = ListedNames(r.err);
    EXPECT_GT(names.size(), 5u) << ask.name << ": " << r.err;
    for (const std::string& name : names)
      EXPECT_NE(guide.find("`" + name + "`"), std::string::npos) << "examples/README.md does not describe the " << ask.name
                                                                 << " entry " << name;
    fs::remove(f);
  }
}

}  // namespace
