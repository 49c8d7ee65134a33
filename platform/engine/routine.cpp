#include "platform/engine/routine.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif
#else
constexpr bool kPoolFrames = true;
#endif

// Routine frames by size, in steps of 32 bytes up to 2 KiB; each list keeps up to kKeep frames
// and hands the rest back to the heap. The lists go with their thread.
struct FramePool {
  static constexpr size_t kStep = 32, kClasses = 64, kKeep = 1024;
  struct Free {
    Free* next;
  };
  Free* lists[kClasses] = {};
  size_t counts[kClasses] = {};
  void Drain();
  ~FramePool();
};
thread_local FramePool t_framePool;
thread_local bool t_framePoolGone = false;  // trivially destroyed: readable after the pool went
// Schedulers alive on this thread: when the last one goes (the game closed), the kept frames go
// back to the heap, so a closed game holds none of a past fight's frames.
thread_local int t_schedulers = 0;

void FramePool::Drain() {
  for (size_t c = 0; c < kClasses; ++c) {
    while (Free* f = lists[c]) {
      lists[c] = f->next;
      ::operator delete(static_cast<void*>(f));
    }
    counts[c] = 0;
  }
}

FramePool::~FramePool() {
  t_framePoolGone = true;
  Drain();
}

size_t FrameClass(size_t size) { return (size + FramePool::kStep - 1) / FramePool::kStep; }

}  // namespace

void* Routine::promise_type::operator new(std::size_t size) {
  const size_t c = FrameClass(size);
  if (!kPoolFrames || c >= FramePool::kClasses || t_framePoolGone) return ::operator new(size);
  FramePool& pool = t_framePool;
  if (FramePool::Free* f = pool.lists[c]) {
    pool.lists[c] = f->next;
    --pool.counts[c];
    return f;
  }
  return ::operator new(c * FramePool::kStep);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
  const size_t c = FrameClass(size);
  if (!kPoolFrames || c >= FramePool::kClasses || t_framePoolGone) {
    ::operator delete(p);
    return;
  }
  FramePool& pool = t_framePool;
  if (pool.counts[c] >= FramePool::kKeep) {
    ::operator delete(p);
    return;
  }
  auto* f = static_cast<FramePool::Free*>(p);
  f->next = pool.lists[c];
  pool.lists[c] = f;
  ++pool.counts[c];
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

OwnedRoutines::~OwnedRoutines() {
  for (RoutineState* s = first; s;) {
    RoutineState* next = s->nextOfOwner;
    s->ownerComponent = nullptr;
    s->prevOfOwner = s->nextOfOwner = nullptr;
    s = next;
  }
}

RoutineScheduler::RoutineScheduler() {
  ++t_schedulers;
  buckets_.assign(kBuckets, kNone);
  chunks_.reserve(64);
  kept_.reserve(256);
  slots_.reserve(256);
  freeSlots_.reserve(256);
  everyFrame_.reserve(256);
  everyFrameScratch_.reserve(256);
  sleepers_.reserve(256);
  due_.reserve(256);
  candidates_.reserve(256);
  ended_.reserve(256);
  sweeping_.reserve(256);
}
RoutineScheduler::~RoutineScheduler() {
  Clear();
  // Whatever could not be freed (the scheduler went while a routine ran) is cut from its owner.
  for (auto& s : slots_)
    if (s->ownerComponent) s->ownerComponent->routines_.first = nullptr;
  if (--t_schedulers == 0 && !t_framePoolGone) t_framePool.Drain();
}

template <class Frame>
void RoutineScheduler::FetchAhead(const std::vector<Entry>& list, size_t k, Frame RoutineState::*frame) const {
  const size_t count = list.size();
  if (k + 16 < count) __builtin_prefetch(slots_[list[k + 16].slot]);
  if (k + 8 < count) {
    const RoutineState* ahead = slots_[list[k + 8].slot];
    if (ahead->*frame) __builtin_prefetch((ahead->*frame).address());
  }
}

RoutineState& RoutineScheduler::NewState() {
  if (freeSlots_.empty()) {
    // States come in blocks: the routines started together sit together, and a phase or a sweep
    // walking them in the order they started reads memory in order.
    if (slots_.size() % kStatesPerBlock == 0) blocks_.push_back(std::make_unique<RoutineState[]>(kStatesPerBlock));
    RoutineState* fresh = &blocks_.back()[slots_.size() % kStatesPerBlock];
    fresh->slot = uint32_t(slots_.size());
    slots_.push_back(fresh);
    return *fresh;
  }
  const uint32_t slot = freeSlots_.back();
  freeSlots_.pop_back();
  return *slots_[slot];
}

void RoutineScheduler::AddToBucket(int64_t bucket, const Sleeper& z) {
  uint32_t& head = buckets_[size_t(bucket & (kBuckets - 1))];
  if (head == kNone || chunks_[head].count == std::size(chunks_[head].entries)) {
    uint32_t c = freeChunks_;
    if (c != kNone) {
      freeChunks_ = chunks_[c].next;
    } else {
      c = uint32_t(chunks_.size());
      chunks_.emplace_back();
    }
    chunks_[c].next = head;
    chunks_[c].count = 0;
    head = c;
  }
  Chunk& k = chunks_[head];
  k.entries[k.count++] = z;
}

void RoutineScheduler::TakeBucket(int64_t bucket, double time, bool all) {
  uint32_t& head = buckets_[size_t(bucket & (kBuckets - 1))];
  if (head == kNone) return;
  kept_.clear();
  uint32_t c = head;
  head = kNone;
  while (c != kNone) {
    Chunk& k = chunks_[c];
    for (uint32_t i = 0; i < k.count; ++i) {
      const Sleeper& z = k.entries[i];
      if (all || z.wakeAt <= time) {
        due_.push_back({z.id, z.slot});
      } else {
        kept_.push_back(z);
      }
    }
    const uint32_t next = k.next;
    k.next = freeChunks_;
    freeChunks_ = c;
    c = next;
  }
  for (const Sleeper& z : kept_) AddToBucket(bucket, z);
}

// Moves the routines whose scaled time is up to due_: every one of them is in a bucket up to the
// one `time` falls in (the bucket is floor(wakeAt * 64), which grows with wakeAt), or in the heap.
void RoutineScheduler::TakeDue(double time) {
  auto later = [](const Sleeper& a, const Sleeper& b) { return a.wakeAt > b.wakeAt; };
  while (!sleepers_.empty() && sleepers_.front().wakeAt <= time) {
    std::pop_heap(sleepers_.begin(), sleepers_.end(), later);
    const Sleeper z = sleepers_.back();
    sleepers_.pop_back();
    due_.push_back({z.id, z.slot});
  }
  const double scaled = time * kBucketsPerSecond;
  const int64_t now = scaled < double(INT64_MAX / 2) ? int64_t(std::floor(scaled)) : INT64_MAX / 2;
  if (now < nextBucket_) {
    // Earlier than every bucket (only routines filed late sit in the first one).
    TakeBucket(nextBucket_, time, false);
    return;
  }
  if (now - nextBucket_ >= kBuckets) {
    for (int64_t b = 0; b < kBuckets; ++b) TakeBucket(b, time, true);
  } else {
    for (int64_t b = nextBucket_; b < now; ++b) TakeBucket(b, time, true);
    TakeBucket(now, time, false);
  }
  nextBucket_ = now;
}

void RoutineScheduler::Free(RoutineState& s) {
  if (Component* c = s.ownerComponent) {
    if (s.prevOfOwner) {
      s.prevOfOwner->nextOfOwner = s.nextOfOwner;
    } else {
      c->routines_.first = s.nextOfOwner;
    }
    if (s.nextOfOwner) s.nextOfOwner->prevOfOwner = s.prevOfOwner;
  }
  // Back to a fresh state field by field (the slot stays, nothing else does).
  s.id = 0;
  s.root = {};
  s.leaf = {};
  s.owner = {};
  s.wait = WaitKind::None;
  s.wakeAt = 0;
  s.minFrame = 0;
  if (s.until) s.until = nullptr;
  s.done = s.stopped = s.running = s.ended = false;
  if (s.error) s.error = nullptr;
  s.ownerComponent = nullptr;
  s.prevOfOwner = s.nextOfOwner = nullptr;
  freeSlots_.push_back(s.slot);
}

RoutineState* RoutineScheduler::Live(const Entry& e) const {
  RoutineState* s = slots_[e.slot];
  return s->id == e.id ? s : nullptr;
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine r) {
  if (!r) return {};
  RoutineState& s = NewState();
  s.id = ++lastId_;
  s.root = r.release();
  s.root.promise().state = &s;
  s.leaf = s.root;
  if (owner) {
    s.owner = owner->handle();
    s.ownerComponent = owner;
    s.nextOfOwner = owner->routines_.first;
    if (s.nextOfOwner) s.nextOfOwner->prevOfOwner = &s;
    owner->routines_.first = &s;
  }
  const uint64_t id = s.id;
  Resume(s);
  return RoutineHandle{id};
}

void RoutineScheduler::MarkEnded(RoutineState& s) {
  if (s.ended) return;
  s.ended = true;
  ended_.push_back({s.id, s.slot});
}

void RoutineScheduler::File(RoutineState& s) {
  if (s.done || s.stopped) {
    MarkEnded(s);
    return;
  }
  switch (s.wait) {
    case WaitKind::Seconds: {
      // A wake-up time that never comes (infinite, not a number) waits in no list.
      if (!(s.wakeAt < std::numeric_limits<double>::infinity())) break;
      const double scaled = s.wakeAt * kBucketsPerSecond;
      const int64_t b = scaled < double(nextBucket_) ? nextBucket_ : scaled < double(INT64_MAX / 2) ? int64_t(std::floor(scaled)) : INT64_MAX / 2;
      if (b - nextBucket_ < kBuckets) {
        AddToBucket(b, {s.wakeAt, s.id, s.slot});
      } else {
        sleepers_.push_back({s.wakeAt, s.id, s.slot});
        std::push_heap(sleepers_.begin(), sleepers_.end(),
                       [](const Sleeper& a, const Sleeper& b) { return a.wakeAt > b.wakeAt; });
      }
      break;
    }
    case WaitKind::NextFrame:
    case WaitKind::Realtime:
    case WaitKind::Until: everyFrame_.push_back({s.id, s.slot}); break;
    case WaitKind::EndOfFrame: endOfFrame_.push_back({s.id, s.slot}); break;
    case WaitKind::None: break;  // waits on nothing the scheduler wakes: it stays until stopped
  }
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
    MarkEnded(s);
    std::rethrow_exception(e);
  }
  File(s);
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
  if (!h) return;
  for (auto& s : slots_)
    if (s->id == h.id) {
      s->stopped = true;
      MarkEnded(*s);
    }
}

void RoutineScheduler::Stop(RoutineHandle h, const Component* owner) {
  if (!owner || !h) return;
  for (RoutineState* s = owner->routines_.first; s; s = s->nextOfOwner)
    if (s->id == h.id) {
      s->stopped = true;
      MarkEnded(*s);
    }
}

void RoutineScheduler::StopAllOf(const Component* owner) {
  if (!owner) return;
  for (RoutineState* s = owner->routines_.first; s; s = s->nextOfOwner) {
    s->stopped = true;
    MarkEnded(*s);
  }
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
  if (!h) return false;
  for (const auto& s : slots_)
    if (s->id == h.id) return !s->done && !s->stopped;
  return false;
}

size_t RoutineScheduler::Count() const {
  size_t n = 0;
  for (const auto& s : slots_) n += (s->id != 0 && !s->done && !s->stopped) ? 1 : 0;
  return n;
}

namespace {
// Marks a phase as walking the list for its whole extent, also when a hook throws.
struct Walk {
  bool& flag;
  explicit Walk(bool& f) : flag(f) { flag = true; }
  ~Walk() { flag = false; }
};

// A type, not a function, so that the sorts inline it.
struct ById {
  bool operator()(const auto& a, const auto& b) const { return a.id < b.id; }
};
}  // namespace

void RoutineScheduler::ResumeTimed() {
  Engine& e = Engine::Get();
  const auto& clock = e.clock();
  {
    Walk walk(walking_);
    // The routines this phase looks at: those waiting on every frame, and those whose scaled time
    // is up (the others could not be ready: time stands still within the phase). Routines started
    // or waiting again during the phase are filed anew and wait for the next one.
    due_.clear();
    TakeDue(clock.time);
    std::sort(due_.begin(), due_.end(), ById{});
    everyFrameScratch_.swap(everyFrame_);
    everyFrame_.clear();
    if (!std::is_sorted(everyFrameScratch_.begin(), everyFrameScratch_.end(), ById{}))
      std::sort(everyFrameScratch_.begin(), everyFrameScratch_.end(), ById{});
    candidates_.clear();
    std::merge(everyFrameScratch_.begin(), everyFrameScratch_.end(), due_.begin(), due_.end(),
               std::back_inserter(candidates_), ById{});
    everyFrameScratch_.clear();
    // In the order they were started, each decided as it comes: a routine resumed before it may
    // have stopped it or destroyed its owner.
    const size_t count = candidates_.size();
    for (size_t k = 0; k < count; ++k) {
      FetchAhead(candidates_, k, &RoutineState::leaf);
      const Entry& c = candidates_[k];
      RoutineState* sp = Live(c);
      if (!sp) continue;
      RoutineState& s = *sp;
      if (s.done || s.stopped || s.running) continue;
      if (s.owner && !Object::Resolve(s.owner)) {
        s.stopped = true;
        MarkEnded(s);
        continue;
      }
      bool ready = false;
      if (clock.frameCount >= s.minFrame) {
        switch (s.wait) {
          case WaitKind::NextFrame: ready = true; break;
          case WaitKind::Seconds: ready = clock.time >= s.wakeAt; break;
          case WaitKind::Realtime: ready = clock.realtime >= s.wakeAt; break;
          case WaitKind::Until: ready = !s.until || s.until(); break;
          case WaitKind::None:
          case WaitKind::EndOfFrame: break;
        }
      }
      if (ready) {
        ResumeCaught(s);
      } else {
        File(s);
      }
    }
    candidates_.clear();
  }
  Sweep();
}

void RoutineScheduler::ResumeEndOfFrame() {
  Engine& e = Engine::Get();
  {
    Walk walk(walking_);
    Walk eof(inEndOfFrame_);
    if (!endOfFrame_.empty()) {
      // The routines waiting for the end of a frame, in the order they were started; those that
      // wait for it again wait for the next frame's.
      endOfFrameScratch_.swap(endOfFrame_);
      endOfFrame_.clear();
      if (!std::is_sorted(endOfFrameScratch_.begin(), endOfFrameScratch_.end(), ById{}))
        std::sort(endOfFrameScratch_.begin(), endOfFrameScratch_.end(), ById{});
      for (size_t i = 0; i < endOfFrameScratch_.size(); ++i) {
        RoutineState* sp = Live(endOfFrameScratch_[i]);
        if (!sp) continue;
        RoutineState& s = *sp;
        if (s.done || s.stopped || s.running) continue;
        if (s.owner && !Object::Resolve(s.owner)) {
          s.stopped = true;
          MarkEnded(s);
          continue;
        }
        if (e.clock().frameCount < s.minFrame) {
          File(s);
          continue;
        }
        ResumeCaught(s);
      }
      endOfFrameScratch_.clear();
    }
  }
  Sweep();
}

void RoutineScheduler::Sweep() {
  if (busy() || ended_.empty()) return;
  // The ended routines leave in the order they were started. Their frames are destroyed after
  // they are taken off the list, so a destructor that starts or stops routines is safe (what it
  // stops waits for the next sweep); the lists keep their memory.
  sweeping_.swap(ended_);
  std::sort(sweeping_.begin(), sweeping_.end(), ById{});
  const size_t count = sweeping_.size();
  for (size_t k = 0; k < count; ++k) {
    FetchAhead(sweeping_, k, &RoutineState::root);
    const Entry& d = sweeping_[k];
    RoutineState* s = Live(d);
    if (!s) continue;
    if (s->root) s->root.destroy();
    s->root = {};
    Free(*s);
  }
  sweeping_.clear();
}

void RoutineScheduler::Clear() {
  for (auto& s : slots_)
    if (s->id != 0) {
      s->stopped = true;
      MarkEnded(*s);
    }
  Sweep();
}

}  // namespace tv
