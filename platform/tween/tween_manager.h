#pragma once
// The tween manager: the engine module that owns the pool of tweens and advances them in the tweens
// phase. Game code uses tween.h; this header is for the tween library itself and its tests.
//
// Pool. Tweens live in slots of a deque (stable addresses, so a callback that creates tweens never
// moves the one running it). A killed slot gets a new generation at once, so every handle to it is
// inert, but its memory (callbacks included) is only released once no manager call is running: a
// callback may kill its own tween while it runs. Released slots keep their vectors' capacity, so a
// game that keeps creating and killing tweens of the same shapes stops allocating for the pool.
//
// Timeline of one tween. `pos` is the time played since its start, excluding the delay, in
// 0..fullDuration (loops × duration). Render(pos) derives the loop, the direction (Yoyo plays odd
// loops backwards), the eased progress and writes the value. A sequence renders its children at
// their own local positions, walking them in time order going forwards and in reverse going
// backwards, so that consecutive children on the same property leave the right one in place.

#include <cstdint>
#include <deque>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/tween/tween.h"

namespace tv {

class TweenManager final : public EngineModule {
 public:
  // The running engine's manager; throws std::logic_error when no engine runs.
  static TweenManager& Get();
  static TweenManager* Find();

  TweenManager();
  ~TweenManager() override;

  void OnTweens(float deltaTime, float unscaledDeltaTime) override;
  void OnSceneUnloaded() override;

  enum class Kind : uint8_t {
    Float,       // getter/setter float
    Vector,      // getter/setter Vec3
    Color,       // getter/setter Vec4
    Virtual,     // from/to given, value handed to a callback
    Delay,       // nothing but time (delayed calls, intervals)
    Position,    // transform position / local position, whole or one axis
    Scale,       // transform local scale, whole or one axis
    Rotation,    // transform rotation / local rotation by a RotateMode
    Quaternion,  // transform rotation / local rotation to a quaternion
    Punch,       // punch position / rotation / scale
    Jump,        // jump (world or local)
    Sequence,
  };
  enum class PunchKind : uint8_t { Position, Rotation, Scale };

  struct SeqOp {
    enum Type : uint8_t { Append, Join, Insert, Prepend, AppendInterval, PrependInterval, AppendCallback, InsertCallback };
    Type type;
    float at = 0;        // Insert / InsertCallback time, interval length
    Tween child;         // Append, Join, Insert, Prepend
    int callback = -1;   // index into callbacks
  };
  struct SeqItem {
    double start = 0;
    double length = 0;
    Tween child;        // inert for a callback
    int callback = -1;  // index into callbacks, or -1
    int order = 0;      // insertion order, for stable ties
  };

  // A slot's fields that own no memory: a released slot gets them back fresh by one assignment.
  struct SlotFields {
    uint32_t generation = 1;
    bool alive = false;
    bool releasing = false;
    Kind kind = Kind::Delay;

    // settings
    float duration = 0;
    float delay = 0;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    EaseType ease = kDefaultEase;
    EaseParams easeParams;
    bool relative = false;
    bool unscaled = false;
    bool autoKill = true;
    Handle target;
    bool hasTarget = false;
    int id = 0;
    bool hasId = false;

    // state
    bool playing = true;
    bool started = false;   // start values read
    bool completed = false;
    double delayLeft = 0;
    double pos = 0;
    int completedLoops = 0;
    uint32_t parent = 0;  // owning sequence slot, 0 when free-standing
    uint32_t parentGeneration = 0;

    // values
    Ref<Transform> transform;
    bool local = true;   // local or world space for Position / Rotation / Quaternion / Jump
    int axis = -1;       // -1 every axis, else 0..2
    RotateMode rotateMode = RotateMode::Fast;
    PunchKind punchKind = PunchKind::Position;
    Vec4 endValue{0};    // as given
    Vec4 from{0}, to{0}; // read at start (to includes relative)
    Quat qFrom{1, 0, 0, 0}, qTo{1, 0, 0, 0}, qEnd{1, 0, 0, 0};
    // The short turn from qFrom to qTo (delta, angle, unit axis; none: no turn), kept while the two
    // ends stay what it was worked out from.
    struct Turn {
      Quat delta{1, 0, 0, 0};
      float angle = 0;
      Vec3 axis{0};
      bool none = true;
    };
    Turn turn;
    Quat turnFrom{1, 0, 0, 0}, turnTo{1, 0, 0, 0};
    bool turnKept = false;
    int vibrato = 10;
    float elasticity = 1;
    float jumpPower = 0;
    int numJumps = 1;

    // sequence
    bool laidOut = false;
    double seqDuration = 0;
    double seqLocal = 0;  // last rendered position on the sequence's own (eased) timeline
    bool seqFresh = true; // at its start: callbacks placed at 0 fire on the next forward render
  };

  static_assert(std::is_trivially_copyable_v<SlotFields>, "members that own memory belong in Slot");
  struct Slot : SlotFields {
    std::function<void()> onComplete, onStepComplete, onUpdate, onKill;
    std::function<float()> getF;
    std::function<void(float)> setF;
    std::function<Vec3()> getV;
    std::function<void(Vec3)> setV;
    std::function<Vec4()> getC;
    std::function<void(Vec4)> setC;
    // sequence
    std::vector<SeqOp> ops;
    std::vector<SeqItem> items;
    std::vector<std::function<void()>> callbacks;
  };

  // ---- used by tween.cpp ----
  Tween Create(Kind kind, float duration);
  // The live slot of a handle, or nullptr (killed, wrong generation, target destroyed counts as
  // live here: the kill happens at the next update).
  Slot* Resolve(Tween t);
  Slot& At(uint32_t index) { return slots_[index]; }
  void Kill(Tween t, bool complete);
  void Complete(Tween t);
  void Restart(Tween t);
  bool AddToSequence(Tween seq, SeqOp op);
  double FullDuration(const Slot& s);
  double OneLoop(Slot& s);
  int KillWhere(const std::function<bool(const Slot&)>& pred, bool complete);
  void KillAll();
  int ActiveCount();
  bool TargetAlive(const Slot& s) const;
  size_t poolSize() const { return slots_.size() - 1; }

 private:
  struct Live {
    uint32_t index, generation;
  };
  // Guards against releasing slots while any manager call that runs user code is on the stack.
  struct Busy {
    TweenManager& m;
    explicit Busy(TweenManager& mm) : m(mm) { ++m.busy_; }
    ~Busy() {
      if (--m.busy_ == 0) m.ReleasePending();
    }
  };

  void Advance(uint32_t index, double dt);
  // Moves a tween's timeline to newPos firing loop and completion callbacks; false if it died.
  // rewind: going back to the start (a zero-length tween then shows its start, not its end).
  bool Goto(uint32_t index, double newPos, bool fireCallbacks, bool rewind = false);
  // Renders loop `loop` at progress t in 0..1 of that loop (before Yoyo mirroring and easing).
  bool RenderLoop(uint32_t index, int64_t loop, double t, bool fireCallbacks);
  bool RenderValue(Slot& s, int64_t loopIndex, float eased);
  bool RenderSequence(uint32_t index, double local, bool fireCallbacks);
  void Rewind(uint32_t index);
  void Unstart(uint32_t index);
  bool StartValues(Slot& s);
  void Layout(Slot& s);
  void Finish(uint32_t index, bool fireCallbacks);
  void KillSlot(uint32_t index, bool runOnKill);
  void ReleasePending();
  // Calls fn (copied out first if the slot may die) and reports whether slot `index` of generation
  // `gen` is still alive afterwards.
  bool Fire(uint32_t index, uint32_t gen, std::function<void()>& fn);

  std::deque<Slot> slots_;  // slot 0 unused
  std::vector<uint32_t> free_;
  std::vector<uint32_t> pendingRelease_;
  std::vector<Live> live_;  // free-standing tweens in creation order
  int busy_ = 0;
};

}  // namespace tv
