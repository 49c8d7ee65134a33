// Animation controllers: parameters, rules taken on change, state clocks.

#include "platform/media/animator.h"

#include "platform/engine/log.h"
#include "platform/engine/time.h"

namespace tv {

// ---- controller description ----

AnimatorController& AnimatorController::AddState(std::string name, float length, bool loop, std::string next) {
  // A name keeps a single entry. Adding it again overwrites length, loop and next in place, so its
  // position stays, but the fresh State has holds = false: call Hold() after the last AddState()
  // of that name.
  for (State& s : states)
    if (s.name == name) {
      s = State{std::move(name), length, loop, std::move(next)};
      return *this;
    }
  states.push_back(State{std::move(name), length, loop, std::move(next)});
  return *this;
}

AnimatorController& AnimatorController::When(Condition condition, std::string state) {
  // A rule may name a state not yet described. It gets the defaults (1 s, looping) here, and a
  // later AddState() of the same name fills in the real values without adding a second entry.
  if (!FindState(state)) AddState(state);
  transitions.push_back(Transition{std::move(condition), std::move(state)});
  return *this;
}

AnimatorController& AnimatorController::Hold(const std::string& state) {
  if (!FindState(state)) AddState(state);
  for (State& s : states)
    if (s.name == state) s.holds = true;
  return *this;
}

AnimatorController& AnimatorController::WhenInt(std::string parameter, int value, std::string state) {
  // The value travels as a float, which represents integers exactly up to 16,777,216 in magnitude;
  // Holds() casts it back before comparing.
  return When(Condition{Condition::Kind::IntEquals, std::move(parameter), float(value)}, std::move(state));
}

AnimatorController& AnimatorController::WhenBool(std::string parameter, bool value, std::string state) {
  return When(Condition{Condition::Kind::BoolIs, std::move(parameter), value ? 1.0f : 0.0f}, std::move(state));
}

AnimatorController& AnimatorController::WhenTrigger(std::string parameter, std::string state) {
  return When(Condition{Condition::Kind::Trigger, std::move(parameter), 1.0f}, std::move(state));
}

namespace {
// The same answer as a == b, compared here: state names are a few letters, and an animator looks
// its state up every frame (a library compare per look cost more than the walk).
bool SameName(const std::string& a, const std::string& b) {
  const size_t n = a.size();
  if (n != b.size()) return false;
  const char* x = a.data();
  const char* y = b.data();
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return false;
  return true;
}
}  // namespace

// The result points into `states`, so adding a state may invalidate it. Null means the name is
// unknown.
const AnimatorController::State* AnimatorController::FindState(const std::string& name) const {
  for (const State& s : states)
    if (SameName(s.name, name)) return &s;
  return nullptr;
}

// ---- animator ----

Animator::Animator(const Animator& o)
    : Behaviour<Animator>(o),
      controller(o.controller),
      speed(o.speed),
      unscaledTime(o.unscaledTime),
      params_(o.params_),
      state_(o.state_),
      stateTime_(o.stateTime_) {}

void Animator::SetController(std::shared_ptr<const AnimatorController> c) {
  controller = std::move(c);
  // Parameters survive the change of controller, while state and clock start over. With no
  // controller or no default state the name stays empty, and Advance() does nothing until a state
  // is entered.
  state_.clear();
  stateTime_ = 0;
  if (controller && !controller->defaultState.empty()) Enter(controller->defaultState, 0);
}

void Animator::Awake() {
  // A state already present, copied from an original or entered by an earlier Play(), is kept
  // along with its clock.
  if (state_.empty() && controller && !controller->defaultState.empty()) Enter(controller->defaultState, 0);
}

Animator::Param* Animator::FindParam(const std::string& name) {
  for (Param& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

const Animator::Param* Animator::FindParam(const std::string& name) const {
  for (const Param& p : params_)
    if (p.name == name) return &p;
  return nullptr;
}

// Finds or creates the parameter. The last setter decides its kind, and a new one starts at 0. The
// reference points into params_, so it must not be used after anything that can add a parameter.
Animator::Param& Animator::Touch(const std::string& name, Param::Kind kind) {
  if (Param* p = FindParam(name)) {
    p->kind = kind;
    return *p;
  }
  params_.push_back(Param{name, kind, 0});
  return params_.back();
}

void Animator::SetParam(const std::string& name, Param::Kind kind, float value) {
  Param& p = Touch(name, kind);
  // A new parameter starts at 0, so a first SetInteger(name, 0) also stops here.
  if (p.value == value) return;  // unchanged: no rule is taken
  p.value = value;
  Evaluate(name);
}

void Animator::SetInteger(const std::string& name, int value) { SetParam(name, Param::Kind::Int, float(value)); }
void Animator::SetBool(const std::string& name, bool value) { SetParam(name, Param::Kind::Bool, value ? 1.0f : 0.0f); }
void Animator::SetFloat(const std::string& name, float value) { SetParam(name, Param::Kind::Float, value); }

int Animator::GetInteger(const std::string& name) const {
  const Param* p = FindParam(name);
  return p ? int(p->value) : 0;
}
bool Animator::GetBool(const std::string& name) const {
  const Param* p = FindParam(name);
  return p && p->value != 0;
}
float Animator::GetFloat(const std::string& name) const {
  const Param* p = FindParam(name);
  return p ? p->value : 0.0f;
}

void Animator::SetTrigger(const std::string& name) {
  // Unlike SetParam(), there is no test for an unchanged value: setting a trigger that is already
  // armed tests the rules again.
  Touch(name, Param::Kind::Trigger).value = 1;
  Evaluate(name);
}
void Animator::ResetTrigger(const std::string& name) {
  // The kind test keeps a bool or number of the same name from being cleared.
  if (Param* p = FindParam(name); p && p->kind == Param::Kind::Trigger) p->value = 0;
}
bool Animator::IsTriggerSet(const std::string& name) const {
  const Param* p = FindParam(name);
  return p && p->kind == Param::Kind::Trigger && p->value != 0;
}

bool Animator::Holds(const AnimatorController::Condition& c) const {
  using K = AnimatorController::Condition::Kind;
  const Param* p = FindParam(c.parameter);
  const float v = p ? p->value : 0.0f;  // an unset parameter reads 0 / false
  switch (c.kind) {
    // Both sides are truncated, so a parameter set to 1.9 matches a rule for 1.
    case K::IntEquals: return int(v) == int(c.value);
    case K::IntNotEquals: return int(v) != int(c.value);
    case K::BoolIs: return (v != 0) == (c.value != 0);
    // Both float comparisons are strict: a value equal to the threshold satisfies neither.
    case K::FloatGreater: return v > c.value;
    case K::FloatLess: return v < c.value;
    case K::Trigger: return p && p->kind == Param::Kind::Trigger && v != 0;
  }
  return false;
}

void Animator::Evaluate(const std::string& parameter) {
  if (!controller) return;
  if (const auto* s = controller->FindState(state_); s && s->holds) return;
  for (const auto& t : controller->transitions) {
    if (t.when.parameter != parameter || !Holds(t.when)) continue;
    // Cleared before Enter(), so listeners of stateChanged already see the trigger consumed. It is
    // consumed even when the rule names the current state and nothing is entered.
    if (t.when.kind == AnimatorController::Condition::Kind::Trigger) ResetTrigger(parameter);
    if (t.to != state_) Enter(t.to, 0);
    // The first matching rule ends the walk. Listeners run inside Enter() and may set parameters,
    // which evaluates rules again from there.
    return;
  }
}

float Animator::LengthOf(const std::string& state) const {
  if (controller)
    if (const auto* s = controller->FindState(state)) return s->length;
  return 1.0f;
}

void Animator::Enter(const std::string& state, float normalizedTime) {
  Enter(state, normalizedTime, controller ? controller->FindState(state) : nullptr);
}

void Animator::Enter(const std::string& state, float normalizedTime, const AnimatorController::State* found) {
  // found: the controller's state of that name, looked up by the caller (LengthOf's answer).
  state_ = state;
  // Turns the fraction into seconds: Play("Run", 0.5) on a 0.6 s state starts the clock at 0.3.
  // State and clock are set before the event, so listeners read the new ones.
  stateTime_ = normalizedTime * (found ? found->length : 1.0f);
  ++entries_;
  stateChanged.Invoke(state_);
}

void Animator::Play(const std::string& stateName, float normalizedTime) {
  // One lookup serves both the check and the length. Neither the hold mark nor the current state
  // is tested, so Play() leaves a held state and restarts a running one.
  const AnimatorController::State* found = controller ? controller->FindState(stateName) : nullptr;
  if (controller && !found) {
    Log::Warn("animator on {}: no state \"{}\"", gameObject() ? gameObject()->name : "?", stateName);
    return;
  }
  Enter(stateName, normalizedTime, found);
}

float Animator::normalizedTime() const {
  const float len = LengthOf(state_);
  // A state of zero length reports 0 instead of dividing by zero.
  return len > 0 ? stateTime_ / len : 0.0f;
}

void Animator::Advance(float dt) {
  if (state_.empty()) return;
  stateTime_ += dt * speed;
  if (controller) {
    const auto* s = controller->FindState(state_);
    // Time past the end is dropped: a 0.8 s state at 0.79 advanced by 0.05 reaches 0.84, and the
    // next state starts at 0, not 0.04. One call follows at most one `next` link.
    if (s && !s->loop && !s->next.empty() && stateTime_ >= s->length) Enter(s->next, 0);
    // Triggers no rule has taken yet stay armed; a rule may accept them from the new state.
    for (const Param& p : params_)
      if (p.kind == Param::Kind::Trigger && p.value != 0) {
        // Copied because listeners run during Evaluate() and may add parameters, which can
        // reallocate params_ and leave a reference to p.name dangling.
        const std::string name = p.name;
        Evaluate(name);
        break;  // one trigger per frame keeps the walk safe while params_ changes
      }
  }
}

void Animator::Update() { Advance(unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime()); }

}  // namespace tv
