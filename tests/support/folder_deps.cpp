/*
 * Checks which folders under game/ include which others, against rules kept as tables in a
 * Markdown file. ReadFolderRules turns the tables into allowed folders and per-file exceptions.
 * CheckFolderIncludes then scans the sources and returns a message for each breach, so an empty
 * result means none was found.
 */
#include "support/folder_deps.h"

#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {
namespace {

// Splits a table row at its bars and trims spaces, so "| a | b |" gives a and b. An empty last
// cell is dropped, which covers blanks after the closing bar.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> out;
  std::stringstream ss(row);
  std::string cell;
  std::getline(ss, cell, '|');  // before the first bar
  while (std::getline(ss, cell, '|')) {
    const auto b = cell.find_first_not_of(' ');
    const auto e = cell.find_last_not_of(' ');
    out.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// An empty result tells the caller that the cell was not wrapped in backticks.
std::string Unquote(const std::string& cell) {
  if (cell.size() >= 2 && cell.front() == '`' && cell.back() == '`') return cell.substr(1, cell.size() - 2);
  return "";
}

// The star stands for all folders and an empty set for none, while "combat, flow" gives two names.
std::set<std::string> FolderList(const std::string& cell) {
  std::set<std::string> out;
  if (cell == "nothing") return out;
  if (cell == "every folder") return {"*"};
  std::stringstream ss(cell);
  for (std::string f; std::getline(ss, f, ',');) {
    const auto b = f.find_first_not_of(' ');
    const auto e = f.find_last_not_of(' ');
    if (b != std::string::npos) out.insert(f.substr(b, e - b + 1));
  }
  return out;
}

}  // namespace

FolderRules ReadFolderRules(const fs::path& md) {
  std::ifstream in(md);
  if (!in) throw std::runtime_error("cannot read " + md.string());
  FolderRules rules;
  // Remembers which table the current row belongs to. A line that does not start with a bar ends
  // the table, so rows that follow under another heading are ignored.
  enum { kNone, kFolders, kExceptions } table = kNone;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("| folder | holds | may include", 0) == 0) {
      table = kFolders;
      continue;
    }
    if (line.rfind("| file | may also include", 0) == 0) {
      table = kExceptions;
      continue;
    }
    if (line.rfind("|", 0) != 0) {
      table = kNone;
      continue;
    }
    const std::vector<std::string> cells = Cells(line);
    if (cells.size() < 2) continue;
    const std::string key = Unquote(cells.front());
    if (key.empty()) continue;  // the separator row
    if (table == kFolders) rules.mayInclude[key] = FolderList(cells.back());
    if (table == kExceptions) rules.fileExceptions[key] = FolderList(cells[1]);
  }
  return rules;
}

std::vector<std::string> CheckFolderIncludes(const fs::path& root, const FolderRules& rules) {
  std::vector<std::string> out;
  const std::regex include(R"(^\s*#\s*include\s*"game/([A-Za-z0-9_]+)/([^"]+)\")");
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root / "game"))
    if (e.is_regular_file() && (e.path().extension() == ".h" || e.path().extension() == ".cpp")) files.push_back(e.path());
  // Directory iteration has no fixed order; sorting keeps the messages the same between runs.
  std::sort(files.begin(), files.end());
  std::set<std::string> unknownFolders;
  for (const fs::path& file : files) {
    const std::string rel = fs::relative(file, root).generic_string();
    const std::string folder = fs::relative(file, root / "game").begin()->string();
    auto rule = rules.mayInclude.find(folder);
    if (rule == rules.mayInclude.end()) {
      // The insert succeeds only the first time, so an unnamed folder gives one message however
      // many files it has, and its includes are not scanned.
      if (unknownFolders.insert(folder).second) out.push_back("game/" + folder + ": a folder the rules do not name");
      continue;
    }
    const auto exception = rules.fileExceptions.find(rel);
    std::ifstream in(file);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
      ++lineNo;
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[1].str();
      if (target == folder || rule->second.count("*") || rule->second.count(target)) continue;
      // Exceptions are keyed by the path from the root with forward slashes, and widen the rule
      // for that one file only.
      if (exception != rules.fileExceptions.end() && exception->second.count(target)) continue;
      out.push_back(rel + ":" + std::to_string(lineNo) + ": " + folder + " may not include " + target + " (game/" +
                    target + "/" + m[2].str() + ")");
    }
  }
  return out;
}

}  // namespace testsupport
