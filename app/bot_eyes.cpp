#include "app/bot_eyes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/level/level_animations.h"
#include "game/level/road_piece.h"
#include "game/squad/door.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "game/squad/squad_formation.h"
#include "platform/physics/collider.h"

namespace app {
namespace {

using Kind = LevelAnimations::AnimationObjects;

// The fortress's parts the squad passes, as the scene names them, with the words a report uses.
struct AreaName {
  const char* object;
  const char* words;
};
constexpr AreaName kFortressAreas[] = {
    {"FinishLine", "the finish line"}, {"EndTrigger", "the fortress's end trigger"},
    {"BossArea", "the boss area"},     {"Gates", "the fortress gates"},
    {"DanceArea", "the dance area"},   {"Keep", "the keep"},
};

std::string Format(const char* fmt, double a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, a);
  return buf;
}

}  // namespace

void BotEyes::Scan() {
  doors_.clear();
  hazards_.clear();
  fortress_.clear();
  for (Door* d : tv::FindObjectsOfType<Door>()) doors_.emplace_back(d);
  for (Corvane::RoadPiece* p : tv::FindObjectsOfType<Corvane::RoadPiece>()) {
    tv::GameObject* go = p->gameObject();
    if (p->kind == "hazard" || p->kind == "hole" || p->kind == "breakable") {
      tv::Collider* c = go->GetComponent<tv::Collider>();
      if (!c) continue;
      hazards_.push_back({tv::Ref<tv::Collider>(c), tv::Ref<LevelAnimations>(go->GetComponent<LevelAnimations>())});
    } else if (p->kind == "fortress") {
      for (const AreaName& a : kFortressAreas)
        if (tv::Transform* t = go->transform()->Find(a.object))
          fortress_.push_back({a.words, tv::Ref<tv::Transform>(t)});
    }
  }
  std::stable_sort(fortress_.begin(), fortress_.end(),
                   [](const Area& a, const Area& b) { return a.transform->position().z < b.transform->position().z; });
}

namespace {

// A back-and-forth slide between a and b at `speed` units a second, from x going `direction`:
// where it is t seconds later.
float SlideAt(float a, float b, float x, float direction, float speed, float t) {
  const float span = b - a;
  if (span <= 0) return a;
  // Unfold the bounces onto a line of period 2·span, walk along it and fold back.
  float u = (direction >= 0 ? x - a : 2 * span - (x - a)) + speed * t;
  u = std::fmod(u, 2 * span);
  return a + (u <= span ? u : 2 * span - u);
}

}  // namespace

BotDanger BotEyes::Reach(Hazard& h, const Squad& squad) {
  const tv::Collider* c = h.collider.get();
  const tv::Bounds b = c->bounds();
  BotDanger d{b.min.x, b.max.x, b.min.z, b.max.z};
  const LevelAnimations* a = h.animation.get();
  if (!a) return d;
  const tv::Transform* t = c->transform();
  const tv::Vec3 pivot = t->position();
  const tv::Vec3 half = (b.max - b.min) * 0.5f;
  // How far the collider can be from the pivot it turns about, whatever the angle.
  const float reach = glm::length(b.center() - pivot) + std::max({half.x, half.y, half.z});
  const tv::Vec3 base = t->parent() ? t->parent()->position() : tv::Vec3(0);
  switch (a->ObjectAnimate) {
    case Kind::SpikeMove:
    case Kind::CircleSawMove: {
      // Slides across the road between its two targets at a steady speed. Once its direction is
      // known, the danger is the stretch it covers while the squad runs past it; until then, all
      // of its track.
      const float lo = base.x + std::min(a->MovePosStartX, a->MovePosEndX);
      const float hi = base.x + std::max(a->MovePosStartX, a->MovePosEndX);
      const float x = b.center().x;
      if (h.seen && std::abs(x - h.lastX) > 1e-4f) h.direction = x > h.lastX ? 1.0f : -1.0f;
      h.lastX = x;
      h.seen = true;
      d.xMin = lo - half.x;
      d.xMax = hi + half.x;
      if (h.direction == 0 || a->moveSpeed <= 0 || squad.speed <= 0) break;
      const float speed = (hi - lo) / a->moveSpeed;
      // From the squad's front touching the hazard to its back leaving it, with a little slack for
      // the frame the direction was read in.
      const float t0 = std::max(0.0f, (d.zMin - (squad.z + squad.radius)) / squad.speed) - 0.1f;
      const float t1 = std::max(0.0f, (d.zMax - (squad.z - squad.radius)) / squad.speed) + 0.1f;
      float from = x, to = x;
      constexpr int kSteps = 8;
      for (int i = 0; i <= kSteps; ++i) {
        const float t = std::max(0.0f, t0 + (t1 - t0) * float(i) / kSteps);
        const float p = SlideAt(lo, hi, std::clamp(x, lo, hi), h.direction, speed, t);
        from = i == 0 ? p : std::min(from, p);
        to = i == 0 ? p : std::max(to, p);
      }
      d.xMin = from - half.x - 0.3f;
      d.xMax = to + half.x + 0.3f;
      break;
    }
    case Kind::SpikeMoveZ:
      d.zMin = base.z + std::min(a->MovePosStartX, a->MovePosEndX) - half.z;
      d.zMax = base.z + std::max(a->MovePosStartX, a->MovePosEndX) + half.z;
      break;
    case Kind::Hammer:
      // Swings about its own x axis: along the road, never across it.
      d.zMin = pivot.z - reach;
      d.zMax = pivot.z + reach;
      break;
    case Kind::SwingSpike:
      d.xMin = pivot.x - reach;
      d.xMax = pivot.x + reach;
      break;
    case Kind::CircleSawRotate:
    case Kind::CircleSawRotateY:
    case Kind::SpinStickSpike:
    case Kind::CyclinderRoll:
    case Kind::CyclinderRollY:
    case Kind::CubeRotate:
      d = {pivot.x - reach, pivot.x + reach, pivot.z - reach, pivot.z + reach};
      break;
    default:
      break;
  }
  return d;
}

bool BotEyes::HasSquad() const { return SquadController::instance && SquadDetection::Instance; }

int BotEyes::Runners() const {
  const SquadDetection* d = SquadDetection::Instance.get();
  return d ? d->RunnerCount() : 0;
}

float BotEyes::SquadX() const {
  const SquadController* c = SquadController::instance.get();
  return c ? c->transform()->position().x : 0;
}

float BotEyes::SquadZ() const {
  const SquadController* c = SquadController::instance.get();
  return c ? c->transform()->position().z : 0;
}

BotView BotEyes::Look(double runTime) {
  BotView v;
  v.time = runTime;
  const SquadController* ctl = SquadController::instance.get();
  if (!ctl) return v;
  v.x = ctl->transform()->position().x;
  v.z = ctl->transform()->position().z;
  v.runners = Runners();
  if (const SquadFormation* f = ctl->squadFormation.get()) v.radius = f->GetSquadRadius();
  v.limit = ctl->platformWidth * 0.5f - v.radius;

  const float behind = v.z - v.radius - 0.5f;
  for (const tv::Ref<Door>& ref : doors_) {
    const Door* door = ref.get();
    if (!door) continue;
    BotDoorPair pair;
    bool live = false;
    for (const tv::Ref<tv::Collider>& cref : door->doorsColliders) {
      const tv::Collider* c = cref.get();
      if (!c) continue;
      // A touched pair switches both colliders off.
      live = live || (c->enabled() && c->gameObject()->activeInHierarchy());
      const tv::Bounds b = c->bounds();
      pair.z = b.max.z;
      pair.doors.push_back({b.min.x, b.max.x, door->BonusFor(*c)});
    }
    if (!live || pair.z < behind || pair.z > v.z + kDoorSight) continue;
    if (!v.doors || pair.z < v.doors->z) v.doors = std::move(pair);
  }
  const Squad squad{v.z, v.radius, ctl->moveSpeed};
  for (Hazard& h : hazards_) {
    const tv::Collider* c = h.collider.get();
    if (!c || !c->enabled() || !c->gameObject()->activeInHierarchy()) continue;
    const BotDanger d = Reach(h, squad);
    if (d.zMax < behind || d.zMin > v.z + kDangerSight) continue;
    v.dangers.push_back(d);
  }
  return v;
}

std::string BotEyes::Where() const {
  if (!HasSquad()) return "with no squad";
  const float z = SquadZ();
  // The fortress part nearest the squad along the road, measured to its trigger box where it has one
  // (the squad stops a few units short of the boss area: it is detected from a distance).
  const Area* nearest = nullptr;
  float nearestGap = 0;
  for (const Area& a : fortress_) {
    const tv::Transform* t = a.transform.get();
    if (!t) continue;
    float lo = t->position().z, hi = lo;
    if (const tv::Collider* c = t->gameObject()->GetComponent<tv::Collider>()) {
      lo = c->bounds().min.z;
      hi = c->bounds().max.z;
    }
    const float gap = z < lo ? lo - z : (z > hi ? z - hi : 0.0f);
    if (!nearest || gap < nearestGap) {
      nearest = &a;
      nearestGap = gap;
    }
  }
  constexpr float kAt = 6;
  if (nearest && nearestGap <= kAt) return "at " + nearest->name;
  if (!fortress_.empty() && fortress_.front().transform && z < fortress_.front().transform->position().z)
    return Format("on the road, %.0f units before ", double(fortress_.front().transform->position().z - z)) +
           fortress_.front().name;
  if (nearest) return Format("%.0f units past ", double(nearestGap)) + nearest->name;
  return Format("on the road at z %.1f", double(z));
}

}  // namespace app
