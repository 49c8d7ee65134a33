// The folder rules of game/ are those written in docs/ARCHITECTURE.md; every #include of the tree
// keeps them, and the rules themselves allow no cycle.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "support/folder_deps.h"
#include "support/program_run.h"

namespace fs = std::filesystem;
using testsupport::CheckFolderIncludes;
using testsupport::FolderRules;
using testsupport::ReadFolderRules;

namespace {

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(FolderDependencies, TheGameKeepsTheRulesOfTheArchitecturePage) {
  const FolderRules rules = ReadFolderRules("docs/ARCHITECTURE.md");
  for (const char* folder : {"data", "flow", "audio", "level", "squad", "combat", "economy", "services", "scene"})
    EXPECT_TRUE(rules.mayInclude.count(folder)) << folder << " is missing from the folder table";
  const std::vector<std::string> offences = CheckFolderIncludes(".", rules);
  EXPECT_TRUE(offences.empty()) << Join(offences);
}

TEST(FolderDependencies, TheRulesAllowNoCycle) {
  const FolderRules rules = ReadFolderRules("docs/ARCHITECTURE.md");
  // Depth-first over "may include" (a folder allowed everything sits on top: nothing may include it).
  std::map<std::string, int> mark;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::function<void(const std::string&)> visit = [&](const std::string& f) {
    mark[f] = 1;
    path.push_back(f);
    auto it = rules.mayInclude.find(f);
    if (it != rules.mayInclude.end())
      for (const std::string& to : it->second) {
        if (to == "*") continue;
        if (mark[to] == 1) ADD_FAILURE() << "cycle: " << Join(path) << to;
        if (mark[to] == 0) visit(to);
      }
    path.pop_back();
    mark[f] = 2;
  };
  for (const auto& [folder, allowed] : rules.mayInclude)
    if (mark[folder] == 0) visit(folder);
  for (const auto& [folder, allowed] : rules.mayInclude)
    if (allowed.count("*"))
      for (const auto& [other, theirs] : rules.mayInclude)
        EXPECT_TRUE(other == folder || !theirs.count(folder)) << other << " may include " << folder << ", which includes all";
}

// A small tree with one wrong include among allowed ones: the check names the file, the line and
// the rule it breaks, and a folder the rules do not know.
TEST(FolderDependencies, APlantedWrongIncludeIsFound) {
  const fs::path root = test::TempPath("folder_rules");
  fs::remove_all(root);
  auto write = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  write("game/squad/runner.cpp",
        "#include \"game/squad/runner.h\"\n#include \"game/flow/ui_manager.h\"\n#include \"game/combat/boss_fight.h\"\n");
  write("game/combat/boss_fight.h", "#pragma once\n#include \"game/squad/runner.h\"\n");
  write("game/scene/build.cpp", "#include \"game/services/ads_manager.h\"\n");
  write("game/flow/ui_manager.cpp", "#include \"game/squad/squad_formation.h\"\n");
  write("game/extra/thing.h", "#pragma once\n");
  FolderRules rules = ReadFolderRules("docs/ARCHITECTURE.md");
  rules.fileExceptions["game/flow/ui_manager.cpp"] = {"squad"};
  const std::vector<std::string> offences = CheckFolderIncludes(root, rules);
  EXPECT_EQ(offences, (std::vector<std::string>{
                          "game/extra: a folder the rules do not name",
                          "game/squad/runner.cpp:3: squad may not include combat (game/combat/boss_fight.h)",
                      }));
  fs::remove_all(root);
}

}  // namespace
