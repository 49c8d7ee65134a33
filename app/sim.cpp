// `tarnvale sim`: a bot plays levels of the real game headless and reports how each one went.
//
//   tarnvale sim [--levels N] [--level L] [--bot steady|greedy|random|careless] [--seed S]
//                [--data-dir DIR | --memory] [--json] [--max-seconds T] [--assets-dir DIR]
//                [--boosters] [--ads SETTINGS] [--videos P] [--shop] [--wheel] [--memory-report]
//
// The bot plays through the game's own input path only (a finger's press, drags and release, and
// taps on the controls); see bot_player.h. Output, on stdout: one line per level and a summary line,
// or with --json one JSON object per level and a summary object. On a terminal a progress bar is
// redrawn in place on stderr. The same seed and stored keys give the same output.
//
// Each level line gives the result, the runners left, the runners that reached the fortress and the
// bosses made against them, the coins, the game time, the frames and the seed that plays the level
// again (sim --level N --seed S). Under it, indented: every state the game went through, the
// ledger of the player's coins, keys, boosters, squad upgrades and colour (each movement under what
// the bot was doing), and the ads shown with the videos offered, taken and paid.
//
// With --memory-report, after each level the game is closed and a line on stderr gives the memory
// the process holds with no game running: the allocator's live bytes and the resident memory, before
// and after the allocator hands its free pages back, and the most it ever had resident ("tarnvale
// sim: memory after level 3: live heap 2012 KiB, resident 31024 KiB, 24460 KiB trimmed, peak 54052
// KiB"). Off stdout, so the report stays the same run to run.
//
// Exit status: 0 every level ended in a level complete or a game over; 3 some level reached no
// result (it is reported where it stalled, and the run goes on); 2 bad arguments; 1 the game could
// not start (a bad data file, the store) or failed during the run.

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include "app/bot.h"
#include "app/bot_player.h"
#include "app/commands.h"
#include "game/data/json_reader.h"
#include "platform/engine/log.h"
#include "platform/services/ad_network.h"

namespace app {
namespace {

constexpr int kExitBadArguments = 2;
constexpr int kExitStartFailed = 1;
constexpr int kExitGameFailed = 1;
constexpr int kExitStalled = 3;

struct SimOptions {
  int levels = 1;
  int startLevel = 0;  // 1-based as the menu shows it; 0: the stored level
  std::string bot = "steady";
  uint64_t seed = 1;
  std::string dataDir;
  std::string assetsDir;
  bool memory = false;
  bool json = false;
  bool boosters = false;
  std::string ads;
  double videos = 0;
  bool shop = false;
  bool wheel = false;
  bool memoryReport = false;
  double maxSeconds = 120;
};

// The process's resident memory in KiB (0 where /proc is not there).
long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The most resident memory the process has had, in KiB (0 where /proc is not there).
long PeakResidentKiB() {
  long peak = 0;
  if (FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "VmHWM: %ld", &peak) == 1) break;
    std::fclose(f);
  }
  return peak;
}

// One memory line, with no game running (see the top of this file).
void ReportMemory(int levels) {
  std::ostringstream line;
  line << "tarnvale sim: memory after level " << levels << ":";
#if defined(__GLIBC__)
  const struct mallinfo2 mi = ::mallinfo2();
  const long resident = ResidentKiB();
  ::malloc_trim(0);
  line << " live heap " << (mi.uordblks + mi.hblkhd) / 1024 << " KiB, resident " << resident << " KiB, "
       << ResidentKiB() << " KiB trimmed";
#else
  line << " resident " << ResidentKiB() << " KiB";
#endif
  line << ", peak " << PeakResidentKiB() << " KiB";
  std::cerr << line.str() << std::endl;
}

std::string OneDecimal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string SignedInt(int v) { return (v > 0 ? "+" : "") + std::to_string(v); }

// Round to 1/1000 so the printed figures do not depend on the last bits of a float.
double Round3(double v) { return std::round(v * 1000.0) / 1000.0; }

// The holdings a report follows, by their names in the report.
struct Figure {
  const char* name;
  int (*get)(const Holdings& h);
};
constexpr Figure kFigures[] = {
    {"coins", [](const Holdings& h) { return h.coins; }},
    {"keys", [](const Holdings& h) { return h.keys; }},
    {"rockets", [](const Holdings& h) { return h.rockets; }},
    {"arrows", [](const Holdings& h) { return h.arrows; }},
    {"shields", [](const Holdings& h) { return h.shields; }},
    {"upgrades", [](const Holdings& h) { return h.upgrades; }},
    {"upgradePrice", [](const Holdings& h) { return h.upgradePrice; }},
    {"colour", [](const Holdings& h) { return h.colour; }},
};

nlohmann::ordered_json HoldingsJson(const Holdings& h) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (const Figure& f : kFigures) j[f.name] = f.get(h);
  return j;
}

// "coins 100 -> 244 (+48 level complete, +96 double coins video)": the figure before and after and
// its movements summed by what caused them, in the order they first came. Empty when it never moved.
std::string Movement(const Figure& f, const LevelResult& r, bool always) {
  std::vector<std::pair<std::string, int>> by;
  for (const LedgerEntry& e : r.ledger) {
    const int d = f.get(e.change);
    if (d == 0) continue;
    auto it = std::find_if(by.begin(), by.end(), [&](const auto& p) { return p.first == e.what; });
    if (it == by.end()) {
      by.emplace_back(e.what, d);
    } else {
      it->second += d;
    }
  }
  const int before = f.get(r.before), after = f.get(r.after);
  if (by.empty() && before == after && !always) return "";
  std::string out = std::string(f.name) + " " + std::to_string(before) + " -> " + std::to_string(after);
  if (!by.empty()) {
    out += " (";
    for (size_t i = 0; i < by.size(); ++i) {
      if (i) out += ", ";
      // The colour is a value, not a sum: name only what set it.
      out += std::string(f.name) == "colour" ? by[i].first : SignedInt(by[i].second) + " " + by[i].first;
    }
    out += ")";
  }
  return out;
}

// The indented lines under a level's line: states, holdings, ads.
std::string LevelDetails(const LevelResult& r) {
  std::ostringstream out;
  out << "  states";
  for (size_t i = 0; i < r.states.size(); ++i) out << (i ? " > " : " ") << r.states[i];
  std::string moves;
  for (const Figure& f : kFigures) {
    if (std::string(f.name) == "upgradePrice") continue;  // shown with the upgrades
    std::string m = Movement(f, r, std::string(f.name) == "coins" || std::string(f.name) == "keys");
    if (std::string(f.name) == "upgrades" && !m.empty())
      m += ", next at " + std::to_string(r.after.upgradePrice);
    if (!m.empty()) moves += (moves.empty() ? "" : "; ") + m;
  }
  out << "\n  " << moves;
  out << "\n  ads";
  if (r.adsShown.empty()) out << " none";
  bool first = true;
  for (const auto& [kind, n] : r.adsShown) {
    out << (first ? " " : ", ") << kind << " " << n;
    first = false;
  }
  out << "; videos offered " << r.videosOffered << ", taken " << r.videosAccepted << ", shown " << r.videosShown
      << ", paid " << r.videosRewarded;
  return out.str();
}

std::string LevelLine(const LevelResult& r) {
  std::ostringstream out;
  char head[32];
  std::snprintf(head, sizeof head, "level %3d: ", r.level);
  out << head;
  if (r.outcome == LevelResult::Outcome::Stalled) {
    out << "stalled in " << r.stalledState << " " << r.stalledWhere;
    if (r.onRoad) out << " (x " << OneDecimal(r.x) << ", z " << OneDecimal(r.z) << ")";
  } else {
    out << (r.outcome == LevelResult::Outcome::Complete ? "complete" : "game over");
  }
  out << "; " << r.runners << (r.runners == 1 ? " runner" : " runners");
  if (r.runnersAtFortress >= 0)
    out << " (" << r.runnersAtFortress << " at the fortress against " << r.bosses << (r.bosses == 1 ? " boss)" : " bosses)");
  if (r.rocketsUsed + r.arrowsUsed + r.shieldsUsed > 0)
    out << ", boosters " << r.rocketsUsed << " rocket" << (r.rocketsUsed == 1 ? "" : "s") << " " << r.arrowsUsed
        << " volley" << (r.arrowsUsed == 1 ? "" : "s") << " " << r.shieldsUsed << " shield"
        << (r.shieldsUsed == 1 ? "" : "s");
  out << ", coins " << SignedInt(r.coins) << ", " << OneDecimal(r.seconds) << " s, " << r.frames << " frames, seed "
      << r.seed;
  return out.str();
}

nlohmann::ordered_json LevelJson(const LevelResult& r) {
  nlohmann::ordered_json j;
  j["level"] = r.level;
  j["result"] = OutcomeName(r.outcome);
  j["runners"] = r.runners;
  j["coins"] = r.coins;
  j["coinBalance"] = r.coinBalance;
  j["seconds"] = Round3(r.seconds);
  j["frames"] = r.frames;
  j["seed"] = r.seed;
  j["runnersAtFortress"] = r.runnersAtFortress >= 0 ? nlohmann::ordered_json(r.runnersAtFortress) : nullptr;
  j["bosses"] = r.bosses >= 0 ? nlohmann::ordered_json(r.bosses) : nullptr;
  j["boosters"] = {{"rockets", r.rocketsUsed}, {"arrows", r.arrowsUsed}, {"shields", r.shieldsUsed}};
  j["states"] = r.states;
  j["before"] = HoldingsJson(r.before);
  j["after"] = HoldingsJson(r.after);
  nlohmann::ordered_json ledger = nlohmann::ordered_json::array();
  for (const LedgerEntry& e : r.ledger) {
    nlohmann::ordered_json o;
    o["what"] = e.what;
    o["state"] = e.state;
    for (const Figure& f : kFigures)
      if (f.get(e.change) != 0) o[f.name] = f.get(e.change);
    ledger.push_back(o);
  }
  j["ledger"] = ledger;
  j["actions"] = r.actions;
  j["ads"] = r.adsShown;
  j["videos"] = {{"offered", r.videosOffered},
                 {"accepted", r.videosAccepted},
                 {"shown", r.videosShown},
                 {"rewarded", r.videosRewarded}};
  if (r.outcome == LevelResult::Outcome::Stalled) {
    j["stalledState"] = r.stalledState;
    j["stalledAt"] = r.stalledWhere;
    if (r.onRoad) {
      j["x"] = Round3(r.x);
      j["z"] = Round3(r.z);
    }
  }
  return j;
}

struct Summary {
  int levels = 0, complete = 0, gameover = 0, stalled = 0;
  int coins = 0;
  int lastLevel = 0;
  Holdings before, after;
  int videosOffered = 0, videosAccepted = 0, videosShown = 0, videosRewarded = 0;
};

// The progress bar: one line on stderr, redrawn in place, only when a person watches stdout.
class ProgressBar {
 public:
  ProgressBar(bool on, int levels) : on_(on), levels_(levels) {}
  ~ProgressBar() { Clear(); }

  void Draw(int levelIndex, const BotProgress& p) {
    if (!on_) return;
    // Redrawn ten times a second of wall time: a headless run steps thousands of frames a second.
    const auto now = std::chrono::steady_clock::now();
    if (drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    constexpr int kWidth = 30;
    const double done = (double(levelIndex) + std::clamp(double(p.road), 0.0, 1.0)) / double(levels_);
    const int filled = std::clamp(int(done * kWidth), 0, kWidth);
    std::string bar(size_t(filled), '#');
    bar.append(size_t(kWidth - filled), '.');
    std::fprintf(stderr, "\r[%s] level %d/%d  %-13s road %3d%%", bar.c_str(), levelIndex + 1, levels_, p.state,
                 int(std::clamp(double(p.road), 0.0, 1.0) * 100));
    std::fflush(stderr);
    drawn_ = true;
  }
  // Wipes the bar so a result line prints on a clean line.
  void Clear() {
    if (!drawn_) return;
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
  }

 private:
  bool on_;
  int levels_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

int RunSim(const SimOptions& o) {
  BotPlayerSetup setup;
  setup.botName = o.bot;
  setup.seed = o.seed;
  setup.memoryStore = o.memory;
  setup.assetsDir = o.assetsDir;
  setup.startLevel = o.startLevel;
  setup.useBoosters = o.boosters;
  setup.stallSeconds = o.maxSeconds;
  setup.ads = o.ads;
  setup.videoChance = o.videos;
  setup.useShop = o.shop;
  setup.useWheel = o.wheel;
  // Debug lines of the game would mix with the report: off. Errors (a store moved aside, say) are
  // for the person running it and go to stderr, never into the report on stdout.
  tv::Log::SetEnabled(false);
  spdlog::set_default_logger(
      std::make_shared<spdlog::logger>("tarnvale", std::make_shared<spdlog::sinks::stderr_color_sink_mt>()));
  std::unique_ptr<BotPlayer> player;
  // A --data-dir that cannot be made is bad input (exit 2, from the caller).
  if (!o.memory) setup.dataDir = ResolveDataDir(o.dataDir).string();
  try {
    player = std::make_unique<BotPlayer>(setup);
  } catch (const std::exception& e) {
    std::cerr << "tarnvale sim: cannot start the game"
              << (o.assetsDir.empty() ? std::string() : " with the data files in " + o.assetsDir) << ": " << e.what()
              << "\n";
    return kExitStartFailed;
  }

  ProgressBar bar(::isatty(STDOUT_FILENO) == 1, o.levels);
  Summary sum;
  for (int i = 0; i < o.levels; ++i) {
    LevelResult r;
    try {
      r = player->PlayLevel([&](const BotProgress& p) { bar.Draw(i, p); });
    } catch (const std::exception& e) {
      bar.Clear();
      std::cerr << "tarnvale sim: the game failed during level " << (i + 1) << " of the run: " << e.what() << "\n";
      return kExitGameFailed;
    }
    bar.Clear();
    if (o.memoryReport) {
      player->CloseGame();
      ReportMemory(i + 1);
    }
    if (sum.levels == 0) sum.before = r.before;
    sum.after = r.after;
    ++sum.levels;
    sum.coins += r.coins;
    sum.videosOffered += r.videosOffered;
    sum.videosAccepted += r.videosAccepted;
    sum.videosShown += r.videosShown;
    sum.videosRewarded += r.videosRewarded;
    sum.lastLevel = r.level;
    switch (r.outcome) {
      case LevelResult::Outcome::Complete: ++sum.complete; break;
      case LevelResult::Outcome::GameOver: ++sum.gameover; break;
      case LevelResult::Outcome::Stalled: ++sum.stalled; break;
    }
    if (o.json) {
      std::cout << LevelJson(r).dump() << std::endl;
    } else {
      std::cout << LevelLine(r) << "\n" << LevelDetails(r) << std::endl;
    }
  }

  if (o.json) {
    nlohmann::ordered_json j;
    j["summary"] = true;
    j["bot"] = o.bot;
    j["seed"] = o.seed;
    j["levels"] = sum.levels;
    j["complete"] = sum.complete;
    j["gameover"] = sum.gameover;
    j["stalled"] = sum.stalled;
    j["coins"] = sum.coins;
    j["seconds"] = Round3(player->totalSeconds());
    j["frames"] = player->totalFrames();
    j["before"] = HoldingsJson(sum.before);
    j["after"] = HoldingsJson(sum.after);
    j["videos"] = {{"offered", sum.videosOffered},
                   {"accepted", sum.videosAccepted},
                   {"shown", sum.videosShown},
                   {"rewarded", sum.videosRewarded}};
    std::cout << j.dump() << std::endl;
  } else {
    std::cout << sum.levels << (sum.levels == 1 ? " level" : " levels") << " with the " << o.bot << " bot (seed "
              << o.seed << "): " << sum.complete << " complete, " << sum.gameover << " game over, " << sum.stalled
              << " stalled; coins " << SignedInt(sum.coins) << "; " << OneDecimal(player->totalSeconds())
              << " s of game time in " << player->totalFrames() << " frames" << std::endl;
    std::string held;
    for (const Figure& f : kFigures) {
      if (std::string(f.name) == "upgradePrice") continue;
      held += std::string(held.empty() ? "" : ", ") + f.name + " " + std::to_string(f.get(sum.before)) + " -> " +
              std::to_string(f.get(sum.after));
    }
    std::cout << "  " << held << "; videos offered " << sum.videosOffered << ", taken " << sum.videosAccepted
              << ", shown " << sum.videosShown << ", paid " << sum.videosRewarded << std::endl;
  }
  if (sum.stalled > 0) {
    // Every level ends in a level complete or a game over; one that does not is a fault of the game.
    std::cerr << "tarnvale sim: " << sum.stalled << (sum.stalled == 1 ? " level" : " levels")
              << " reached no result: no state change for " << OneDecimal(o.maxSeconds)
              << " s of game time (--max-seconds) or no result in ten times that; the game was closed and started"
                 " again after each\n";
    return kExitStalled;
  }
  return 0;
}

// The sim's options are parsed by a parser of its own so that every usage mistake, whatever CLI11
// calls it, ends with the same exit status.
SimOptions ParseSimOptions(std::vector<std::string> args, const CommonOptions& common, bool* helpShown) {
  SimOptions o;
  o.dataDir = common.dataDir;
  CLI::App p{"Let a bot play levels of the game headless and report each level's result.", "tarnvale sim"};
  p.add_option("--levels", o.levels, "levels to play (default 1)")->check(CLI::Range(1, 1000000));
  std::string botList;
  for (const std::string& n : BotNames()) botList += (botList.empty() ? "" : ", ") + n;
  p.add_option("--level", o.startLevel,
               "start at this level (1 is the first), stored before the game starts (default: the stored level)")
      ->check(CLI::Range(1, 1000000));
  p.add_option("--bot", o.bot, "the bot: " + botList + " (default steady)")->check(CLI::IsMember(BotNames()));
  p.add_option("--seed", o.seed, "random seed of the game and the bot (default 1)");
  auto* dataDir = p.add_option("--data-dir", o.dataDir,
                               "play on the saved game in this directory (default: $XDG_DATA_HOME/tarnvale)");
  p.add_flag("--memory", o.memory, "keep the stored keys in memory: start from a first launch, save nothing")
      ->excludes(dataDir);
  p.add_option("--assets-dir", o.assetsDir, "read game.json and levels.json from here (default: the game's own)")
      ->check(CLI::ExistingDirectory);
  p.add_flag("--boosters", o.boosters, "the bot uses rockets, arrow volleys and shields during runs");
  p.add_option("--ads", o.ads,
               "the simulated ad network: fill=F,latency=S,fail=MODES,close=S,reward=S,seed=N (default: game.json's; "
               "the seed is mixed with each level's, so every launch draws its own fills)")
      ->check([](const std::string& v) {
        try {
          tv::ads::NetworkSettings::Parse(v, {});
        } catch (const std::invalid_argument& e) {
          // The message without its "--ads: " (CLI names the option itself).
          const std::string what = e.what();
          return what.rfind("--ads: ", 0) == 0 ? what.substr(7) : what;
        }
        return std::string();
      });
  p.add_option("--videos", o.videos,
               "the chance (0 to 1) that the bot watches a rewarded video it is offered (default 0: never)")
      ->check(CLI::Range(0.0, 1.0));
  p.add_flag("--shop", o.shop, "the bot buys the squad upgrade when it can, and five of a booster that ran out");
  p.add_flag("--wheel", o.wheel, "the bot spins the colour wheel when a free spin is there");
  p.add_flag("--json", o.json, "one JSON object per level and a summary object");
  p.add_flag("--memory-report", o.memoryReport,
             "after each level, close the game and write the live heap and resident memory to stderr");
  p.add_option("--max-seconds", o.maxSeconds,
               "a level whose state does not change for this many seconds of game time is reported as stalled "
               "(default 120)")
      ->check(CLI::Range(0.1, 86400.0));
  std::reverse(args.begin(), args.end());
  try {
    p.parse(args);
  } catch (const CLI::CallForHelp&) {
    std::cout << p.help();
    *helpShown = true;
  } catch (const CLI::ParseError& e) {
    throw UsageError(e.what());
  }
  // The data directory may also come before the sub-command (tarnvale --data-dir DIR sim).
  if (o.memory && !common.dataDir.empty()) throw UsageError("--memory excludes --data-dir");
  return o;
}

}  // namespace

CLI::App* AddSimCommand(CLI::App& app, CommonOptions& common) {
  CLI::App* cmd = app.add_subcommand("sim", "let a bot play levels headless and report the results (see sim --help)");
  // Everything after "sim" goes to the sim's own parser (see ParseSimOptions), --help included.
  cmd->prefix_command();
  cmd->set_help_flag();
  cmd->callback([cmd, &common] {
    int status = 0;
    try {
      bool help = false;
      SimOptions o = ParseSimOptions(cmd->remaining(), common, &help);
      if (!help) status = RunSim(o);
    } catch (const UsageError& e) {
      std::cerr << "tarnvale sim: " << e.what() << " (see tarnvale sim --help)\n";
      status = kExitBadArguments;
    }
    if (status != 0) throw CLI::RuntimeError(status);
  });
  return cmd;
}

}  // namespace app
