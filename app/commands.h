#pragma once
// Each sub-command of the tarnvale program adds itself to the command line here; main.cpp only
// wires them up. The functions return the subcommand so main can pick the default (play).

#include <CLI/CLI.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace app {

// Shared option: where prefs.db and other saved data live.
struct CommonOptions {
  std::string dataDir;  // empty: the platform default
};

// Bad input on the command line (a wrong option, a missing file, options that exclude each other).
// The program prints it as one line, "tarnvale <command>: <message> (see ...)", and exits 2.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};
constexpr int kExitUsage = 2;

// Adds --data-dir to a sub-command too, so its --help lists it and it may follow the sub-command.
void AddDataDirOption(CLI::App& cmd, CommonOptions& common);

// $XDG_DATA_HOME/tarnvale, else ~/.local/share/tarnvale; created with mode 0700. A directory asked
// for that cannot be made is a UsageError; a default one that cannot is a runtime error.
std::filesystem::path ResolveDataDir(const std::string& requested);

CLI::App* AddPlayCommand(CLI::App& app, CommonOptions& common);
CLI::App* AddSimCommand(CLI::App& app, CommonOptions& common);
CLI::App* AddScenarioCommand(CLI::App& app, CommonOptions& common);

}  // namespace app
