/*
 * Plays pooled tweens. Each frame OnTweens hands the top-level tweens to Advance, which uses up
 * the delay, reads the start values once and calls Goto; Goto walks the loops crossed, and
 * RenderLoop applies yoyo and ease before RenderValue writes the value. For a sequence, RenderLoop
 * calls RenderSequence instead, which calls Goto on the children, so nesting is plain recursion.
 * Tweens are slots named by index and generation, and a kill bumps the generation at once but
 * frees the slot only when busy_ is back to 0. Since a callback can kill the tween that runs it,
 * code here checks for that after firing one and stops on false.
 */
#include "platform/tween/tween_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/engine/log.h"

namespace tv {
namespace {

// Linked wherever a tween is created: every DO… function reaches TweenManager::Get from here.
const bool g_registered =
    RegisterModuleFactory(module_order::kTweens, "tweens", [](Engine& e) { e.AddModule<TweenManager>(); });

// A single update crossing more loops than this (a tiny loop, a huge frame) only plays the last ones.
constexpr int kMaxLoopsPerUpdate = 1000;

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Square and multiply, so a high loop count costs few products: for k = 5 the result takes q,
// skips q^2 and takes q^4. A k of 0 or less gives identity.
Quat QPow(Quat q, int k) {
  Quat r = QuatIdentity();
  while (k > 0) {
    if (k & 1) r = r * q;
    q = q * q;
    k >>= 1;
  }
  return r;
}

// The turn from `from` to `to` the short way round, and its angle and axis, as the renders below
// work them out; kept per tween and worked out again only when either end changes.
using TurnParts = TweenManager::Slot::Turn;
// The turn is measured in the frame of `from`, so the renders multiply it on the right of the
// start rotation.
TurnParts Turn(const Quat& from, const Quat& to) {
  TurnParts t;
  t.delta = glm::inverse(from) * to;
  // q and -q are the same orientation; taking the one with w >= 0 keeps the angle at 180 degrees
  // or less, which is the short way.
  if (t.delta.w < 0) t.delta = -t.delta;
  // Rounding can push w just past 1, where acos would give NaN.
  float w = std::clamp(t.delta.w, -1.0f, 1.0f);
  t.angle = 2.0f * std::acos(w);
  Vec3 axis(t.delta.x, t.delta.y, t.delta.z);
  float len = glm::length(axis);
  // With almost no turn the axis has no direction to normalise, and dividing by its length would
  // blow up.
  t.none = len < 1e-7f || t.angle < 1e-7f;
  if (!t.none) t.axis = axis / len;
  return t;
}
// Rotation from identity towards the turn's delta by `e` (may lie outside 0..1), the short way round.
Quat PartialTurn(const TurnParts& t, float e) { return t.none ? QuatIdentity() : glm::angleAxis(t.angle * e, t.axis); }


// Decaying oscillation for punches: `vibrato` swings over 0..1, the first towards the punch,
// those away from it scaled by elasticity; exactly 0 at both ends.
float PunchCurve(float t, int vibrato, float elasticity) {
  if (t <= 0 || t >= 1) return 0;
  float v = float(std::max(vibrato, 1));
  // With vibrato 10, t = 0.025 gives a sine of 1 and a result of 0.975; t = 0.075 gives -1, which
  // elasticity 0.5 turns into -0.4625.
  float osc = std::sin(2.0f * kPi * v * t);
  if (osc < 0) osc *= std::clamp(elasticity, 0.0f, 1.0f);
  return (1.0f - t) * osc;
}

}  // namespace

// ---- accessor ----

namespace {
// The last manager found and its engine (every tween call asks; the engine's module map is a hash
// lookup). A manager going clears it, so an engine made later at the same address asks again.
Engine* g_foundEngine = nullptr;
TweenManager* g_found = nullptr;
}  // namespace

TweenManager* TweenManager::Find() {
  Engine* e = Engine::Current();
  if (!e) return nullptr;
  if (e == g_foundEngine) return g_found;
  TweenManager* m = e->FindModule<TweenManager>();
  // Only a successful lookup is remembered, so a call made before the module exists does not pin a
  // null.
  if (m) {
    g_foundEngine = e;
    g_found = m;
  }
  return m;
}

TweenManager& TweenManager::Get() {
  TweenManager* m = Find();
  if (!m) throw std::logic_error("tweens used with no Engine running");
  return *m;
}

TweenManager::TweenManager() {
  // Keeping index 0 empty lets 0 stand for "none", both in default handles and in a slot's parent
  // field.
  slots_.emplace_back();  // slot 0 is never used
  live_.reserve(256);
  free_.reserve(256);
  pendingRelease_.reserve(64);
}

TweenManager::~TweenManager() {
  // Another manager may be the remembered one by now; its entry must stay.
  if (g_found == this) {
    g_found = nullptr;
    g_foundEngine = nullptr;
  }
}

// ---- pool ----

Tween TweenManager::Create(Kind kind, float duration) {
  uint32_t index;
  // A reused slot already had its generation raised when its last tween was killed, so older
  // handles to it no longer match.
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = uint32_t(slots_.size());
    slots_.emplace_back();
  }
  Slot& s = slots_[index];
  s.alive = true;
  s.releasing = false;
  s.kind = kind;
  // Negative, NaN and infinite durations become 0, which Goto treats as reaching the end at the
  // first update.
  s.duration = std::isfinite(duration) && duration > 0 ? duration : 0.0f;
  if (kind == Kind::Sequence) s.ease = EaseType::Linear;
  // The generation is stored with the index so that an entry left by a dead tween is not mistaken
  // for the slot's next one.
  live_.push_back({index, s.generation});
  return Tween(index, s.generation);
}

TweenManager::Slot* TweenManager::Resolve(Tween t) {
  if (t.index() == 0 || t.index() >= slots_.size()) return nullptr;
  Slot& s = slots_[t.index()];
  return s.alive && s.generation == t.generation() ? &s : nullptr;
}

bool TweenManager::TargetAlive(const Slot& s) const {
  // hasTarget is kept apart from the reference, so "never had a target" and "target destroyed" can
  // be told apart. Transform kinds check their transform as well, since SetTarget may have named
  // another object.
  if (s.hasTarget && !Object::Resolve(s.target)) return false;
  switch (s.kind) {
    case Kind::Position:
    case Kind::Scale:
    case Kind::Rotation:
    case Kind::Quaternion:
    case Kind::Punch:
    case Kind::Jump: return s.transform.get() != nullptr;
    default: return true;
  }
}

void TweenManager::KillSlot(uint32_t index, bool runOnKill) {
  Slot& s = slots_[index];
  if (!s.alive) return;
  // Marked dead before any callback runs: inside OnKill the handle is already inert, and a second
  // kill of the same tween returns at once.
  s.alive = false;
  ++s.generation;
  // Children are in ops from the moment they are added but in items only after a layout, so both
  // lists are walked. A child found in both is killed once, because its handle stops resolving.
  if (s.kind == Kind::Sequence) {
    for (auto& item : s.items)
      if (Resolve(item.child)) KillSlot(item.child.index(), runOnKill);
    for (auto& op : s.ops)
      if (Resolve(op.child)) KillSlot(op.child.index(), runOnKill);
  }
  if (runOnKill && s.onKill) {
    std::function<void()> fn = std::move(s.onKill);
    s.onKill = nullptr;
    // Raising busy_ keeps slots from being released while the callback runs, so a tween created
    // inside it cannot take over a slot still being torn down.
    ++busy_;
    fn();
    if (--busy_ == 0) ReleasePending();
  }
  s.releasing = true;
  pendingRelease_.push_back(index);
  if (busy_ == 0) ReleasePending();
}

void TweenManager::ReleasePending() {
  while (!pendingRelease_.empty()) {
    uint32_t index = pendingRelease_.back();
    pendingRelease_.pop_back();
    Slot& s = slots_[index];
    // Fresh fields, no callbacks; the vectors keep their capacity for the next tween in this slot.
    s.ops.clear();
    s.items.clear();
    s.callbacks.clear();
    // The generation must outlive the reset; starting again from its default could make an old
    // handle match a new tween.
    const uint32_t gen = s.generation;
    static_cast<SlotFields&>(s) = SlotFields{};
    s.generation = gen;
    for (std::function<void()>* f : {&s.onComplete, &s.onStepComplete, &s.onUpdate, &s.onKill})
      if (*f) *f = nullptr;
    if (s.getF) s.getF = nullptr;
    if (s.setF) s.setF = nullptr;
    if (s.getV) s.getV = nullptr;
    if (s.setV) s.setV = nullptr;
    if (s.getC) s.getC = nullptr;
    if (s.setC) s.setC = nullptr;
    free_.push_back(index);
  }
}

bool TweenManager::Fire(uint32_t index, uint32_t gen, std::function<void()>& fn) {
  if (!fn) return true;
  // Moved out while it runs, so the callback may replace it (or kill its tween) safely.
  std::function<void()> running = std::move(fn);
  fn = nullptr;
  running();
  // The slot is looked at afresh, since the callback may have killed the tween. The function is
  // put back only if the tween lives and the callback did not install another; a false result
  // tells the caller to stop working on this tween.
  Slot& s = slots_[index];
  bool alive = s.alive && s.generation == gen;
  if (alive && !fn) fn = std::move(running);
  return alive;
}

// ---- frame ----

void TweenManager::OnTweens(float deltaTime, float unscaledDeltaTime) {
  Busy busy(*this);
  // Tweens created during this phase wait for the next frame.
  const size_t n = live_.size();
  for (size_t i = 0; i < n; ++i) {
    // Copied, not referenced: a callback can create a tween, and the push to live_ may move its
    // storage.
    Live l = live_[i];
    Slot& s = slots_[l.index];
    // Children have a parent and are driven by their sequence; advancing them here too would move
    // them twice.
    if (!s.alive || s.generation != l.generation || s.parent != 0) continue;
    Advance(l.index, s.unscaled ? unscaledDeltaTime : deltaTime);
  }
  // Dead entries are dropped only after the walk, so the indices above stay valid. Tweens that
  // joined a sequence since they were created leave the list here as well.
  live_.erase(std::remove_if(live_.begin(), live_.end(),
                             [&](const Live& l) {
                               const Slot& s = slots_[l.index];
                               return !s.alive || s.generation != l.generation || s.parent != 0;
                             }),
              live_.end());
}

void TweenManager::OnSceneUnloaded() {
  Busy busy(*this);
  for (size_t i = 0; i < live_.size(); ++i) {
    Live l = live_[i];
    Slot& s = slots_[l.index];
    if (!s.alive || s.generation != l.generation || s.parent != 0) continue;
    if (!s.hasTarget || !TargetAlive(s)) KillSlot(l.index, false);
  }
}

void TweenManager::Advance(uint32_t index, double dt) {
  Slot& s = slots_[index];
  // Checked before the paused test, so a paused tween goes too once its target is destroyed.
  if (!TargetAlive(s)) {
    KillSlot(index, false);
    return;
  }
  if (!s.playing || s.completed) return;
  // Written as a negated test so that NaN is caught along with negative steps.
  if (!(dt >= 0)) dt = 0;
  if (s.delayLeft > 0) {
    s.delayLeft -= dt;
    if (s.delayLeft > 0) return;
    // The time beyond the delay is played, not lost: with 0.5 s of delay left and a step of 0.75
    // s, the tween moves by 0.25 s in this same update.
    dt = -s.delayLeft;
    s.delayLeft = 0;
  }
  if (!s.started && !StartValues(s)) {
    KillSlot(index, false);
    return;
  }
  Goto(index, s.pos + dt, true);
}

// ---- timeline ----

double TweenManager::OneLoop(Slot& s) {
  if (s.kind == Kind::Sequence) {
    // The length of a sequence comes out of its layout, so it is worked out before being read.
    Layout(s);
    return s.seqDuration;
  }
  return s.duration;
}

double TweenManager::FullDuration(const Slot& cs) {
  // The cast is needed because Layout fills the slot's placement and length. The delay is not part
  // of the result; Layout adds it for children.
  Slot& s = const_cast<Slot&>(cs);
  double one = OneLoop(s);
  // An endless tween of zero length counts as 0, not infinity.
  if (s.loops < 0) return one > 0 ? kInfinity : 0;
  return one * s.loops;
}

// Reads the current value and fixes both ends. False means that the transform is gone, and the
// callers then kill the tween without callbacks.
bool TweenManager::StartValues(Slot& s) {
  s.started = true;
  Transform* tr = s.transform.get();
  switch (s.kind) {
    case Kind::Float: {
      float v = s.getF ? s.getF() : 0.0f;
      s.from = Vec4(v, 0, 0, 0);
      s.to = Vec4(s.relative ? v + s.endValue.x : s.endValue.x, 0, 0, 0);
      break;
    }
    case Kind::Vector: {
      Vec3 v = s.getV ? s.getV() : Vec3(0);
      s.from = Vec4(v, 0);
      s.to = s.relative ? s.from + s.endValue : s.endValue;
      break;
    }
    case Kind::Color: {
      Vec4 v = s.getC ? s.getC() : Vec4(0);
      s.from = v;
      s.to = s.relative ? v + s.endValue : s.endValue;
      break;
    }
    case Kind::Virtual:
      s.to = s.relative ? s.from + s.endValue : s.endValue;
      break;
    case Kind::Position:
    case Kind::Scale:
    case Kind::Jump: {
      if (!tr) return false;
      Vec3 v = s.kind == Kind::Scale ? tr->localScale() : s.local ? tr->localPosition() : tr->position();
      if (s.axis >= 0) {
        // A single-axis tween keeps its number in x whichever axis it moves; RenderValue puts it
        // back on the right one.
        s.from = Vec4(v[s.axis], 0, 0, 0);
        s.to = Vec4(s.relative ? v[s.axis] + s.endValue.x : s.endValue.x, 0, 0, 0);
      } else {
        s.from = Vec4(v, 0);
        s.to = s.relative ? s.from + s.endValue : s.endValue;
      }
      break;
    }
    case Kind::Rotation: {
      if (!tr) return false;
      s.qFrom = s.local ? tr->localRotation() : tr->rotation();
      Vec3 end(s.endValue);
      switch (s.rotateMode) {
        case RotateMode::Fast: {
          // The Euler angles are added before conversion, but the turn still takes the short way:
          // a relative 270 degrees about one axis from zero arrives by turning 90 degrees the
          // other way.
          Vec3 target = s.relative ? QuatToEuler(s.qFrom) + end : end;
          s.qTo = EulerToQuat(target);
          break;
        }
        case RotateMode::FastBeyond360: {
          // Kept as angles, because a quaternion cannot tell 720 degrees from 0.
          Vec3 start = QuatToEuler(s.qFrom);
          s.from = Vec4(start, 0);
          s.to = Vec4(s.relative ? start + end : end, 0);
          break;
        }
        case RotateMode::WorldAxisAdd:
        case RotateMode::LocalAxisAdd:
          s.to = Vec4(end, 0);  // an offset, whatever relative says
          break;
      }
      break;
    }
    case Kind::Quaternion:
      if (!tr) return false;
      s.qFrom = s.local ? tr->localRotation() : tr->rotation();
      s.qTo = s.relative ? s.qFrom * s.qEnd : s.qEnd;
      break;
    case Kind::Punch:
      if (!tr) return false;
      switch (s.punchKind) {
        case PunchKind::Position: s.from = Vec4(tr->localPosition(), 0); break;
        case PunchKind::Rotation: s.qFrom = tr->localRotation(); break;
        case PunchKind::Scale: s.from = Vec4(tr->localScale(), 0); break;
      }
      break;
    case Kind::Sequence: {
      Layout(s);
      // From here the layout is frozen; until then it is rebuilt on each request, since children
      // may still be added.
      s.laidOut = true;
      // A sequence without a target takes that of its earliest child that has one, so killing by
      // target and the destroyed-target check reach the whole sequence.
      bool adopt = !s.hasTarget;
      for (auto& item : s.items) {
        Slot* c = Resolve(item.child);
        if (!c) continue;
        // Passed down before the child starts, because the child reads its own flag when it fixes
        // its end value.
        if (s.relative) c->relative = true;
        if (adopt && c->kind == Kind::Sequence && !c->laidOut) {
          // A nested sequence settles its own target before the parent looks for one.
          Layout(*c);
          for (auto& sub : c->items)
            if (Slot* g = Resolve(sub.child); g && g->hasTarget && !c->hasTarget) {
              c->target = g->target;
              c->hasTarget = true;
            }
        }
        if (adopt && c->hasTarget) {
          s.target = c->target;
          s.hasTarget = true;
          adopt = false;
        }
      }
      s.seqLocal = 0;
      break;
    }
    case Kind::Delay: break;
  }
  return true;
}

void TweenManager::Layout(Slot& s) {
  if (s.laidOut) return;
  s.items.clear();
  double end = 0, lastStart = 0;
  int order = 0;
  auto lengthOf = [&](Tween t) -> double {
    Slot* c = Resolve(t);
    if (!c) return 0;
    // An infinite length would leave no place on the timeline for whatever comes after this child.
    if (c->loops < 0) c->loops = 1;  // nothing inside a sequence loops forever
    return double(c->delay) + FullDuration(*c);
  };
  auto shift = [&](double by) {
    for (auto& item : s.items) item.start += by;
  };
  // `end` is where the next Append goes and `lastStart` where the next Join goes. Append 1 s, Join
  // 2 s, Append 1 s puts the children at 0, 0 and 2 and makes the sequence 3 s long.
  for (const SeqOp& op : s.ops) {
    switch (op.type) {
      case SeqOp::Append: {
        double len = lengthOf(op.child);
        s.items.push_back({end, len, op.child, -1, order++});
        lastStart = end;
        end += len;
        break;
      }
      case SeqOp::Join: {
        double len = lengthOf(op.child);
        s.items.push_back({lastStart, len, op.child, -1, order++});
        end = std::max(end, lastStart + len);
        break;
      }
      case SeqOp::Insert: {
        double len = lengthOf(op.child);
        s.items.push_back({double(op.at), len, op.child, -1, order++});
        // A Join after an Insert starts with the inserted child.
        lastStart = op.at;
        end = std::max(end, double(op.at) + len);
        break;
      }
      case SeqOp::Prepend: {
        double len = lengthOf(op.child);
        shift(len);
        s.items.push_back({0, len, op.child, -1, order++});
        lastStart = 0;
        end += len;
        break;
      }
      case SeqOp::AppendInterval: end += op.at; break;
      case SeqOp::PrependInterval:
        shift(op.at);
        // Moved along with the items, so that a later Join still lines up with the same child.
        lastStart += op.at;
        end += op.at;
        break;
      case SeqOp::AppendCallback:
        s.items.push_back({end, 0, Tween(), op.callback, order++});
        break;
      case SeqOp::InsertCallback:
        s.items.push_back({double(op.at), 0, Tween(), op.callback, order++});
        // A callback placed past the last child lengthens the sequence, so that the playhead gets
        // there.
        end = std::max(end, double(op.at));
        break;
    }
  }
  // Time order, insertion order among equals (std::sort: stable_sort would allocate a buffer).
  std::sort(s.items.begin(), s.items.end(), [](const SeqItem& a, const SeqItem& b) {
    return a.start != b.start ? a.start < b.start : a.order < b.order;
  });
  s.seqDuration = end;
}

bool TweenManager::AddToSequence(Tween seq, SeqOp op) {
  Slot* s = Resolve(seq);
  if (!s || s->kind != Kind::Sequence) return false;
  if (s->started) {
    Log::Warn("tween: a sequence that has started cannot take more children; ignored");
    return false;
  }
  bool takesChild = op.type == SeqOp::Append || op.type == SeqOp::Join || op.type == SeqOp::Insert ||
                    op.type == SeqOp::Prepend;
  if (takesChild) {
    Slot* c = Resolve(op.child);
    if (!c) return false;
    // A started child has already fixed its start values, and one with a parent is already driven
    // by another sequence.
    if (c->parent != 0 || c->started || op.child == seq) {
      Log::Warn("tween: a tween already playing or already in a sequence cannot be added to one; ignored");
      return false;
    }
    // No cycles: the child must not be the sequence or one of its ancestors.
    for (uint32_t p = seq.index(); p != 0; p = slots_[p].parent)
      if (p == op.child.index()) {
        Log::Warn("tween: a sequence cannot contain itself; ignored");
        return false;
      }
    // Setting the parent takes the child away from OnTweens. The walk above matters because Layout
    // and KillSlot recurse through children and would not end on a cycle.
    c->parent = seq.index();
    c->parentGeneration = seq.generation();
  }
  // The negated comparison turns NaN into 0 as well as negative times.
  if ((op.type == SeqOp::Insert || op.type == SeqOp::InsertCallback) && !(op.at >= 0)) op.at = 0;
  if ((op.type == SeqOp::AppendInterval || op.type == SeqOp::PrependInterval) && !(op.at >= 0)) op.at = 0;
  s->ops.push_back(std::move(op));
  return true;
}

// Moves a tween to a position counted over all loops without the delay. With fire false no
// callback runs. rewind matters for zero-length tweens, where position 0 is otherwise taken as the
// end. False means the tween is dead and the caller must leave it alone.
bool TweenManager::Goto(uint32_t index, double newPos, bool fire, bool rewind) {
  Slot& s = slots_[index];
  const uint32_t gen = s.generation;
  const double dur = OneLoop(s);
  const bool finite = s.loops >= 0;
  auto alive = [&] { return s.alive && s.generation == gen; };

  if (dur <= 0) {
    if (rewind) {
      // Back to the start of something with no length (a sequence rewinding it).
      s.pos = 0;
      s.completed = false;
      s.completedLoops = 0;
      return RenderLoop(index, 0, 0.0, false);
    }
    if (s.completed) return RenderLoop(index, 0, 1.0, false);
    if (!RenderLoop(index, 0, 1.0, fire)) return false;
    if (fire && !Fire(index, gen, s.onUpdate)) return false;
    // An endless tween without length has no loop to finish, so it shows its end value on each
    // update and stays alive.
    if (!finite) return true;
    s.completedLoops = s.loops;
    if (fire && !Fire(index, gen, s.onStepComplete)) return false;
    Finish(index, fire);
    return alive();
  }

  const double full = finite ? dur * s.loops : kInfinity;
  newPos = std::clamp(newPos, 0.0, full);
  const double oldPos = s.pos;
  auto loopOf = [&](double pos) -> int64_t {
    // The very end gives the loop count itself, one past the last loop. With 3 loops of 2 s, 4.0
    // is loop 2 at its start, while 6.0 gives 3, which renderPos shows as loop 2 at its end.
    if (pos >= full) return s.loops;
    return int64_t(std::floor(pos / dur));
  };
  auto renderPos = [&](double pos, bool fireNow) {
    int64_t loop = loopOf(pos);
    if (finite && loop >= s.loops) return RenderLoop(index, s.loops - 1, 1.0, fireNow);
    return RenderLoop(index, loop, (pos - double(loop) * dur) / dur, fireNow);
  };

  // Going backwards happens when a sequence plays in reverse or a tween restarts. Completion is
  // undone, and loops crossed this way do not run OnStepComplete.
  if (newPos < oldPos) {
    s.completed = false;
    s.pos = newPos;
    s.completedLoops = int(std::min<int64_t>(loopOf(newPos), finite ? s.loops : INT32_MAX));
    if (!renderPos(newPos, fire)) return false;
    return !fire || Fire(index, gen, s.onUpdate);
  }
  // A finished child is still visited by its sequence; it shows its end again without repeating
  // callbacks.
  if (s.completed) return renderPos(newPos, false);

  const int64_t oldLoop = loopOf(oldPos);
  const int64_t newLoop = loopOf(newPos);
  const int64_t first = std::max(oldLoop, newLoop - kMaxLoopsPerUpdate);
  // Each loop end passed is shown exactly before moving on. Going from 0.5 to 2.5 with 1 s loops
  // shows the ends of loops 0 and 1, runs OnStepComplete twice, then shows loop 2 halfway.
  for (int64_t loop = first; loop < newLoop; ++loop) {
    const bool last = finite && loop + 1 >= s.loops;
    if (!RenderLoop(index, loop, 1.0, fire)) return false;
    // The last loop returns from inside this block and never reaches the OnUpdate call at the
    // bottom, so it runs here.
    if (last && fire && !Fire(index, gen, s.onUpdate)) return false;
    s.completedLoops = int(std::min<int64_t>(loop + 1, INT32_MAX));
    if (fire && !Fire(index, gen, s.onStepComplete)) return false;
    if (last) {
      s.pos = full;
      Finish(index, fire);
      return alive();
    }
    if (s.kind == Kind::Sequence) {
      // Restart puts the children back at their start values; Incremental makes them read new ones
      // from where they stand. Yoyo needs neither, as its next loop runs the children from here in
      // the other direction.
      if (s.loopType == LoopType::Restart) Rewind(index);
      else if (s.loopType == LoopType::Incremental) Unstart(index);
      if (!alive()) return false;
    }
  }
  s.pos = newPos;
  if (!renderPos(newPos, fire)) return false;
  return !fire || Fire(index, gen, s.onUpdate);
}

bool TweenManager::RenderLoop(uint32_t index, int64_t loop, double t, bool fire) {
  Slot& s = slots_[index];
  // Time is flipped before easing, so the way back retraces the same curve.
  if (s.loopType == LoopType::Yoyo && (loop & 1)) t = 1.0 - t;
  t = std::clamp(t, 0.0, 1.0);
  if (s.kind == Kind::Sequence) {
    // An ease that overshoots would ask for a time outside the sequence, hence the clamp. Plain
    // values below keep their overshoot.
    float eased = std::clamp(Ease(s.ease, float(t), s.easeParams), 0.0f, 1.0f);
    // Exact ends: the eased float must not leave the last child a hair short.
    double local = t >= 1.0 && eased >= 1.0f ? s.seqDuration : double(eased) * s.seqDuration;
    return RenderSequence(index, local, fire);
  }
  float eased = Ease(s.ease, float(t), s.easeParams);
  int64_t k = s.loopType == LoopType::Incremental ? loop : 0;
  if (!RenderValue(s, k, eased)) {
    KillSlot(index, false);
    return false;
  }
  return true;
}

namespace {
const TurnParts& TurnOf(TweenManager::Slot& s) {
  // turnKept covers the first call, when no ends have been stored to compare with.
  if (!s.turnKept || s.turnFrom != s.qFrom || s.turnTo != s.qTo) {
    s.turn = Turn(s.qFrom, s.qTo);
    s.turnFrom = s.qFrom;
    s.turnTo = s.qTo;
    s.turnKept = true;
  }
  return s.turn;
}
}  // namespace

bool TweenManager::RenderValue(Slot& s, int64_t k, float e) {
  // Going from 0 to 2, the third incremental loop (k = 2) at e = 0.5 gives f = 2.5 and a value of
  // 5.
  const float f = float(k) + e;  // progress counting incremental loops
  auto lerp4 = [&] { return s.from + (s.to - s.from) * f; };
  Transform* tr = s.transform.get();
  switch (s.kind) {
    case Kind::Float:
      if (s.setF) s.setF(lerp4().x);
      return true;
    case Kind::Virtual:
      if (s.setF) s.setF(lerp4().x);
      return true;
    case Kind::Vector:
      if (s.setV) s.setV(Vec3(lerp4()));
      return true;
    case Kind::Color:
      if (s.setC) s.setC(lerp4());
      return true;
    case Kind::Delay:
    case Kind::Sequence: return true;
    case Kind::Position:
    case Kind::Scale: {
      if (!tr) return false;
      const bool scale = s.kind == Kind::Scale;
      Vec3 v;
      if (s.axis >= 0) {
        // The other axes are read again at every update, so separate tweens on X and Y of one
        // object do not undo each other.
        v = scale ? tr->localScale() : s.local ? tr->localPosition() : tr->position();
        v[s.axis] = lerp4().x;
      } else {
        v = Vec3(lerp4());
      }
      if (scale) tr->SetLocalScale(v);
      else if (s.local) tr->SetLocalPosition(v);
      else tr->SetPosition(v);
      return true;
    }
    case Kind::Jump: {
      if (!tr) return false;
      Vec3 v(lerp4());
      // With 2 jumps, e = 0.25 is halfway through the first hop, where 4 * 0.5 * 0.5 gives the
      // full jumpPower. At e = 1 the fraction is 0, so nothing is added to the end position.
      float u = std::clamp(e, 0.0f, 1.0f) * float(std::max(s.numJumps, 1));
      u -= std::floor(u);  // progress through the current hop
      v.y += 4.0f * u * (1.0f - u) * s.jumpPower;
      if (s.local) tr->SetLocalPosition(v);
      else tr->SetPosition(v);
      return true;
    }
    case Kind::Rotation: {
      if (!tr) return false;
      Quat q;
      switch (s.rotateMode) {
        case RotateMode::Fast: {
          const TurnParts& t = TurnOf(s);
          q = s.qFrom * QPow(t.delta, int(std::min<int64_t>(k, INT32_MAX))) * PartialTurn(t, e);
          break;
        }
        case RotateMode::FastBeyond360: q = EulerToQuat(Vec3(lerp4())); break;
        case RotateMode::LocalAxisAdd: {
          Vec3 off(s.to);
          // The angles are scaled before conversion, so an offset of 720 degrees really spins
          // twice. Multiplying on the right turns about the object's own axes; the world case
          // multiplies on the left.
          q = s.qFrom * QPow(EulerToQuat(off), int(std::min<int64_t>(k, INT32_MAX))) * EulerToQuat(off * e);
          break;
        }
        case RotateMode::WorldAxisAdd: {
          Vec3 off(s.to);
          q = EulerToQuat(off * e) * QPow(EulerToQuat(off), int(std::min<int64_t>(k, INT32_MAX))) * s.qFrom;
          break;
        }
      }
      // Products of quaternions drift from unit length through rounding.
      q = glm::normalize(q);
      if (s.local) tr->SetLocalRotation(q);
      else tr->SetRotation(q);
      return true;
    }
    case Kind::Quaternion: {
      if (!tr) return false;
      const TurnParts& t = TurnOf(s);
      Quat q = glm::normalize(s.qFrom * QPow(t.delta, int(std::min<int64_t>(k, INT32_MAX))) * PartialTurn(t, e));
      // Lands on the exact end rather than on a rounded product. Later incremental loops end
      // beyond qTo, so they are left out.
      if (e >= 1.0f && k == 0) q = s.qTo;
      if (s.local) tr->SetLocalRotation(q);
      else tr->SetRotation(q);
      return true;
    }
    case Kind::Punch: {
      if (!tr) return false;
      float p = PunchCurve(e, s.vibrato, s.elasticity);
      Vec3 punch(s.endValue);
      switch (s.punchKind) {
        case PunchKind::Position: tr->SetLocalPosition(Vec3(s.from) + punch * p); break;
        case PunchKind::Rotation:
          // At rest the start rotation is written back untouched, so no rounding remains after the
          // punch.
          tr->SetLocalRotation(p == 0 ? s.qFrom : glm::normalize(s.qFrom * EulerToQuat(punch * p)));
          break;
        case PunchKind::Scale: tr->SetLocalScale(Vec3(s.from) + punch * p); break;
      }
      return true;
    }
  }
  return true;
}

// Moves the sequence's playhead from its last local time to `local` and brings along the children
// and callbacks in between. It returns false only if the sequence itself dies; a child that dies
// is just skipped.
bool TweenManager::RenderSequence(uint32_t index, double local, bool fire) {
  Slot& s = slots_[index];
  const uint32_t gen = s.generation;
  const double prev = s.seqLocal;
  const bool fresh = s.seqFresh;
  s.seqLocal = local;
  s.seqFresh = false;
  const bool forward = local >= prev;
  const double lo = std::min(prev, local), hi = std::max(prev, local);
  const size_t n = s.items.size();
  for (size_t j = 0; j < n; ++j) {
    // Time order going forwards and the reverse going back, so that among children sharing a
    // property the one that belongs to the new time writes last.
    const SeqItem item = s.items[forward ? j : n - 1 - j];
    if (item.callback >= 0) {
      // The start of a step is excluded and its end included, so a callback at 1.0 fires on the
      // step 0.9 to 1.0 and not again on 1.0 to 1.1. seqFresh lets one at time 0 fire on the first
      // pass.
      bool hit = forward ? ((prev < item.start || (fresh && prev == item.start)) && item.start <= local)
                         : (local <= item.start && item.start < prev);
      if (hit && fire && !Fire(index, gen, s.callbacks[size_t(item.callback)])) return false;
      continue;
    }
    // The test uses the whole step, not just its end, so a child that is jumped over entirely
    // still gets its end value.
    if (item.start > hi || item.start + item.length < lo) continue;
    Slot* c = Resolve(item.child);
    if (!c) continue;
    const uint32_t ci = item.child.index();
    if (!TargetAlive(*c)) {
      KillSlot(ci, false);
      continue;
    }
    // Time within the child, less its delay: a child placed at 2 with a 0.5 s delay is at 0.5 when
    // the sequence is at 3.
    double cp = std::clamp(local - item.start, 0.0, item.length) - double(c->delay);
    if (cp < 0 || (!forward && cp <= 0)) {
      if (c->started && (c->pos > 0 || c->completed)) Goto(ci, 0, false, true);
      if (!(s.alive && s.generation == gen)) return false;
      continue;
    }
    if (!c->started) {
      // A child that never started has changed nothing, so going backwards has nothing to undo.
      if (!forward) continue;
      if (!StartValues(*c)) {
        KillSlot(ci, false);
        continue;
      }
    }
    Goto(ci, cp, fire);
    if (!(s.alive && s.generation == gen)) return false;
  }
  return true;
}

void TweenManager::Rewind(uint32_t index) {
  Slot& s = slots_[index];
  // Last to first, so the earliest child has the final word. If one child moves 0 to 1 and the
  // next 1 to 3, undoing them in this order gives 1, then 0.
  for (size_t j = s.items.size(); j-- > 0;) {
    const SeqItem item = s.items[j];
    Slot* c = Resolve(item.child);
    if (!c || !c->started) continue;
    Goto(item.child.index(), 0, false, true);
    // Resolved again because the render inside Goto can kill the child when its transform is gone.
    if (Slot* again = Resolve(item.child)) {
      again->completed = false;
      again->completedLoops = 0;
    }
  }
  s.seqLocal = 0;
  s.seqFresh = true;
}

void TweenManager::Unstart(uint32_t index) {
  Slot& s = slots_[index];
  for (const SeqItem& item : s.items) {
    Slot* c = Resolve(item.child);
    if (!c) continue;
    // No value is written; clearing the flag makes the child read its start value again when the
    // next loop reaches it.
    c->started = false;
    c->completed = false;
    c->pos = 0;
    c->completedLoops = 0;
    if (c->kind == Kind::Sequence) Unstart(item.child.index());
  }
  s.seqLocal = 0;
  s.seqFresh = true;
}

void TweenManager::Finish(uint32_t index, bool fire) {
  Slot& s = slots_[index];
  const uint32_t gen = s.generation;
  // Set before OnComplete runs, so a Complete call from inside that callback does nothing.
  s.completed = true;
  if (s.loops >= 0) s.completedLoops = s.loops;
  if (fire && !Fire(index, gen, s.onComplete)) return;
  if (s.parent != 0) return;  // a sequence keeps its children until it goes
  if (s.autoKill) KillSlot(index, true);
  else s.playing = false;
}

// ---- control ----

void TweenManager::Complete(Tween t) {
  Busy busy(*this);
  Slot* s = Resolve(t);
  // A child's time belongs to its sequence, so it cannot be completed on its own.
  if (!s || s->parent != 0 || s->completed) return;
  const uint32_t index = t.index();
  if (!TargetAlive(*s)) {
    KillSlot(index, false);
    return;
  }
  s->delayLeft = 0;
  // The end value may depend on the start value, so a tween still waiting out its delay has to
  // read it now.
  if (!s->started && !StartValues(*s)) {
    KillSlot(index, false);
    return;
  }
  if (s->loops >= 0) {
    // Going through Goto means the remaining loops are crossed in order, with their OnStepComplete
    // calls.
    Goto(index, FullDuration(*s), true);
    return;
  }
  // Infinite loops end where their current loop ends.
  const double dur = OneLoop(*s);
  // With 2 s loops and 5 s played, the current loop is number 2, and it is shown at its end.
  const int64_t loop = dur > 0 ? int64_t(std::floor(s->pos / dur)) : 0;
  if (!RenderLoop(index, loop, 1.0, true)) return;
  Finish(index, true);
}

void TweenManager::Kill(Tween t, bool complete) {
  Busy busy(*this);
  if (!Resolve(t)) return;
  if (complete) Complete(t);
  // Complete has usually killed the tween by now; one with auto-kill off is still alive and is
  // killed here.
  if (Resolve(t)) KillSlot(t.index(), true);
}

void TweenManager::Restart(Tween t) {
  Busy busy(*this);
  Slot* s = Resolve(t);
  if (!s || s->parent != 0) return;
  const uint32_t index = t.index();
  if (!TargetAlive(*s)) {
    KillSlot(index, false);
    return;
  }
  s->playing = true;
  s->delayLeft = s->delay;
  if (s->started) {
    // The start values are shown again without callbacks. A tween that has not started has nothing
    // to show and will read its values after the delay.
    Goto(index, 0, false, true);
    s = Resolve(t);
    if (!s) return;
    // Lets a callback placed at time 0 fire again on the new run.
    if (s->kind == Kind::Sequence) s->seqFresh = true;
  }
  s->pos = 0;
  s->completed = false;
  s->completedLoops = 0;
}

int TweenManager::KillWhere(const std::function<bool(const Slot&)>& pred, bool complete) {
  Busy busy(*this);
  int count = 0;
  // The count is fixed up front, so tweens created by the callbacks are spared. Kills leave live_
  // alone, so the indices hold. A sequence counts as one and takes its children with it.
  const size_t n = live_.size();
  for (size_t i = 0; i < n; ++i) {
    Live l = live_[i];
    Slot& s = slots_[l.index];
    if (!s.alive || s.generation != l.generation || s.parent != 0) continue;
    if (!pred(s)) continue;
    Kill(Tween(l.index, l.generation), complete);
    ++count;
  }
  return count;
}

void TweenManager::KillAll() {
  Busy busy(*this);
  for (const Live& l : live_) {
    Slot& s = slots_[l.index];
    if (s.alive && s.generation == l.generation && s.parent == 0) KillSlot(l.index, false);
  }
  live_.clear();
}

int TweenManager::ActiveCount() {
  int count = 0;
  for (const Live& l : live_) {
    const Slot& s = slots_[l.index];
    // A tween whose target is destroyed is left out even before an update has removed it.
    if (s.alive && s.generation == l.generation && s.parent == 0 && TargetAlive(s)) ++count;
  }
  return count;
}

}  // namespace tv
