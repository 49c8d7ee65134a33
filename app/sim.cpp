#include <iostream>

#include "app/commands.h"

namespace app {

CLI::App* AddSimCommand(CLI::App& app, CommonOptions& common) {
  CLI::App* cmd = app.add_subcommand("sim", "sim (not built yet)");
  cmd->callback([] { throw std::runtime_error("'sim' is not built yet"); });
  return cmd;
}

}  // namespace app
