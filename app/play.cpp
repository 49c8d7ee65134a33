#include <iostream>

#include "app/commands.h"

namespace app {

CLI::App* AddPlayCommand(CLI::App& app, CommonOptions& common) {
  CLI::App* cmd = app.add_subcommand("play", "play (not built yet)");
  cmd->callback([] { throw std::runtime_error("'play' is not built yet"); });
  return cmd;
}

}  // namespace app
