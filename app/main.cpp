#include <iostream>

#include "app/commands.h"

int main(int argc, char** argv) {
  CLI::App app{"Tarnvale: steer a squad of runners down the road to the fortress."};
  app.set_version_flag("--version", std::string("tarnvale ") + TARNVALE_VERSION);
  app.require_subcommand(0, 1);
  app::CommonOptions common;
  app.add_option("--data-dir", common.dataDir, "where saved data lives (default: $XDG_DATA_HOME/tarnvale)");
  CLI::App* play = app::AddPlayCommand(app, common);
  app::AddSimCommand(app, common);
  app::AddScenarioCommand(app, common);
  try {
    app.parse(argc, argv);
    if (app.get_subcommands().empty()) {
      // No sub-command: play, as if "play" had been given.
      play->parse(std::vector<std::string>{});
    }
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  } catch (const std::exception& e) {
    std::cerr << "tarnvale: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
