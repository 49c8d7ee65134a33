#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

#include "app/commands.h"

namespace app {

void AddDataDirOption(CLI::App& cmd, CommonOptions& common) {
  cmd.add_option("--data-dir", common.dataDir, "where saved data lives (default: $XDG_DATA_HOME/tarnvale)");
}

std::filesystem::path ResolveDataDir(const std::string& requested) {
  std::filesystem::path dir;
  if (!requested.empty()) {
    dir = requested;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    dir = std::filesystem::path(xdg) / "tarnvale";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = std::filesystem::path(home) / ".local" / "share" / "tarnvale";
  } else {
    throw std::runtime_error("cannot find a data directory: set --data-dir, XDG_DATA_HOME or HOME");
  }
  std::error_code ec;
  bool created = std::filesystem::create_directories(dir, ec);
  if (ec) {
    const std::string what = "cannot create data directory " + dir.string() + ": " + ec.message();
    if (!requested.empty()) throw UsageError("--data-dir: " + what);
    throw std::runtime_error(what);
  }
  if (created) ::chmod(dir.c_str(), 0700);
  return dir;
}

}  // namespace app
