#include "app/bot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace app {

const std::vector<std::string>& BotNames() {
  static const std::vector<std::string> names = {"steady", "greedy", "random"};
  return names;
}

std::unique_ptr<Bot> MakeBot(std::string_view name, uint64_t seed) {
  if (name == "steady") return std::make_unique<SteadyBot>();
  if (name == "greedy") return std::make_unique<GreedyBot>();
  if (name == "random") return std::make_unique<RandomBot>(seed);
  throw std::invalid_argument("unknown bot \"" + std::string(name) + "\"");
}

int RunnersAfterDoor(int runners, const Bonus& bonus) {
  const auto [isMinus, sub] = BonusManager::GetRunnersAmount(runners, bonus);
  if (isMinus) return runners - std::min(sub, runners);
  return runners + BonusManager::GetRunnersAmountToAdd(runners, bonus);
}

int RunnersAfterPair(const BotDoorPair& pair, int runners, float x, float radius) {
  for (const BotDoor& d : pair.doors)
    if (x - radius < d.xMax && x + radius > d.xMin) return RunnersAfterDoor(runners, d.bonus);
  return runners;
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

float GreedyBot::TargetX(const BotView& view) {
  // Every spot across the road is scored in runners: those a door would cost against the best door
  // of the pair, plus those the hazards ahead would take. Small pulls toward where the squad is and
  // toward the middle break ties without making it wander.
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
      int worst = std::numeric_limits<int>::max();
      for (float dx : {-0.5f, 0.0f, 0.5f})
        worst = std::min(worst, RunnersAfterPair(*view.doors, view.runners, x + dx, view.radius));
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
