/*
 * Backs the chainable Tween and Sequence handles and the functions that create them. A creation
 * function asks TweenManager for a slot and fills in its fields; every later call on the handle
 * resolves it to that slot again, so a handle that no longer resolves ignores setters and reads as
 * zero, false or null. Simple settings are written straight into the slot, while killing,
 * completing, restarting, measuring and sequence building are passed to the manager. Creation uses
 * Get, but lookups and the bulk kills use Find and accept that there may be no manager.
 */
#include "platform/tween/tween.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/tween/tween_manager.h"

namespace tv {
namespace {

using Kind = TweenManager::Kind;
using Slot = TweenManager::Slot;
using SeqOp = TweenManager::SeqOp;

// The live slot behind a handle, or nullptr (inert handle, or no engine running).
Slot* Lookup(const Tween& t) {
  // Index 0 marks a handle with no slot; IsPlaying relies on the same rule when it reads a parent
  // of 0 as none.
  if (t.index() == 0) return nullptr;
  TweenManager* m = TweenManager::Find();
  return m ? m->Resolve(t) : nullptr;
}

// NaN, infinity and negatives all become 0, so a bad delay or insert time counts as no wait
// instead of spreading into later sums.
float SafeSeconds(float s) { return std::isfinite(s) && s > 0 ? s : 0.0f; }

// Common base of the transform tweens. Callers pass axis -1 with a full end vector, or axis 0 to 2
// with the single end value in x: DOMoveY to 5 stores (5, 0, 0, 0) with axis 1. Extra fields such
// as the rotate mode or jump count are set afterwards through the returned handle's index.
Tween MakeTransformTween(Kind kind, Transform* t, float duration, Vec4 end, bool local, int axis) {
  TweenManager& m = TweenManager::Get();
  Tween tw = m.Create(kind, duration);
  Slot& s = m.At(tw.index());
  s.transform = t;
  // With no transform there is nothing to animate: the tween dies at its first update, silently.
  if (t) {
    // The handle is kept beside the raw pointer because DOKill compares it and target() resolves
    // it.
    s.target = t->handle();
    s.hasTarget = true;
  }
  s.endValue = end;
  s.local = local;
  s.axis = axis;
  return tw;
}

Tween Move(Transform* t, Vec3 end, float d, bool local) {
  return MakeTransformTween(Kind::Position, t, d, Vec4(end, 0), local, -1);
}
Tween MoveAxis(Transform* t, float end, float d, bool local, int axis) {
  return MakeTransformTween(Kind::Position, t, d, Vec4(end, 0, 0, 0), local, axis);
}
Tween ScaleAxis(Transform* t, float end, float d, int axis) {
  return MakeTransformTween(Kind::Scale, t, d, Vec4(end, 0, 0, 0), true, axis);
}
Tween Rotate(Transform* t, Vec3 end, float d, RotateMode mode, bool local) {
  Tween tw = MakeTransformTween(Kind::Rotation, t, d, Vec4(end, 0), local, -1);
  TweenManager::Get().At(tw.index()).rotateMode = mode;
  return tw;
}
Tween RotateQuat(Transform* t, Quat end, float d, bool local) {
  Tween tw = MakeTransformTween(Kind::Quaternion, t, d, Vec4(0), local, -1);
  TweenManager::Get().At(tw.index()).qEnd = glm::normalize(end);
  return tw;
}
Tween Punch(Transform* t, TweenManager::PunchKind kind, Vec3 punch, float d, int vibrato, float elasticity) {
  Tween tw = MakeTransformTween(Kind::Punch, t, d, Vec4(punch, 0), true, -1);
  Slot& s = TweenManager::Get().At(tw.index());
  s.punchKind = kind;
  s.vibrato = std::max(vibrato, 1);
  // std::clamp would pass NaN through, hence the finite test: 1.5 becomes 1, -0.2 becomes 0, and
  // NaN or infinity of either sign becomes 1.
  s.elasticity = std::isfinite(elasticity) ? std::clamp(elasticity, 0.0f, 1.0f) : 1.0f;
  s.ease = EaseType::Linear;  // a punch shapes its own motion; an ease set later warps its time
  return tw;
}
Tween Jump(Transform* t, Vec3 end, float power, int jumps, float d, bool local) {
  Tween tw = MakeTransformTween(Kind::Jump, t, d, Vec4(end, 0), local, -1);
  Slot& s = TweenManager::Get().At(tw.index());
  s.jumpPower = std::isfinite(power) ? power : 0.0f;
  s.numJumps = std::max(jumps, 1);
  return tw;
}

}  // namespace

// ---- Tween ----

Tween& Tween::SetEase(EaseType ease) {
  if (Slot* s = Lookup(*this)) s->ease = ease;
  return *this;
}
Tween& Tween::SetEase(EaseType ease, const EaseParams& params) {
  if (Slot* s = Lookup(*this)) {
    s->ease = ease;
    s->easeParams = params;
  }
  return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
  if (Slot* s = Lookup(*this)) {
    // Negative counts collapse to -1 and 0 counts as one run: -5 gives -1, 0 gives 1, 3 stays 3.
    s->loops = loops < 0 ? -1 : loops == 0 ? 1 : loops;
    s->loopType = type;
  }
  return *this;
}
Tween& Tween::SetRelative(bool relative) {
  // Ignored without a message once the tween has started, as is SetDelay; the other setters here
  // still write to a running tween.
  if (Slot* s = Lookup(*this); s && !s->started) s->relative = relative;
  return *this;
}
Tween& Tween::SetDelay(float seconds) {
  if (Slot* s = Lookup(*this); s && !s->started) {
    s->delay = SafeSeconds(seconds);
    // Both fields change together so that a second SetDelay before the start replaces the first
    // wait: 2 and then 0.5 leaves 0.5.
    s->delayLeft = s->delay;
  }
  return *this;
}
Tween& Tween::SetUpdate(bool unscaledTime) {
  if (Slot* s = Lookup(*this)) s->unscaled = unscaledTime;
  return *this;
}
Tween& Tween::SetAutoKill(bool autoKill) {
  if (Slot* s = Lookup(*this)) s->autoKill = autoKill;
  return *this;
}
// Changes which object the tween belongs to, not what it animates: the slot's transform stays as
// it was. DOKill then finds the tween under the new object only, and null takes it out of DOKill's
// reach altogether.
Tween& Tween::SetTarget(Object* target) {
  if (Slot* s = Lookup(*this)) {
    s->target = target ? target->handle() : Handle{};
    s->hasTarget = target != nullptr;
  }
  return *this;
}
Tween& Tween::SetId(int id) {
  if (Slot* s = Lookup(*this)) {
    s->id = id;
    // A separate flag lets any integer, 0 included, serve as an id.
    s->hasId = true;
  }
  return *this;
}
// One function per slot: a second call replaces the first. DODelayedCall keeps its function in
// this same field, so OnComplete on the tween it returns drops the delayed function.
Tween& Tween::OnComplete(std::function<void()> fn) {
  if (Slot* s = Lookup(*this)) s->onComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnStepComplete(std::function<void()> fn) {
  if (Slot* s = Lookup(*this)) s->onStepComplete = std::move(fn);
  return *this;
}
Tween& Tween::OnUpdate(std::function<void()> fn) {
  if (Slot* s = Lookup(*this)) s->onUpdate = std::move(fn);
  return *this;
}
Tween& Tween::OnKill(std::function<void()> fn) {
  if (Slot* s = Lookup(*this)) s->onKill = std::move(fn);
  return *this;
}

void Tween::Kill(bool complete) {
  // A successful Lookup has already found a manager, so Get is reached only when one exists.
  if (Lookup(*this)) TweenManager::Get().Kill(*this, complete);
}
void Tween::Complete() {
  if (Lookup(*this)) TweenManager::Get().Complete(*this);
}
void Tween::Pause() {
  if (Slot* s = Lookup(*this)) s->playing = false;
}
void Tween::Play() {
  if (Slot* s = Lookup(*this)) s->playing = true;
}
void Tween::Restart() {
  if (Lookup(*this)) TweenManager::Get().Restart(*this);
}

bool Tween::IsActive() const {
  Slot* s = Lookup(*this);
  return s && TweenManager::Get().TargetAlive(*s);
}
bool Tween::IsPlaying() const {
  Slot* s = Lookup(*this);
  if (!s || s->completed || !TweenManager::Get().TargetAlive(*s)) return false;
  // Inside a sequence the child's own playing flag is not consulted; what counts is that the
  // parent is alive, playing and not completed.
  if (s->parent != 0) {
    Slot& p = TweenManager::Get().At(s->parent);
    return p.alive && p.playing && !p.completed;
  }
  return s->playing;
}
float Tween::Elapsed() const {
  Slot* s = Lookup(*this);
  return s ? float(s->pos) : 0.0f;
}
float Tween::Duration() const {
  Slot* s = Lookup(*this);
  return s ? float(TweenManager::Get().OneLoop(*s)) : 0.0f;
}
float Tween::FullDuration() const {
  Slot* s = Lookup(*this);
  return s ? float(TweenManager::Get().FullDuration(*s)) : 0.0f;
}
int Tween::CompletedLoops() const {
  Slot* s = Lookup(*this);
  return s ? s->completedLoops : 0;
}
Object* Tween::target() const {
  Slot* s = Lookup(*this);
  return s && s->hasTarget ? Object::Resolve(s->target) : nullptr;
}

// ---- Sequence ----

namespace {
// The op's fields are type, time, child tween and index into the slot's callbacks, -1 meaning no
// callback. Only the sequence handle is checked here; the op itself is left to AddToSequence.
Sequence& AddOp(Sequence& seq, SeqOp op) {
  if (Lookup(seq)) TweenManager::Get().AddToSequence(seq, std::move(op));
  return seq;
}
}  // namespace

Sequence& Sequence::Append(Tween t) { return AddOp(*this, {SeqOp::Append, 0, t, -1}); }
Sequence& Sequence::Join(Tween t) { return AddOp(*this, {SeqOp::Join, 0, t, -1}); }
Sequence& Sequence::Insert(float at, Tween t) { return AddOp(*this, {SeqOp::Insert, SafeSeconds(at), t, -1}); }
Sequence& Sequence::Prepend(Tween t) { return AddOp(*this, {SeqOp::Prepend, 0, t, -1}); }
Sequence& Sequence::AppendInterval(float s) { return AddOp(*this, {SeqOp::AppendInterval, SafeSeconds(s), {}, -1}); }
Sequence& Sequence::PrependInterval(float s) { return AddOp(*this, {SeqOp::PrependInterval, SafeSeconds(s), {}, -1}); }

Sequence& Sequence::AppendCallback(std::function<void()> fn) { return InsertCallbackOp(SeqOp::AppendCallback, 0, std::move(fn)); }
Sequence& Sequence::InsertCallback(float at, std::function<void()> fn) {
  return InsertCallbackOp(SeqOp::InsertCallback, SafeSeconds(at), std::move(fn));
}

// Functions live in the slot's callbacks and the op carries only an index, so the function must be
// pushed first: the third one added gets index 2. A handle that is not a sequence, or has already
// started, is turned away before the push, so no unused function is left in the slot.
Sequence& Sequence::InsertCallbackOp(int type, float at, std::function<void()> fn) {
  Slot* s = Lookup(*this);
  if (!s || s->kind != Kind::Sequence || s->started) {
    if (s) TweenManager::Get().AddToSequence(*this, {SeqOp::Type(type), at, {}, -1});  // warns
    return *this;
  }
  s->callbacks.push_back(std::move(fn));
  TweenManager::Get().AddToSequence(*this, {SeqOp::Type(type), at, {}, int(s->callbacks.size()) - 1});
  return *this;
}

// ---- creation ----

Tween DOMove(Transform* t, Vec3 end, float d) { return Move(t, end, d, false); }
Tween DOMoveX(Transform* t, float end, float d) { return MoveAxis(t, end, d, false, 0); }
Tween DOMoveY(Transform* t, float end, float d) { return MoveAxis(t, end, d, false, 1); }
Tween DOMoveZ(Transform* t, float end, float d) { return MoveAxis(t, end, d, false, 2); }
Tween DOLocalMove(Transform* t, Vec3 end, float d) { return Move(t, end, d, true); }
Tween DOLocalMoveX(Transform* t, float end, float d) { return MoveAxis(t, end, d, true, 0); }
Tween DOLocalMoveY(Transform* t, float end, float d) { return MoveAxis(t, end, d, true, 1); }
Tween DOLocalMoveZ(Transform* t, float end, float d) { return MoveAxis(t, end, d, true, 2); }
Tween DORotate(Transform* t, Vec3 e, float d, RotateMode m) { return Rotate(t, e, d, m, false); }
Tween DOLocalRotate(Transform* t, Vec3 e, float d, RotateMode m) { return Rotate(t, e, d, m, true); }
Tween DORotateQuaternion(Transform* t, Quat end, float d) { return RotateQuat(t, end, d, false); }
Tween DOLocalRotateQuaternion(Transform* t, Quat end, float d) { return RotateQuat(t, end, d, true); }
Tween DOScale(Transform* t, Vec3 end, float d) {
  return MakeTransformTween(Kind::Scale, t, d, Vec4(end, 0), true, -1);
}
Tween DOScale(Transform* t, float end, float d) { return DOScale(t, Vec3(end), d); }
Tween DOScaleX(Transform* t, float end, float d) { return ScaleAxis(t, end, d, 0); }
Tween DOScaleY(Transform* t, float end, float d) { return ScaleAxis(t, end, d, 1); }
Tween DOScaleZ(Transform* t, float end, float d) { return ScaleAxis(t, end, d, 2); }

Tween DOPunchPosition(Transform* t, Vec3 punch, float d, int vibrato, float elasticity) {
  return Punch(t, TweenManager::PunchKind::Position, punch, d, vibrato, elasticity);
}
Tween DOPunchRotation(Transform* t, Vec3 punch, float d, int vibrato, float elasticity) {
  return Punch(t, TweenManager::PunchKind::Rotation, punch, d, vibrato, elasticity);
}
Tween DOPunchScale(Transform* t, Vec3 punch, float d, int vibrato, float elasticity) {
  return Punch(t, TweenManager::PunchKind::Scale, punch, d, vibrato, elasticity);
}

Tween DOJump(Transform* t, Vec3 end, float power, int jumps, float d) { return Jump(t, end, power, jumps, d, false); }
Tween DOLocalJump(Transform* t, Vec3 end, float power, int jumps, float d) {
  return Jump(t, end, power, jumps, d, true);
}

// No target is recorded, so DOKill on an object the functions use does not find this tween unless
// SetTarget names that object. The same holds for the other DOTo forms and DOVirtualFloat.
// Anything the functions capture by reference must stay alive as long as they can be called.
Tween DOTo(std::function<float()> get, std::function<void(float)> set, float end, float d) {
  TweenManager& m = TweenManager::Get();
  Tween tw = m.Create(Kind::Float, d);
  Slot& s = m.At(tw.index());
  s.getF = std::move(get);
  s.setF = std::move(set);
  s.endValue = Vec4(end, 0, 0, 0);
  return tw;
}
Tween DOTo(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float d) {
  TweenManager& m = TweenManager::Get();
  Tween tw = m.Create(Kind::Vector, d);
  Slot& s = m.At(tw.index());
  s.getV = std::move(get);
  s.setV = std::move(set);
  s.endValue = Vec4(end, 0);
  return tw;
}
Tween DOTo(std::function<Color()> get, std::function<void(Color)> set, Color end, float d) {
  TweenManager& m = TweenManager::Get();
  Tween tw = m.Create(Kind::Color, d);
  Slot& s = m.At(tw.index());
  s.getC = std::move(get);
  s.setC = std::move(set);
  s.endValue = end;
  return tw;
}
Tween DOVirtualFloat(float from, float to, float d, std::function<void(float)> onValue) {
  TweenManager& m = TweenManager::Get();
  Tween tw = m.Create(Kind::Virtual, d);
  Slot& s = m.At(tw.index());
  s.setF = std::move(onValue);
  // There is no getter to ask for a start value, so the caller's is stored up front.
  s.from = Vec4(from, 0, 0, 0);
  s.endValue = Vec4(to, 0, 0, 0);
  return tw;
}
Tween DODelayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale) {
  TweenManager& m = TweenManager::Get();
  // The wait is the tween's duration rather than its delay, and the function runs as the
  // completion callback.
  Tween tw = m.Create(Kind::Delay, SafeSeconds(delay));
  Slot& s = m.At(tw.index());
  s.onComplete = std::move(fn);
  s.unscaled = ignoreTimeScale;
  s.ease = EaseType::Linear;
  return tw;
}

Sequence DOSequence() { return Sequence(TweenManager::Get().Create(Kind::Sequence, 0)); }

// ---- managing ----

int DOKill(Object* target, bool complete) {
  if (!target) return 0;
  TweenManager* m = TweenManager::Find();
  if (!m) return 0;
  const Handle h = target->handle();
  // The flag is tested as well as the handle, so a tween whose target was cleared with
  // SetTarget(nullptr) cannot match.
  return m->KillWhere([h](const Slot& s) { return s.hasTarget && s.target == h; }, complete);
}

int DOKillById(int id, bool complete) {
  TweenManager* m = TweenManager::Find();
  if (!m) return 0;
  // The flag keeps out tweens that never called SetId, whatever their id field holds.
  return m->KillWhere([id](const Slot& s) { return s.hasId && s.id == id; }, complete);
}

void KillAllTweens() {
  if (TweenManager* m = TweenManager::Find()) m->KillAll();
}

int TweenCount() {
  TweenManager* m = TweenManager::Find();
  return m ? m->ActiveCount() : 0;
}

}  // namespace tv
