#pragma once
// Each sub-command of the tarnvale program adds itself to the command line here; main.cpp only
// wires them up. The functions return the subcommand so main can pick the default (play).

#include <CLI/CLI.hpp>

#include <filesystem>
#include <string>

namespace app {

// Shared option: where prefs.db and other saved data live.
struct CommonOptions {
  std::string dataDir;  // empty: the platform default
};

// $XDG_DATA_HOME/tarnvale, else ~/.local/share/tarnvale; created with mode 0700.
std::filesystem::path ResolveDataDir(const std::string& requested);

CLI::App* AddPlayCommand(CLI::App& app, CommonOptions& common);
CLI::App* AddSimCommand(CLI::App& app, CommonOptions& common);
CLI::App* AddScenarioCommand(CLI::App& app, CommonOptions& common);

}  // namespace app
