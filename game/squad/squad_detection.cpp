#include "game/squad/squad_detection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/flow/game_events.h"
#include "game/flow/static_state.h"
#include "game/flow/ui_manager.h"
#include "game/squad/door.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "game/squad/squad_events.h"
#include "game/squad/squad_media.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/media/animator.h"

using Corvane::UIManager;

bool SquadDetection::isFinishLineReached = false;
tv::Ref<SquadDetection> SquadDetection::Instance;

void SquadDetection::ResetStatics() {
  isFinishLineReached = false;
  Instance = nullptr;
}
const bool kStatics = game::RegisterStaticReset("SquadDetection", &SquadDetection::ResetStatics);

namespace {
// num / den rounded to the nearest integer, halves to the even neighbour, in exact integer
// arithmetic (n / 1.2 is 5n / 6; a binary float would put 2.5 a hair above or below).
int RoundRatioHalfEven(int64_t num, int64_t den) {
  int64_t q = num / den, r = num % den;
  if (r < 0) {
    r += den;
    q -= 1;
  }
  if (2 * r > den || (2 * r == den && (q % 2 != 0))) q += 1;
  return int(q);
}
}  // namespace

SquadDetection::BossGroupBounds SquadDetection::BossGroupBoundsFor(int n) {
  BossGroupBounds b;
  b.lo = RoundRatioHalfEven(n, 3);
  b.mid = RoundRatioHalfEven(int64_t(n) * 5, 6);
  if (b.mid <= 1) b.mid = n * 10;
  b.hi = n * 2;
  return b;
}

int SquadDetection::DrawBossGroupSize(int n, bool runnerDestroyed) {
  const BossGroupBounds b = BossGroupBoundsFor(n);
  int result = n;
  for (int attempt = 0; attempt < kMaxBossDraws; ++attempt) {
    const int a = tv::Random::Range(b.lo, b.hi);
    const int w = tv::Random::Range(b.lo, b.mid);
    if (runnerDestroyed) {
      result = a;
      tv::Log::Info("randomPickWhenRunnerDestroyed = {}", a);
    } else {
      result = w;
      tv::Log::Info("randomPickToWin = {}", w);
    }
    // An empty squad can only draw 0: it meets no boss, and the end point declares it lost.
    if (result != n || n <= 0) return result;
  }
  // Every count from 1 up has a differing draw at odds of at least one in two (one runner with a
  // hazard loss), so this is out of reach in practice; it keeps the draw finite all the same.
  return n - 1 >= b.lo ? n - 1 : n + 1;
}

void SquadDetection::Awake() {
  Instance = this;
  StartRoutine(DetectionRoutine());
}

void SquadDetection::Start() {
  Runner::isAttacking = false;
  Runner::isShieldOn = false;
}

tv::Routine SquadDetection::DetectionRoutine() {
  for (;;) {
    if (UIManager::IsGame()) {
      // A check that changes the state does not stop the later checks of the same pass.
      DetectDoors();
      DetectBossGroup();
      DetectTargetEnd();
      DetectFinishLine();
    }
    co_await tv::NextFrame();
  }
}

void SquadDetection::DetectDoors() {
  SquadFormation* formation = squadFormation.get();
  if (!formation) return;
  const tv::Vec3 centre = transform()->position();
  // Only a door in reach costs a query result; the buffer is the first hit, in creation order.
  std::array<tv::Ref<tv::Collider>, 1> first{};
  if (tv::Physics::OverlapSphereNonAlloc(centre, formation->GetSquadRadius(), first, doorLayer) < 1) return;
  tv::Collider* hit = first[0].get();
  if (!hit) return;
  Door* door = hit->GetComponentInParent<Door>();
  if (!door) return;
  const int n = RunnerCount();
  const int add = door->GetRunnersAmountToAdd(hit, n);
  const auto [isMinus, sub] = door->GetRunnersAmountToSubtract(hit, n);
  if (isMinus) {
    formation->DestroyRunners(sub < n ? sub : n);
  } else {
    formation->AddRunners(add);
  }
  tv::Raise(PlaySound{"DoorOpen"});
  if (Runner::isShieldOn) formation->RunnerShieldBubble();
}

void SquadDetection::DetectBossGroup() {
  noofcollide = tv::Physics::OverlapSphereNonAlloc(transform()->position(), 5.0f, collideObject, bossLayer);
  if (noofcollide < 1 || bossDetected) return;
  bossDetected = true;
  SquadFormation::isRunnerPointEnd = true;
  UIManager::gameState = UIManager::GameState::PAUSE;
  UIManager::onGamePauseSet.Invoke();
}

void SquadDetection::DetectTargetEnd() {
  noofcollide = tv::Physics::OverlapSphereNonAlloc(transform()->position(), 0.5f, collideObject, targetEnd);
  if (noofcollide < 1 || bossGenerated) return;
  if (!tv::Raise(FortressPresent{}).present) return;
  bossGenerated = true;
  const int result = DrawBossGroupSize(RunnerCount(), Runner::isRunnerDestroyed);
  tv::Raise(GenerateBossGroup{result});
  if (tv::Raise(BossFighterPresent{}).present) {
    DestroyAllEnemies shortcut = tv::Raise(DestroyAllEnemies{result, {}});
    if (shortcut.routine) StartRoutine(std::move(shortcut.routine));
  }
  if (SquadFormation* formation = squadFormation.get()) {
    formation->radiusFactor = 0.5f;
    formation->angleFactor = 0.47f;
    if (tv::GameObject* bubble = formation->shieldBubble.get()) bubble->SetActive(false);
  }
  tv::Raise(HideShieldTimer{});
  if (SquadController* controller = SquadController::instance.get())
    squad_media::MoveX(controller->transform(), 0.0f, 1.0f);
}

void SquadDetection::DetectFinishLine() {
  noofcollide = tv::Physics::OverlapSphereNonAlloc(transform()->position(), 1.0f, collideObject, finishLine);
  if (noofcollide < 1) return;
  isFinishLineReached = true;
  if (tv::GameObject* label = squadAmountText.get()) label->SetActive(false);
  tv::Raise(HideBoosterButtons{});
}

void SquadDetection::StartFightAnimation() {
  tv::Transform* parent = squadFormation ? squadFormation->transform() : transform();
  // Routines start only on an active object (and then draw their delay at once).
  const bool canStart = !gameObject()->isTemplate() && gameObject()->activeInHierarchy();
  std::vector<DelayedPunch> punches;
  if (canStart) punches.reserve(size_t(parent->childCount()));
  for (int i = 0; i < parent->childCount(); ++i) {
    tv::Transform* t = parent->GetChild(i);
    Sway& entry = sways_[t];
    tv::GameObject* go = t->gameObject();
    // GetComponent<Runner>() of the runner: the one found last time while it is still on this
    // object and not being destroyed (components are only added after it, and a component is never
    // given back, so no earlier one can have become the first).
    Runner* runner = entry.runner.get();
    if (!runner || runner->pendingDestroy() || runner->gameObject() != go) {
      runner = go->GetComponent<Runner>();
      entry.runner = runner;
    }
    const float yaw = float(tv::Random::Range(-45, 45));
    tv::Ref<SquadDetection> self(this);
    // Forward, back, forward (3 s), then back to straight in 1 s. Every boss that reaches the squad
    // starts the animation again: the new sway takes the place of one still playing (they would
    // all turn the same runner, and a big squad meeting many bosses would pile up bosses × runners
    // of them).
    tv::Tween& sway = entry.tween;
    if (sway.IsActive()) sway.Kill();
    sway = squad_media::SwayYaw(t, yaw, 1.0f, 3, [self, ref = entry.runner] {
      if (self && ref) self->ResetRotation(ref.get());
    });
    if (t->childCount() > 0 && canStart) {
      // The first child's GetComponent<Animator>(), kept the same way.
      tv::GameObject* figure = t->GetChild(0)->gameObject();
      tv::Animator* anim = entry.anim.get();
      if (!anim || anim->pendingDestroy() || anim->gameObject() != figure) {
        anim = figure->GetComponent<tv::Animator>();
        entry.anim = anim;
      }
      const float delay = tv::Random::Range(0.0f, 1.5f);
      punches.push_back({tv::Time::time() + double(delay), uint32_t(punches.size()), entry.anim});
    }
  }
  if (!punches.empty()) StartRoutine(RandomPlayersAnimation(std::move(punches)));
}

void SquadDetection::ResetRotation(Runner* runner) {
  if (runner) squad_media::RotateTo(runner->transform(), tv::Vec3(0), 1.0f);
}

tv::Routine SquadDetection::RandomPlayersAnimation(std::vector<DelayedPunch> punches) {
  // Like a wait of each delay: from the next frame on, once scaled time reaches its time; the
  // punches due in one frame play in runner order.
  SortPunches(punches, punchScratch_, punchBuckets_);
  size_t next = 0;
  while (next < punches.size()) {
    co_await tv::NextFrame();
    const double now = tv::Time::time();
    size_t end = next;
    while (end < punches.size() && now >= punches[end].at) ++end;
    if (end == next) continue;
    std::sort(punches.begin() + long(next), punches.begin() + long(end),
              [](const DelayedPunch& a, const DelayedPunch& b) { return a.order < b.order; });
    for (; next < end; ++next)
      if (tv::Animator* a = punches[next].anim.get()) a->Play("Punchright");
  }
}

void SquadDetection::SortPunches(std::vector<DelayedPunch>& punches, std::vector<DelayedPunch>& scratch,
                                 std::vector<uint32_t>& buckets) {
  auto before = [](const DelayedPunch& a, const DelayedPunch& b) {
    return a.at < b.at || (a.at == b.at && a.order < b.order);
  };
  const size_t n = punches.size();
  if (n < 64) {
    std::sort(punches.begin(), punches.end(), before);
    return;
  }
  double lo = punches[0].at, hi = punches[0].at;
  for (const DelayedPunch& p : punches) {
    lo = std::min(lo, p.at);
    hi = std::max(hi, p.at);
  }
  const double span = hi - lo;
  if (!std::isfinite(span) || !(span > 0)) {
    std::sort(punches.begin(), punches.end(), before);
    return;
  }
  // One bucket per punch on average; a bucket's index never decreases with the time.
  const double perBucket = double(n) / span;
  auto bucketOf = [&](double at) { return std::min(size_t((at - lo) * perBucket), n - 1); };
  buckets.assign(n + 1, 0);
  for (const DelayedPunch& p : punches) ++buckets[bucketOf(p.at) + 1];
  for (size_t b = 1; b <= n; ++b) buckets[b] += buckets[b - 1];
  scratch.resize(n);
  for (const DelayedPunch& p : punches) scratch[buckets[bucketOf(p.at)]++] = p;
  // buckets[b] is now the end of bucket b: sort each in place (most hold one or two punches).
  size_t begin = 0;
  for (size_t b = 0; b < n; ++b) {
    const size_t end = buckets[b];
    for (size_t i = begin + 1; i < end; ++i)
      for (size_t j = i; j > begin && before(scratch[j], scratch[j - 1]); --j) std::swap(scratch[j], scratch[j - 1]);
    begin = end;
  }
  punches.swap(scratch);
}

void SquadDetection::SetLevelComplete() {
  if (UIManager::setLevelCompleteDelegate.HasListeners()) UIManager::setLevelCompleteDelegate.Invoke();
}
