#pragma once
// The folder rules of game/ (docs/ARCHITECTURE.md, "Which folder may include which") and a check
// of every #include "game/..." under a source tree against them.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

struct FolderRules {
  // Folder -> the other folders of game/ its files may include; "*" for every folder.
  std::map<std::string, std::set<std::string>> mayInclude;
  // A file (path from the tree's root, "game/flow/ui_manager.cpp") -> further folders it may include.
  std::map<std::string, std::set<std::string>> fileExceptions;
};

// Reads the two tables of the architecture page: the folder table (first column the folder in
// backticks, last column the folders it may include, "nothing" or "every folder") and the
// exception table (a file in backticks, then the folders it may also include).
FolderRules ReadFolderRules(const std::filesystem::path& architectureMd);

// One line per offence: "game/squad/x.cpp:3: squad may not include combat (game/combat/y.h)", or
// "game/extra: a folder the rules do not name". `root` holds game/.
std::vector<std::string> CheckFolderIncludes(const std::filesystem::path& root, const FolderRules& rules);

}  // namespace testsupport
