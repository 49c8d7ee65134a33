/*
 * Settles the saved-data directory from the first non-empty value among the option, XDG_DATA_HOME
 * and HOME, and creates it before returning its path.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <stdexcept>

#include "app/commands.h"
#include "platform/store/sqlite_store.h"

namespace app {

// CLI11 writes through this reference while parsing, so `common` must outlive the parse.
void AddDataDirOption(CLI::App& cmd, CommonOptions& common) {
  cmd.add_option("--data-dir", common.dataDir, "where saved data lives (default: $XDG_DATA_HOME/tarnvale)");
}

std::filesystem::path ResolveDataDir(const std::string& requested) {
  std::filesystem::path dir;
  if (!requested.empty()) {
    // Used as given: --data-dir /tmp/a yields /tmp/a, while XDG_DATA_HOME=/tmp/a yields
    // /tmp/a/tarnvale.
    dir = requested;
  } else if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    dir = std::filesystem::path(xdg) / "tarnvale";
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    dir = std::filesystem::path(home) / ".local" / "share" / "tarnvale";
  } else {
    throw std::runtime_error("cannot find a data directory: set --data-dir, XDG_DATA_HOME or HOME");
  }
  // Every folder made here is private (0700), as the player's store inside it is (0600).
  std::string error;
  if (!tv::CreatePrivateDirectories(dir, &error)) {
    const std::string what = "cannot create data directory " + dir.string() + ": " + error;
    // The type picks the exit status in main: 2 for this one, 1 for the runtime_error below.
    if (!requested.empty()) throw UsageError("--data-dir: " + what);
    throw std::runtime_error(what);
  }
  return dir;
}

}  // namespace app
