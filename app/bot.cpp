#include "app/bot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace app {

const std::vector<std::string>& BotNames() {
  static const std::vector<std::string> names = {"steady", "greedy", "random", "careless"};
  return names;
}

std::unique_ptr<Bot> MakeBot(std::string_view name, uint64_t seed) {
  if (name == "steady") return std::make_unique<SteadyBot>();
  if (name == "greedy") return std::make_unique<GreedyBot>();
  if (name == "random") return std::make_unique<RandomBot>(seed);
  if (name == "careless") return std::make_unique<CarelessBot>();
  throw std::invalid_argument("unknown bot \"" + std::string(name) + "\"");
}

int RunnersAfterDoor(int runners, const Bonus& bonus) {
  const auto [isMinus, sub] = BonusManager::GetRunnersAmount(runners, bonus);
  if (isMinus) return runners - std::min(sub, runners);
  return runners + BonusManager::GetRunnersAmountToAdd(runners, bonus);
}

namespace {

// How far a squad runs in one frame at the normal speed.
constexpr float kFrameRun = 12.0f / 60.0f;

}  // namespace

int RunnersAfterPair(const BotDoorPair& pair, int runners, float x, float radius, float sameFrame) {
  // The game finds doors with a sphere around the squad's centre moving forward: the sphere meets a
  // door's plane sqrt(r² - dx²) before the centre reaches it, dx being how far the centre is from
  // the door across the road. The door met first counts; two met within one frame's run go by the
  // order the game lists them in.
  const BotDoor* first = nullptr;
  float firstReach = 0;
  for (const BotDoor& d : pair.doors) {
    const float dx = x < d.xMin ? d.xMin - x : (x > d.xMax ? x - d.xMax : 0.0f);
    if (dx >= radius) continue;
    const float reach = std::sqrt(radius * radius - dx * dx);
    if (!first || reach > firstReach + sameFrame) {
      first = &d;
      firstReach = reach;
    }
  }
  return first ? RunnersAfterDoor(runners, first->bonus) : runners;
}

float DangerLoss(const BotView& view, float x) {
  // A lone runner still has a body: never treat the squad as narrower than one runner.
  const float half = std::max(view.radius, 0.35f);
  float loss = 0;
  for (const BotDanger& d : view.dangers) {
    const float overlap = std::min(x + half, d.xMax) - std::max(x - half, d.xMin);
    if (overlap > 0) loss += float(view.runners > 0 ? view.runners : 1) * std::min(1.0f, overlap / (2 * half));
  }
  return loss;
}

BotView GreedyBot::Focus(const BotView& view) {
  // Dangers come first when they lie between the squad and the doors: the squad slides across the
  // road in a fraction of a second, so it can dodge a hole and still make the door behind it. Once
  // the doors are close (or nothing lies in between) the door counts, with the dangers up to it.
  constexpr float kCommit = 10;
  BotView v = view;
  if (!v.doors) return v;
  const float doorZ = v.doors->z;
  bool between = false;
  for (const BotDanger& d : v.dangers) between = between || d.zMin < doorZ;
  if (between && doorZ - v.z > kCommit) {
    v.doors.reset();
    return v;
  }
  std::erase_if(v.dangers, [&](const BotDanger& d) { return d.zMin > doorZ; });
  return v;
}

float GreedyBot::TargetX(const BotView& seen) {
  // Every spot across the road is scored in runners: those a door would cost against the best door
  // of the pair, plus those the hazards ahead would take. Small pulls toward where the squad is and
  // toward the middle break ties without making it wander.
  const BotView view = Focus(seen);
  constexpr int kSamples = 48;
  const float limit = std::max(view.limit, 0.0f);
  int best = std::numeric_limits<int>::min();
  if (view.doors)
    for (int i = 0; i <= kSamples; ++i) {
      const float x = -limit + 2 * limit * float(i) / kSamples;
      best = std::max(best, RunnersAfterPair(*view.doors, view.runners, x, view.radius));
    }
  float bestX = view.x, bestCost = std::numeric_limits<float>::max();
  auto consider = [&](float x) {
    float cost = DangerLoss(view, x) + 0.05f * std::abs(x - view.x) + 0.01f * std::abs(x);
    if (view.doors) {
      // Scored at its worst within half a unit, so the squad aims well inside the door it wants
      // instead of on the edge between two.
      // Whether two doors met close together fall in the same frame depends on where the frame
      // boundaries lie, so both readings are taken.
      int worst = std::numeric_limits<int>::max();
      for (float dx : {-0.5f, 0.0f, 0.5f})
        for (float sameFrame : {0.0f, 2 * kFrameRun})
          worst = std::min(worst, RunnersAfterPair(*view.doors, view.runners, x + dx, view.radius, sameFrame));
      cost += float(best - worst);
    }
    if (cost < bestCost) {
      bestCost = cost;
      bestX = x;
    }
  };
  consider(std::clamp(view.x, -limit, limit));
  for (int i = 0; i <= kSamples; ++i) consider(-limit + 2 * limit * float(i) / kSamples);
  return bestX;
}

float CarelessBot::TargetX(const BotView& view) {
  // The door that leaves the fewest runners (a subtracting one whenever the pair has one), aimed at
  // its middle; hazards are not looked at.
  if (!view.doors || view.doors->doors.empty()) return 0;
  const BotDoor* pick = nullptr;
  int fewest = std::numeric_limits<int>::max();
  for (const BotDoor& d : view.doors->doors) {
    const bool minus = d.bonus.GetBonusType() == BonusManager::BonusType::Minus;
    const int left = RunnersAfterDoor(view.runners, d.bonus) - (minus ? 1000000 : 0);
    if (left < fewest) {
      fewest = left;
      pick = &d;
    }
  }
  return 0.5f * (pick->xMin + pick->xMax);
}

float RandomBot::TargetX(const BotView& view) {
  // A new run starts its clock at 0: pick afresh rather than hold the last run's slide.
  if (view.time < lastTime_) nextChange_ = 0;
  lastTime_ = view.time;
  if (view.time >= nextChange_) {
    std::uniform_real_distribution<float> across(-1.0f, 1.0f);
    std::uniform_real_distribution<double> hold(0.4, 1.6);
    target_ = across(rng_);
    nextChange_ = view.time + hold(rng_);
  }
  return target_ * std::max(view.limit, 0.0f);
}

}  // namespace app
