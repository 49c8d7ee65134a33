#include "platform/engine/routine.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace tv {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    if (p.state) p.state->leaf = p.continuation;
    return p.continuation;
  }
  if (p.state) p.state->done = true;
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() {
  if (state) {
    state->error = std::current_exception();
  } else {
    throw;
  }
}

Routine& Routine::operator=(Routine&& o) noexcept {
  if (this != &o) {
    if (h_) h_.destroy();
    h_ = o.h_;
    o.h_ = {};
  }
  return *this;
}

Routine::~Routine() {
  if (h_) h_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  RoutineState* st = parent.promise().state;
  h_.promise().state = st;
  h_.promise().continuation = parent;
  if (st) st->leaf = h_;
  return h_;
}

void Routine::await_resume() {
  RoutineState* st = h_ ? h_.promise().state : nullptr;
  if (st && st->error) {
    std::exception_ptr e = st->error;
    st->error = nullptr;
    std::rethrow_exception(e);
  }
}

namespace {

RoutineState& StateOf(Routine::Handle h) { return *h.promise().state; }

uint64_t NextFrameIndex() {
  Engine* e = Engine::Current();
  return e ? e->clock().frameCount + 1 : 1;
}

}  // namespace

void NextFrame::await_suspend(Routine::Handle h) const {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::NextFrame;
  s.minFrame = NextFrameIndex();
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::Seconds;
  s.minFrame = NextFrameIndex();
  s.wakeAt = Engine::Get().clock().time + double(seconds);
}

void WaitSecondsRealtime::await_suspend(Routine::Handle h) const {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::Realtime;
  s.minFrame = NextFrameIndex();
  s.wakeAt = Engine::Get().clock().realtime + double(seconds);
}

void EndOfFrame::await_suspend(Routine::Handle h) const {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::EndOfFrame;
  Engine& e = Engine::Get();
  bool thisFrame = e.inFrame() && !e.routines().inEndOfFramePhase();
  s.minFrame = thisFrame ? e.clock().frameCount : e.clock().frameCount + 1;
}

void WaitUntil::await_suspend(Routine::Handle h) {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::Until;
  s.minFrame = NextFrameIndex();
  s.until = std::move(pred);
}

void WaitWhile::await_suspend(Routine::Handle h) {
  RoutineState& s = StateOf(h);
  s.leaf = h;
  s.wait = WaitKind::Until;
  s.minFrame = NextFrameIndex();
  s.until = [p = std::move(pred)] { return !p(); };
}

RoutineScheduler::RoutineScheduler() { states_.reserve(256); }
RoutineScheduler::~RoutineScheduler() { Clear(); }

RoutineHandle RoutineScheduler::Start(Component* owner, Routine r) {
  if (!r) return {};
  auto st = std::make_unique<RoutineState>();
  st->id = ++lastId_;
  st->root = r.release();
  st->root.promise().state = st.get();
  st->leaf = st->root;
  st->owner = owner ? owner->handle() : Handle{};
  RoutineState& s = *st;
  states_.push_back(std::move(st));
  Resume(s);
  return RoutineHandle{s.id};
}

void RoutineScheduler::Resume(RoutineState& s) {
  s.wait = WaitKind::None;
  s.until = nullptr;
  s.running = true;
  ++runningDepth_;
  s.leaf.resume();
  --runningDepth_;
  s.running = false;
  if (s.root.done()) s.done = true;
  if (s.error) {
    std::exception_ptr e = s.error;
    s.error = nullptr;
    s.done = true;
    std::rethrow_exception(e);
  }
}

void RoutineScheduler::ResumeCaught(RoutineState& s) {
  try {
    Resume(s);
  } catch (...) {
    if (!error_) error_ = std::current_exception();
  }
}

std::exception_ptr RoutineScheduler::TakeError() {
  std::exception_ptr e = error_;
  error_ = nullptr;
  return e;
}

void RoutineScheduler::Stop(RoutineHandle h) {
  for (auto& s : states_)
    if (s->id == h.id) s->stopped = true;
}

void RoutineScheduler::Stop(RoutineHandle h, const Component* owner) {
  if (!owner) return;
  Handle oh = owner->handle();
  for (auto& s : states_)
    if (s->id == h.id && s->owner == oh) s->stopped = true;
}

void RoutineScheduler::StopAllOf(const Component* owner) {
  if (!owner) return;
  Handle oh = owner->handle();
  for (auto& s : states_)
    if (s->owner == oh) s->stopped = true;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
  for (const auto& s : states_)
    if (s->id == h.id) return !s->done && !s->stopped;
  return false;
}

size_t RoutineScheduler::Count() const {
  size_t n = 0;
  for (const auto& s : states_) n += (!s->done && !s->stopped) ? 1 : 0;
  return n;
}

namespace {
// Marks a phase as walking the list for its whole extent, also when a hook throws.
struct Walk {
  bool& flag;
  explicit Walk(bool& f) : flag(f) { flag = true; }
  ~Walk() { flag = false; }
};
}  // namespace

void RoutineScheduler::ResumeTimed() {
  Engine& e = Engine::Get();
  const auto& clock = e.clock();
  {
    Walk walk(walking_);
    // Routines started during the phase wait for their own first resume, so only the first n run.
    const size_t n = states_.size();
    for (size_t i = 0; i < n; ++i) {
      RoutineState& s = *states_[i];
      if (s.done || s.stopped || s.running) continue;
      if (s.owner && !Object::Resolve(s.owner)) {
        s.stopped = true;
        continue;
      }
      if (clock.frameCount < s.minFrame) continue;
      bool ready = false;
      switch (s.wait) {
        case WaitKind::NextFrame: ready = true; break;
        case WaitKind::Seconds: ready = clock.time >= s.wakeAt; break;
        case WaitKind::Realtime: ready = clock.realtime >= s.wakeAt; break;
        case WaitKind::Until: ready = !s.until || s.until(); break;
        case WaitKind::None:
        case WaitKind::EndOfFrame: break;
      }
      if (ready) ResumeCaught(s);
    }
  }
  Sweep();
}

void RoutineScheduler::ResumeEndOfFrame() {
  Engine& e = Engine::Get();
  {
    Walk walk(walking_);
    Walk eof(inEndOfFrame_);
    const size_t n = states_.size();
    for (size_t i = 0; i < n; ++i) {
      RoutineState& s = *states_[i];
      if (s.done || s.stopped || s.running || s.wait != WaitKind::EndOfFrame) continue;
      if (s.owner && !Object::Resolve(s.owner)) {
        s.stopped = true;
        continue;
      }
      if (e.clock().frameCount < s.minFrame) continue;
      ResumeCaught(s);
    }
  }
  Sweep();
}

void RoutineScheduler::Sweep() {
  if (busy()) return;
  // One pass moves the ended routines out and closes the gaps, keeping the others in their order
  // (erasing each in place cost the whole list per ended routine: a fight's thousands of short
  // routines made that quadratic). Their frames are destroyed after the pass, outside the list, so
  // a destructor that starts or stops routines is safe; the scratch list keeps its memory.
  std::vector<std::unique_ptr<RoutineState>> dead = std::move(swept_);
  size_t kept = 0;
  for (size_t i = 0; i < states_.size(); ++i) {
    std::unique_ptr<RoutineState>& s = states_[i];
    if ((s->done || s->stopped) && !s->running) {
      dead.push_back(std::move(s));
    } else {
      if (kept != i) states_[kept] = std::move(s);
      ++kept;
    }
  }
  states_.resize(kept);
  for (std::unique_ptr<RoutineState>& d : dead)
    if (d->root) d->root.destroy();
  dead.clear();
  swept_ = std::move(dead);
}

void RoutineScheduler::Clear() {
  for (auto& s : states_) s->stopped = true;
  Sweep();
}

}  // namespace tv
