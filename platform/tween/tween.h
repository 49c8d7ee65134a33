#pragma once
// Tweens: values animated over time (positions, rotations, scales, any float / vector / colour
// reached through a getter and a setter), sequences of them, easing, loops and callbacks.
//
// Life of a tween. A DO… function creates a tween that plays at once; its "from" value is read when
// it starts, i.e. at its first update after its delay (so tweens created in the same frame on the
// same property chain naturally inside a sequence). The tween manager advances every playing tween
// in the tweens phase of the frame (after Update and routines, before physics), by the scaled frame
// time, or by the unscaled one after SetUpdate(true): at time scale 0 only unscaled tweens move.
//
// Completion. When the last loop ends the value is exactly the end value (the start value for a
// Yoyo tween with an even loop count, and for punches), then OnStepComplete and OnComplete run,
// OnKill runs and the tween is killed (SetAutoKill(false) keeps it, paused at its end, so it can be
// restarted). A tween with infinite loops (-1) never completes. Kill(false) leaves the value where it
// is and runs OnKill only; Kill(true) (or Complete()) snaps to the end first and runs OnComplete.
//
// Targets. Transform tweens take the transform as target; any tween can be given one with
// SetTarget. A tween whose target has been destroyed is killed silently at its next update, before
// it touches anything: no callback runs on a dead object. DOKill(target) kills every tween of it.
// A scene unload silently kills every tween whose target is gone and every tween with no target
// (its getters and setters may point into the old scene); give a tween a target that survives the
// load (SetTarget on a DontDestroyOnLoad object) to keep it.
//
// Handles. Tween and Sequence are small value handles (an index and a generation into the manager's
// pool). A handle to a killed tween is inert: setters do nothing and IsActive() is false, even after
// its slot is reused. A default-constructed handle is inert too. Handles stay valid across frames but
// not across engines. Tweens live in a pool, so steady-state updates do not allocate (the callbacks
// you pass are std::function and may allocate when you create the tween).
//
// Loops. SetLoops(n, Restart) replays from the start n times (jumping back), Yoyo plays forwards
// then backwards (each direction counts as one loop), Incremental adds the end-minus-start delta to
// both ends after every loop (a move by +2 with 3 incremental loops ends 6 away). -1 loops forever.
//
// Sequences. A sequence owns its children: a tween added to one is driven by the sequence, not on
// its own (its own delay becomes part of its place in the sequence; infinite loops inside a sequence
// count as one loop). Append places a child after everything so far, Join at the start of the last
// appended child, Insert at a given time; intervals and callbacks take time or fire at their place.
// Children are added before the sequence first updates (while its creation frame lasts); additions
// after that are ignored with a warning. Loops, ease and relative on a sequence apply to the whole:
// the ease warps the sequence's own timeline (a sequence's default ease is Linear), and
// SetRelative makes every child relative. Killing a sequence kills its children.
//
// Rotations. RotateMode::Fast turns the shortest way to the end orientation; FastBeyond360 takes the
// end Euler angles literally and interpolates the angles from the current ones, so (0, 720, 0) from
// zero spins twice; WorldAxisAdd and LocalAxisAdd add the given Euler offset to the current
// rotation about the world or the object's local axes (the end is then an offset, as if relative).

#include <cstdint>
#include <functional>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/tween/ease.h"

namespace tv {

class Transform;

enum class LoopType { Restart, Yoyo, Incremental };
enum class RotateMode { Fast, FastBeyond360, WorldAxisAdd, LocalAxisAdd };

class Tween {
 public:
  Tween() = default;

  Tween& SetEase(EaseType ease);
  Tween& SetEase(EaseType ease, const EaseParams& params);
  // loops: number of plays (1 = once); -1 plays forever. 0 counts as 1.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The end value is added to the start value read when the tween starts.
  Tween& SetRelative(bool relative = true);
  // Seconds before the tween starts (in its own time: scaled or unscaled). Played once, not per loop.
  Tween& SetDelay(float seconds);
  // true: the tween advances by unscaled (real) frame time, so time scale 0 does not stop it.
  Tween& SetUpdate(bool unscaledTime);
  // false: on completion the tween stays alive, paused at its end, until killed.
  Tween& SetAutoKill(bool autoKill);
  Tween& SetTarget(Object* target);
  // A free id for the caller's own grouping (DOKill by id).
  Tween& SetId(int id);
  Tween& OnComplete(std::function<void()> fn);
  // After every loop (and at the end of the last one, before OnComplete).
  Tween& OnStepComplete(std::function<void()> fn);
  // After every update that moved the tween.
  Tween& OnUpdate(std::function<void()> fn);
  // When the tween is killed, however that happens (not when its target was destroyed).
  Tween& OnKill(std::function<void()> fn);

  // complete = true: go to the end and run OnComplete first.
  void Kill(bool complete = false);
  // Go to the end now (the last loop's end; infinite loops end their current loop), run OnComplete.
  void Complete();
  void Pause();
  void Play();
  // Back to the start (values and delay) and playing; the start values read first are kept.
  void Restart();

  bool IsActive() const;
  bool IsPlaying() const;
  // Seconds played since the start, over all loops, not counting the delay.
  float Elapsed() const;
  // One loop's duration in seconds (for a sequence: its children's span).
  float Duration() const;
  // Every loop together (infinite for infinite loops).
  float FullDuration() const;
  // Loops finished so far.
  int CompletedLoops() const;
  Object* target() const;

  bool operator==(const Tween&) const = default;
  explicit operator bool() const { return IsActive(); }

  // ---- used by the manager ----
  uint32_t index() const { return index_; }
  uint32_t generation() const { return generation_; }
  Tween(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}

 private:
  uint32_t index_ = 0;  // 0 is never a slot
  uint32_t generation_ = 0;
};

class Sequence : public Tween {
 public:
  Sequence() = default;
  explicit Sequence(Tween t) : Tween(t) {}

  // After everything added so far.
  Sequence& Append(Tween t);
  // Starting together with the last Append (or Prepend / Insert at 0 with nothing appended yet).
  Sequence& Join(Tween t);
  // At `atSeconds` from the sequence's start.
  Sequence& Insert(float atSeconds, Tween t);
  // Before everything added so far (shifting them later).
  Sequence& Prepend(Tween t);
  Sequence& AppendInterval(float seconds);
  Sequence& PrependInterval(float seconds);
  // Fires when the sequence passes the current end (AppendCallback) or `atSeconds`.
  Sequence& AppendCallback(std::function<void()> fn);
  Sequence& InsertCallback(float atSeconds, std::function<void()> fn);

  // The Tween setters, returning the sequence.
  Sequence& SetEase(EaseType ease) { return Self(Tween::SetEase(ease)); }
  Sequence& SetEase(EaseType ease, const EaseParams& p) { return Self(Tween::SetEase(ease, p)); }
  Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) { return Self(Tween::SetLoops(loops, type)); }
  Sequence& SetRelative(bool relative = true) { return Self(Tween::SetRelative(relative)); }
  Sequence& SetDelay(float seconds) { return Self(Tween::SetDelay(seconds)); }
  Sequence& SetUpdate(bool unscaledTime) { return Self(Tween::SetUpdate(unscaledTime)); }
  Sequence& SetAutoKill(bool autoKill) { return Self(Tween::SetAutoKill(autoKill)); }
  Sequence& SetTarget(Object* target) { return Self(Tween::SetTarget(target)); }
  Sequence& SetId(int id) { return Self(Tween::SetId(id)); }
  Sequence& OnComplete(std::function<void()> fn) { return Self(Tween::OnComplete(std::move(fn))); }
  Sequence& OnStepComplete(std::function<void()> fn) { return Self(Tween::OnStepComplete(std::move(fn))); }
  Sequence& OnUpdate(std::function<void()> fn) { return Self(Tween::OnUpdate(std::move(fn))); }
  Sequence& OnKill(std::function<void()> fn) { return Self(Tween::OnKill(std::move(fn))); }

 private:
  Sequence& Self(Tween&) { return *this; }
  Sequence& InsertCallbackOp(int type, float atSeconds, std::function<void()> fn);
};

// ---- transform tweens (target: the transform) ----
Tween DOMove(Transform* t, Vec3 end, float duration);
Tween DOMoveX(Transform* t, float end, float duration);
Tween DOMoveY(Transform* t, float end, float duration);
Tween DOMoveZ(Transform* t, float end, float duration);
Tween DOLocalMove(Transform* t, Vec3 end, float duration);
Tween DOLocalMoveX(Transform* t, float end, float duration);
Tween DOLocalMoveY(Transform* t, float end, float duration);
Tween DOLocalMoveZ(Transform* t, float end, float duration);
// Euler angles in degrees (see RotateMode).
Tween DORotate(Transform* t, Vec3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween DOLocalRotate(Transform* t, Vec3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween DORotateQuaternion(Transform* t, Quat end, float duration);
Tween DOLocalRotateQuaternion(Transform* t, Quat end, float duration);
Tween DOScale(Transform* t, Vec3 end, float duration);
Tween DOScale(Transform* t, float end, float duration);
Tween DOScaleX(Transform* t, float end, float duration);
Tween DOScaleY(Transform* t, float end, float duration);
Tween DOScaleZ(Transform* t, float end, float duration);

// Punches shake the value away from its start along `punch` and back: `vibrato` oscillations over
// the duration with shrinking amplitude; elasticity 0..1 is how far each swing goes past the start
// to the other side (0: never, 1: as far as the punch). They end exactly at the start. Their motion
// is already shaped, so they start with Linear easing; an ease set on one warps its time.
// DOPunchPosition moves the local position; DOPunchRotation adds Euler degrees to the local rotation.
Tween DOPunchPosition(Transform* t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween DOPunchRotation(Transform* t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween DOPunchScale(Transform* t, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);

// Moves to `end` while arcing up `numJumps` times to `jumpPower` above the straight path (world
// up); lands exactly on `end`. DOJump moves the world position, DOLocalJump the local one.
Tween DOJump(Transform* t, Vec3 end, float jumpPower, int numJumps, float duration);
Tween DOLocalJump(Transform* t, Vec3 end, float jumpPower, int numJumps, float duration);

// ---- generic tweens ----
Tween DOTo(std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tween DOTo(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration);
Tween DOTo(std::function<Color()> get, std::function<void(Color)> set, Color end, float duration);
// A float from `from` to `to` handed to onValue every update; nothing is read.
Tween DOVirtualFloat(float from, float to, float duration, std::function<void(float)> onValue);
// Runs fn once after `delay` seconds (scaled time unless ignoreTimeScale).
Tween DODelayedCall(float delay, std::function<void()> fn, bool ignoreTimeScale = false);

// ---- sequences ----
Sequence DOSequence();

// ---- managing ----
// Kills every tween whose target is `target` (complete: snap to the end first); returns how many.
int DOKill(Object* target, bool complete = false);
int DOKillById(int id, bool complete = false);
// Kills every tween, running no callbacks.
void KillAllTweens();
// Active tweens, not counting those held inside sequences.
int TweenCount();

}  // namespace tv
