#include <iostream>

#include "app/commands.h"

namespace {

// "tarnvale" or "tarnvale <sub-command>" for the sub-command the arguments named.
std::string ProgramName(const CLI::App& app) {
  for (const CLI::App* sub : app.get_subcommands()) return "tarnvale " + sub->get_name();
  return "tarnvale";
}

// Bad input is one line on stderr and exit status 2, whichever parser or check found it.
int UsageFailure(const std::string& program, std::string message) {
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  for (char& c : message)
    if (c == '\n') c = ' ';
  std::cerr << program << ": " << message << " (see " << program << " --help)\n";
  return app::kExitUsage;
}

}  // namespace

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
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help, --version
  } catch (const CLI::RuntimeError& e) {
    return e.get_exit_code();  // a sub-command's own status, its message already printed
  } catch (const CLI::ParseError& e) {
    return UsageFailure(ProgramName(app), e.what());
  } catch (const app::UsageError& e) {
    return UsageFailure(ProgramName(app), e.what());
  } catch (const std::exception& e) {
    std::cerr << ProgramName(app) << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
