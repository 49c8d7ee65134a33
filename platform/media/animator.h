#pragma once
// Animation controllers, headless: named states with a length, parameters, and transition rules.
// The desktop poses figures from currentState() and normalizedTime().
//
// A controller is a shared description (copies of a template share it):
//   auto c = std::make_shared<AnimatorController>();
//   c->AddState("Idle").AddState("Run", 0.6f).AddState("Punchright", 0.8f, false, "Idle");
//   c->WhenInt("State", 0, "Idle").WhenInt("State", 1, "Run");
//   c->defaultState = "Idle";
//
// Rules are taken when a parameter changes: setting an int, bool or float to a new value tests the
// rules on that parameter in the order they were added and enters the first one whose condition
// holds, unless it names the current state. Setting a parameter to the value it already has
// changes nothing, so a state entered with Play() stays until a parameter really changes (the
// game plays "Dance" or "Punchright" on runners whose "State" is already 0). A trigger stays set
// until a rule consumes it (tested at once and every frame) or ResetTrigger clears it.
//
// A state marked with Hold() is left only by Play() or by its own end: the rules are not taken
// while it plays (a state without outgoing transitions).
//
// Time: a state's clock advances with scaled frame time times `speed` (unscaled when
// `unscaledTime`). normalizedTime() is elapsed / length and keeps growing past 1; a state that does
// not loop and names a `next` state enters it when its time is up.
//
// stateChanged is raised with the state's name on every entry (a rule, Play, or a state ending),
// including Play() of the state already playing, which restarts it.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/game_object.h"

namespace tv {

struct AnimatorController {
  struct State {
    std::string name;
    float length = 1.0f;  // seconds at speed 1
    bool loop = true;
    std::string next;  // entered when a non-looping state ends; empty: hold the last pose
    bool holds = false;  // parameter rules never leave it (only Play() or its own end do)
  };
  struct Condition {
    enum class Kind { IntEquals, IntNotEquals, BoolIs, FloatGreater, FloatLess, Trigger };
    Kind kind = Kind::IntEquals;
    std::string parameter;
    float value = 0;  // the int, 0/1 for a bool, the threshold for a float
  };
  struct Transition {
    Condition when;
    std::string to;
  };

  std::string defaultState;
  std::vector<State> states;
  std::vector<Transition> transitions;

  AnimatorController& AddState(std::string name, float length = 1.0f, bool loop = true, std::string next = {});
  AnimatorController& WhenInt(std::string parameter, int value, std::string state);
  AnimatorController& WhenBool(std::string parameter, bool value, std::string state);
  AnimatorController& WhenTrigger(std::string parameter, std::string state);
  AnimatorController& When(Condition condition, std::string state);
  // Marks a state that parameter rules do not leave: a pose played on purpose (a dance) that stays
  // while the parameters change under it.
  AnimatorController& Hold(const std::string& state);
  const State* FindState(const std::string& name) const;
};

class Animator : public Behaviour<Animator> {
 public:
  std::shared_ptr<const AnimatorController> controller;
  float speed = 1.0f;
  bool unscaledTime = false;
  Event<const std::string&> stateChanged;

  Animator() = default;
  // A copy shares the controller and takes the parameters and the state, but none of the
  // original's stateChanged listeners.
  Animator(const Animator& o);

  void SetController(std::shared_ptr<const AnimatorController> c);

  void SetInteger(const std::string& name, int value);
  int GetInteger(const std::string& name) const;
  void SetBool(const std::string& name, bool value);
  bool GetBool(const std::string& name) const;
  void SetFloat(const std::string& name, float value);
  float GetFloat(const std::string& name) const;
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const;

  // Enters the state from its start (or at normalizedTime). With a controller, a state it does not
  // know is refused with a warning and nothing changes; without one any name is accepted (1 s, looping).
  void Play(const std::string& stateName, float normalizedTime = 0);

  const std::string& currentState() const { return state_; }
  bool IsInState(const std::string& name) const { return state_ == name; }
  float normalizedTime() const;
  float stateTime() const { return stateTime_; }
  // Number of state entries so far (tests and probes).
  int entryCount() const { return entries_; }

  // Advances the state clock by dt seconds (Update does this with frame time).
  void Advance(float dt);

  void Awake() override;
  void Update() override;

 private:
  struct Param {
    std::string name;
    enum class Kind { Int, Bool, Float, Trigger } kind;
    float value = 0;
  };
  Param* FindParam(const std::string& name);
  const Param* FindParam(const std::string& name) const;
  Param& Touch(const std::string& name, Param::Kind kind);
  void SetParam(const std::string& name, Param::Kind kind, float value);
  bool Holds(const AnimatorController::Condition& c) const;
  void Evaluate(const std::string& parameter);
  void Enter(const std::string& state, float normalizedTime);
  void Enter(const std::string& state, float normalizedTime, const AnimatorController::State* found);
  float LengthOf(const std::string& state) const;

  std::vector<Param> params_;
  std::string state_;
  float stateTime_ = 0;
  int entries_ = 0;
};

}  // namespace tv
