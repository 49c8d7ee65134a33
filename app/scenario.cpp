#include <iostream>

#include "app/commands.h"

namespace app {

CLI::App* AddScenarioCommand(CLI::App& app, CommonOptions& common) {
  CLI::App* cmd = app.add_subcommand("scenario", "scenario (not built yet)");
  cmd->callback([] { throw std::runtime_error("'scenario' is not built yet"); });
  return cmd;
}

}  // namespace app
