#include "platform/engine/engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/engine/dispatcher.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"

namespace tv {
namespace {
Engine* g_current = nullptr;

// How many components ahead the update pass asks for what it will read.
constexpr size_t kUpdateAhead = 8;

// Counts a hook call in progress so the engine never frees memory under its caller.
struct HookScope {
  int& depth;
  explicit HookScope(int& d) : depth(d) { ++depth; }
  ~HookScope() { --depth; }
};

// Drops the entries whose serials are in `dead` (sorted) from a list and its rising serials, keeping
// the order: what std::erase_if on their flags does, reading the serials only.
template <class T>
void EraseSerials(std::vector<T>& items, std::vector<uint64_t>& at, const std::vector<uint64_t>& dead) {
  if (dead.empty() || items.empty()) return;
  size_t w = size_t(std::lower_bound(at.begin(), at.end(), dead.front()) - at.begin());
  size_t j = 0;
  for (size_t r = w; r < items.size(); ++r) {
    while (j < dead.size() && dead[j] < at[r]) ++j;
    if (j < dead.size() && dead[j] == at[r]) continue;
    if (w != r) {
      items[w] = std::move(items[r]);
      at[w] = at[r];
    }
    ++w;
  }
  items.resize(w);
  at.resize(w);
}

bool PendingInHierarchy(const GameObject* go) {
  for (const Transform* t = go->transform(); t; t = t->parent())
    if (t->gameObject()->pendingDestroy()) return true;
  return false;
}
struct ModuleFactory {
  int order;
  std::string name;
  void (*make)(Engine&);
};
// Kept sorted by (order, name).
std::vector<ModuleFactory>& Factories() {
  static std::vector<ModuleFactory> f;
  return f;
}
}  // namespace

bool RegisterModuleFactory(int order, const char* name, void (*factory)(Engine&)) {
  std::vector<ModuleFactory>& f = Factories();
  for (const ModuleFactory& m : f)
    if (m.name == name) throw std::logic_error(std::string("engine module registered twice: ") + name);
  ModuleFactory entry{order, name, factory};
  auto at = std::upper_bound(f.begin(), f.end(), entry, [](const ModuleFactory& a, const ModuleFactory& b) {
    return a.order != b.order ? a.order < b.order : a.name < b.name;
  });
  f.insert(at, std::move(entry));
  return true;
}

std::vector<std::string> RegisteredModules() {
  std::vector<std::string> out;
  for (const ModuleFactory& m : Factories()) out.push_back(m.name);
  return out;
}

Engine::Engine(EngineConfig config) : config_(config) {
  if (g_current) throw std::logic_error("only one Engine may run at a time");
  g_current = this;
  owned_.reserve(1024);
  components_.reserve(4096);
  updaters_.reserve(1024);
  lateUpdaters_.reserve(256);
  ownedAt_.reserve(1024);
  componentsAt_.reserve(4096);
  updatersAt_.reserve(1024);
  lateUpdatersAt_.reserve(256);
  deadSerials_.reserve(256);
  pendingStart_.reserve(1024);
  deferredAwake_.reserve(1024);
  destroyQueue_.reserve(256);
  componentDestroyQueue_.reserve(64);
  delayedDestroys_.reserve(256);
  teardown_.reserve(256);
  deadComponents_.reserve(256);
  deadObjects_.reserve(256);
  loneOwners_.reserve(64);
  pendingAsync_.reserve(4);
  completing_.reserve(4);
  appEvents_.reserve(8);
  Random::InitState(config_.seed);
  Input::Reset();
  for (const ModuleFactory& f : Factories()) f.make(*this);
}

Engine::~Engine() {
  // Orderly shutdown: every scene object gets OnDisable and OnDestroy, then templates go.
  // By index: an OnDestroy may still create objects, and those go too.
  for (size_t i = 0; i < owned_.size(); ++i) {
    GameObject* o = owned_[i].get();
    if (!o->destroyedNow_ && !o->isTemplate() && !o->transform_->parent_) Teardown(o);
  }
  routines_.Clear();
  Compact();
  for (auto& o : owned_) o->destroyedNow_ = true;
  components_.clear();
  updaters_.clear();
  lateUpdaters_.clear();
  componentsAt_.clear();
  updatersAt_.clear();
  lateUpdatersAt_.clear();
  pendingStart_.clear();
  deferredAwake_.clear();
  owned_.clear();
  ownedAt_.clear();
  moduleList_.clear();
  modules_.clear();
  events_.Clear();
  // Work posted for this engine must not run in the next one.
  MainThreadDispatcher::Clear();
  g_current = nullptr;
}

Engine& Engine::Get() {
  if (!g_current) throw std::logic_error("no Engine is running");
  return *g_current;
}
Engine* Engine::Current() { return g_current; }

size_t Engine::objectCount() const {
  size_t n = 0;
  ForEachObject([&](GameObject*) { ++n; });
  return n;
}

// ---- frame ----

void Engine::Step() { Step(config_.fixedDeltaTime); }

void Engine::StepFrames(int frames) {
  for (int i = 0; i < frames; ++i) Step();
}

bool Engine::StepUntil(const std::function<bool()>& pred, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    Step();
  }
  return pred();
}

void Engine::StepSeconds(float seconds) {
  int frames = int(std::ceil(seconds / config_.fixedDeltaTime - 1e-4f));
  StepFrames(std::max(frames, 0));
}

void Engine::Step(float realDelta) {
  if (inFrame_) throw std::logic_error("Engine::Step called from inside a frame");
  inFrame_ = true;
  struct Leave {
    bool& f;
    ~Leave() { f = false; }
  } leave{inFrame_};

  clock_.frameCount += 1;
  clock_.unscaledDeltaTime = realDelta;
  clock_.deltaTime = realDelta * clock_.timeScale;
  clock_.time += clock_.deltaTime;
  clock_.unscaledTime += realDelta;
  clock_.realtime += realDelta;

  // 1. pending scene load
  if (pendingScene_ >= 0) RunPendingLoad();
  // 2. work from other threads
  MainThreadDispatcher::Drain();
  // 3. input and application events
  Input::BeginFrame();
  DeliverFocus();
  for (auto& m : moduleList_) m->OnInput();
  // 4. Start. Components created from a Start wait for the next frame's start phase. A component
  // whose object is already marked for destruction never starts (a duplicate that removed itself in
  // Awake does no work).
  for (size_t i = 0, n = pendingStart_.size(); i < n; ++i) {
    Component* c = pendingStart_[i];
    if (c->started_ || c->destroyed_ || !c->awoken_ || !c->enabled_ || !c->owner_->activeInHierarchy()) continue;
    if (c->pendingDestroy_ || PendingInHierarchy(c->owner_)) continue;
    c->started_ = true;
    c->Start();
  }
  std::erase_if(pendingStart_, [](Component* c) { return c->started_ || c->destroyed_; });
  // 5. Update
  for (size_t i = 0; i < updaters_.size(); ++i) {
    // The components lie all over the heap (each keeps its object's active flag, so the objects are
    // not read): asked for a few places ahead, they arrive while the ones before them run.
    if (i + kUpdateAhead < updaters_.size()) __builtin_prefetch(updaters_[i + kUpdateAhead]);
    Component* c = updaters_[i];
    if (c->started_ && c->enabled_ && !c->destroyed_ && c->OwnerActive()) c->Update();
  }
  // 6. routines, delayed destroys
  routines_.ResumeTimed();
  if (!delayedDestroys_.empty()) {
    for (size_t i = 0; i < delayedDestroys_.size();) {
      auto* go = static_cast<GameObject*>(Object::Resolve(delayedDestroys_[i]));
      if (!go) {
        delayedDestroys_.erase(delayedDestroys_.begin() + long(i));
      } else if (clock_.time >= go->destroyAt_) {
        ScheduleDestroy(go, 0);
        delayedDestroys_.erase(delayedDestroys_.begin() + long(i));
      } else {
        ++i;
      }
    }
  }
  // 7. tweens
  for (auto& m : moduleList_) m->OnTweens(clock_.deltaTime, clock_.unscaledDeltaTime);
  // 8. physics
  for (auto& m : moduleList_) m->OnPhysics(clock_.deltaTime);
  // 9. LateUpdate
  for (size_t i = 0; i < lateUpdaters_.size(); ++i) {
    Component* c = lateUpdaters_[i];
    if (c->started_ && c->enabled_ && !c->destroyed_ && c->OwnerActive()) c->LateUpdate();
  }
  // 10. render
  if (renderCallback) renderCallback();
  // 11. end of frame
  routines_.ResumeEndOfFrame();
  // 12. destroys
  FlushDestroys();
  if (std::exception_ptr e = routines_.TakeError()) std::rethrow_exception(e);
}

void Engine::DeliverFocus() {
  if (appEvents_.empty()) return;
  // By index: a handler may report another change, which is delivered in the same pass.
  for (size_t e = 0; e < appEvents_.size(); ++e) {
    const auto [kind, value] = appEvents_[e];
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i];
      if (c->destroyed_ || !c->awoken_ || !c->owner_->activeInHierarchy()) continue;
      if (kind == 0) {
        c->OnApplicationFocus(value);
      } else {
        c->OnApplicationPause(value);
      }
    }
  }
  appEvents_.clear();
}

void Engine::SetApplicationFocus(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  appEvents_.push_back({0, focused});
}

void Engine::SetApplicationPause(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  appEvents_.push_back({1, paused});
}

// ---- scenes ----

void Engine::RegisterScene(int buildIndex, std::function<void()> builder) {
  scenes_[buildIndex] = std::move(builder);
}

void Engine::LoadScene(int buildIndex) {
  if (!scenes_.count(buildIndex)) throw std::out_of_range("no scene with build index " + std::to_string(buildIndex));
  // The last request wins; any earlier async operations complete with it.
  pendingScene_ = buildIndex;
  if (!Busy()) RunPendingLoad();
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(int buildIndex) {
  if (!scenes_.count(buildIndex)) throw std::out_of_range("no scene with build index " + std::to_string(buildIndex));
  pendingScene_ = buildIndex;
  pendingAsync_.push_back(std::make_shared<AsyncOperation>());
  return pendingAsync_.back();
}

void Engine::RunPendingLoad() {
  int index = pendingScene_;
  pendingScene_ = -1;
  RunSceneLoad(index);
  completing_.swap(pendingAsync_);
  for (size_t i = 0; i < completing_.size(); ++i) {
    AsyncOperation& op = *completing_[i];
    op.progress = 1;
    op.isDone = true;
    op.completed();
  }
  completing_.clear();
}

bool Engine::Busy() const {
  return inFrame_ || deferAwake_ > 0 || hooks_ > 0 || !teardown_.empty() || routines_.busy() ||
         !completing_.empty();
}

void Engine::CompactIfIdle() {
  if (!dirty_ || Busy()) return;
  routines_.Sweep();
  Compact();
  dirty_ = false;
}

void Engine::RunSceneLoad(int index) {
  UnloadScene();
  activeScene_ = index;
  ++sceneLoads_;
  Build(scenes_.at(index));
  sceneLoaded(index);
}

void Engine::UnloadScene() {
  for (size_t i = 0; i < owned_.size(); ++i) {
    GameObject* go = owned_[i].get();
    if (go->destroyedNow_ || go->transform_->parent_ || go->templateRoot_ || go->dontDestroyOnLoad_) continue;
    Teardown(go);
  }
  for (auto& m : moduleList_) m->OnSceneUnloaded();
  routines_.Sweep();
  Compact();
  dirty_ = false;
}

void Engine::Build(const std::function<void()>& builder) {
  ++deferAwake_;
  try {
    builder();
  } catch (...) {
    --deferAwake_;
    throw;
  }
  if (--deferAwake_ > 0) return;
  for (size_t i = 0; i < deferredAwake_.size(); ++i) {
    Component* c = deferredAwake_[i];
    if (!c->destroyed_ && c->owner_->activeInHierarchy()) AwakeAndEnable(c);
  }
  deferredAwake_.clear();
  CompactIfIdle();
}

// ---- objects ----

void Engine::OnObjectCreated(GameObject* go) {
  go->ownedAt_ = nextOwned_++;
  owned_.emplace_back(go);
  ownedAt_.push_back(go->ownedAt_);
  ++detail::g_stateEpoch;
}

void Engine::ListComponent(Component* c) {
  c->frameHooks_ = c->FrameHooks();
  c->listedAt_ = nextListed_++;
  components_.push_back(c);
  componentsAt_.push_back(c->listedAt_);
  // A component joining the live list (attached, or copied in by Instantiate) is a state change.
  ++detail::g_stateEpoch;
  if (c->frameHooks_ & Component::kUpdates) {
    updaters_.push_back(c);
    updatersAt_.push_back(c->listedAt_);
  }
  if (c->frameHooks_ & Component::kLateUpdates) {
    lateUpdaters_.push_back(c);
    lateUpdatersAt_.push_back(c->listedAt_);
  }
}

void Engine::OnComponentAttached(Component* c) {
  ListComponent(c);
  pendingStart_.push_back(c);
  if (c->owner_->activeInHierarchy()) {
    if (deferAwake_ > 0) {
      deferredAwake_.push_back(c);
    } else {
      AwakeAndEnable(c);
    }
  }
}

void Engine::AwakeAndEnable(Component* c) {
  if (c->destroyed_) return;
  HookScope hook(hooks_);
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  if (c->enabled_ && !c->enabledCalled_ && !c->destroyed_ && c->owner_->activeInHierarchy()) {
    c->enabledCalled_ = true;
    c->OnEnable();
  }
}

void Engine::Disable(Component* c) {
  if (c->enabledCalled_) {
    HookScope hook(hooks_);
    c->enabledCalled_ = false;
    c->OnDisable();
  }
}

void Engine::ActivateTree(GameObject* go) {
  if (!go->active_ || go->destroyedNow_) return;
  HookScope hook(hooks_);
  for (size_t i = 0; i < go->components_.size(); ++i) {
    // An Awake or OnEnable may deactivate or destroy the object: the rest wait for the next activation.
    if (go->destroyedNow_ || !go->activeInHierarchy()) return;
    Component* c = go->components_[i].get();
    if (deferAwake_ > 0 && !c->awoken_) {
      deferredAwake_.push_back(c);
    } else {
      AwakeAndEnable(c);
    }
  }
  for (size_t i = 0; i < go->transform_->children_.size(); ++i) {
    if (go->destroyedNow_ || !go->activeInHierarchy()) return;
    ActivateTree(go->transform_->children_[i]->owner_);
  }
}

void Engine::OnActiveChanged(GameObject* go, bool nowActive) {
  if (nowActive) {
    ActivateTree(go);
  } else {
    // Deactivation walks the subtree that was active a moment ago. By index: an OnDisable may add
    // components or move children.
    HookScope hook(hooks_);
    for (size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      Disable(c);
      routines_.StopAllOf(c);
    }
    for (size_t i = 0; i < go->transform_->children_.size(); ++i) {
      GameObject* child = go->transform_->children_[i]->owner_;
      if (child->active_) OnActiveChanged(child, false);
    }
  }
}

void Engine::OnEnabledChanged(Component* c) {
  if (!c->owner_->activeInHierarchy()) return;
  if (c->enabled_) {
    if (deferAwake_ > 0 && !c->awoken_) return;  // the builder's Awake pass enables it
    AwakeAndEnable(c);
  } else {
    Disable(c);
  }
}

void Engine::ScheduleDestroy(GameObject* go, float delay) {
  if (!go || go->destroyedNow_) return;
  if (go->isTemplate() && !go->templateRoot_) {
    // Children of templates go at once: templates are never part of a frame.
    DestroyNow(go);
    return;
  }
  if (delay > 0) {
    go->destroyAt_ = clock_.time + delay;
    delayedDestroys_.push_back(go->handle());
    return;
  }
  if (go->pendingDestroy_) return;
  go->pendingDestroy_ = true;
  ++detail::g_stateEpoch;
  destroyQueue_.push_back(go->handle());
}

void Engine::ScheduleDestroy(Component* c) {
  if (!c || c->pendingDestroy_) return;
  c->pendingDestroy_ = true;
  ++detail::g_stateEpoch;
  componentDestroyQueue_.push_back(c->handle());
}

void Engine::DestroyNow(GameObject* go) {
  if (!go || go->destroyedNow_) return;
  DestroyTree(go);
  // Handles already read as none; the memory waits while anything could still be walking it.
  dirty_ = true;
  CompactIfIdle();
}

void Engine::TeardownComponent(Component* c, bool retire) {
  if (c->destroyed_) return;
  HookScope hook(hooks_);
  Disable(c);
  c->destroyed_ = true;
  deadComponents_.push_back(c);
  if (retire) loneOwners_.push_back(c->owner_);
  if (c->awoken_) c->OnDestroy();
  routines_.StopAllOf(c);
  if (retire) c->Retire();
  dirty_ = true;
}

void Engine::Teardown(GameObject* root) {
  if (root->destroyedNow_) return;
  // The tree that goes is the one standing now: mark all of it before any hook runs, so a hook that
  // reparents or destroys a sibling cannot make the walk skip or repeat one.
  const size_t begin = teardown_.size();
  struct Pop {  // keeps the stack balanced if a hook throws
    std::vector<GameObject*>& v;
    size_t to;
    ~Pop() { v.resize(to); }
  } pop{teardown_, begin};
  root->destroyedNow_ = root->pendingDestroy_ = true;
  ++detail::g_stateEpoch;
  teardown_.push_back(root);
  deadObjects_.push_back(root);
  for (size_t i = begin; i < teardown_.size(); ++i) {
    for (Transform* t : teardown_[i]->transform_->children_) {
      GameObject* child = t->owner_;
      if (child->destroyedNow_) continue;
      child->destroyedNow_ = child->pendingDestroy_ = true;
      teardown_.push_back(child);
      deadObjects_.push_back(child);
    }
  }
  // Parents before children, so a parent's OnDestroy still sees its children. Nested teardowns from
  // hooks push past `end` and pop back before returning.
  const size_t end = teardown_.size();
  for (size_t i = begin; i < end; ++i) {
    GameObject* go = teardown_[i];
    for (auto& m : moduleList_) m->OnObjectDestroyed(go);
    for (size_t k = 0; k < go->components_.size(); ++k) TeardownComponent(go->components_[k].get(), false);
  }
  // Every handle into the tree reads as none from here; memory goes at the next Compact.
  for (size_t i = begin; i < end; ++i) {
    GameObject* go = teardown_[i];
    for (auto& c : go->components_) c->Retire();
    go->transform_->Retire();
    go->Retire();
  }
  dirty_ = true;
}

void Engine::DestroyTree(GameObject* go) {
  if (go->transform_->parent_) {
    std::erase(go->transform_->parent_->children_, go->transform_.get());
    go->transform_->parent_ = nullptr;
    ++detail::g_hierarchyEpoch;
    go->RefreshActive();
  }
  Teardown(go);
}

void Engine::FlushDestroys() {
  if (destroyQueue_.empty() && componentDestroyQueue_.empty() && !dirty_) return;
  // OnDestroy may destroy more: keep going until both queues are empty.
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    for (size_t i = 0; i < componentDestroyQueue_.size(); ++i) {
      if (auto* c = static_cast<Component*>(Object::Resolve(componentDestroyQueue_[i]))) TeardownComponent(c, true);
    }
    componentDestroyQueue_.clear();
    for (size_t i = 0; i < destroyQueue_.size(); ++i) {
      if (auto* go = static_cast<GameObject*>(Object::Resolve(destroyQueue_[i]))) {
        if (!go->destroyedNow_) DestroyTree(go);
      }
    }
    destroyQueue_.clear();
  }
  routines_.Sweep();
  Compact();
  dirty_ = false;
}

void Engine::Compact() {
  // Only what was torn down since the last compaction can be dead. The lists drop those entries,
  // found by their listing serials (by address in the two short start lists), without reading the
  // memory of every live one.
  if (!deadComponents_.empty()) {
    deadSerials_.clear();
    for (Component* c : deadComponents_)
      if (c->listedAt_) deadSerials_.push_back(c->listedAt_);  // (a template's are never listed)
    std::sort(deadSerials_.begin(), deadSerials_.end());
    EraseSerials(components_, componentsAt_, deadSerials_);
    EraseSerials(updaters_, updatersAt_, deadSerials_);
    EraseSerials(lateUpdaters_, lateUpdatersAt_, deadSerials_);
    std::sort(deadComponents_.begin(), deadComponents_.end());
    auto dead = [&](Component* c) { return std::binary_search(deadComponents_.begin(), deadComponents_.end(), c); };
    std::erase_if(pendingStart_, dead);
    std::erase_if(deferredAwake_, dead);
    // Components destroyed on their own leave their object now (the others go with their object).
    for (GameObject* o : loneOwners_) {
      if (o->destroyedNow_) continue;
      std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyed_; });
    }
    deadComponents_.clear();
    loneOwners_.clear();
  }
  if (deadObjects_.empty()) return;
  // Children of dying objects were detached from the world with them; unlink them from each other
  // so no transform outlives a parent pointer.
  for (GameObject* o : deadObjects_) {
    // (a child made under a dying object by a teardown hook outlives it, now a root of its own)
    for (Transform* t : o->transform_->children_) {
      t->parent_ = nullptr;
      t->owner_->RefreshActive();
    }
    ++detail::g_hierarchyEpoch;
    o->transform_->children_.clear();
    if (o->transform_->parent_ && !o->transform_->parent_->owner_->destroyedNow_) {
      std::erase(o->transform_->parent_->children_, o->transform_.get());
    }
    o->transform_->parent_ = nullptr;
    ++detail::g_hierarchyEpoch;
  }
  deadSerials_.clear();
  for (GameObject* o : deadObjects_) deadSerials_.push_back(o->ownedAt_);
  std::sort(deadSerials_.begin(), deadSerials_.end());
  deadObjects_.clear();
  EraseSerials(owned_, ownedAt_, deadSerials_);
}

GameObject* Engine::Clone(const GameObject* original, Transform* parent, const Vec3* worldPosition,
                          const Quat* worldRotation) {
  if (!original) throw std::invalid_argument("Instantiate of a null object");
  CloneMap map;
  std::vector<GameObject*> made;
  std::vector<Component*> madeComponents;
  std::function<GameObject*(const GameObject*, Transform*)> copy = [&](const GameObject* src, Transform* p) {
    auto* go = new GameObject(src->name);
    go->tag = src->tag;
    go->layer = src->layer;
    go->active_ = src->active_;
    ++detail::g_hierarchyEpoch;
    go->RefreshActive();
    go->ownedAt_ = nextOwned_++;
    owned_.emplace_back(go);
    ownedAt_.push_back(go->ownedAt_);
    made.push_back(go);
    map.Add(src, go);
    map.Add(src->transform_.get(), go->transform_.get());
    Transform* t = go->transform_.get();
    // Through the setters so the move epoch sees the new transforms.
    t->SetLocalPosition(src->transform_->localPosition_);
    t->SetLocalRotation(src->transform_->localRotation_);
    t->SetLocalScale(src->transform_->localScale_);
    if (p) {
      t->parent_ = p;
      t->Touch();
      ++detail::g_hierarchyEpoch;
      p->children_.push_back(t);
      go->RefreshActive();
    }
    for (const auto& c : src->components_) {
      if (c->pendingDestroy_ || c->destroyed_) continue;
      std::unique_ptr<Component> cc = c->Clone();
      cc->owner_ = go;
      cc->activeKept_ = go->activeInHierarchy_;
      map.Add(c.get(), cc.get());
      madeComponents.push_back(cc.get());
      go->components_.push_back(std::move(cc));
    }
    for (Transform* child : src->transform_->children_) copy(child->owner_, t);
    return go;
  };
  GameObject* root = copy(original, nullptr);
  for (Component* c : madeComponents) c->RemapRefs(map);
  if (parent) {
    root->transform_->parent_ = parent;
    root->transform_->Touch();
    ++detail::g_hierarchyEpoch;
    parent->children_.push_back(root->transform_.get());
    root->RefreshActive();
  }
  if (worldPosition) root->transform_->SetPosition(*worldPosition);
  if (worldRotation) root->transform_->SetRotation(*worldRotation);
  if (root->isTemplate()) return root;
  for (Component* c : madeComponents) {
    ListComponent(c);
    pendingStart_.push_back(c);
  }
  if (root->activeInHierarchy()) ActivateTree(root);
  return root;
}

void Engine::ForEachLive(const std::function<void(Component*)>& fn, bool includeInactive) {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c->destroyed_ || c->pendingDestroy_ || c->owner_->pendingDestroy_) continue;
    if (!includeInactive && !c->owner_->activeInHierarchy()) continue;
    fn(c);
  }
}

// ---- free functions ----

void ForEachLiveComponent(const std::function<void(Component*)>& fn, bool includeInactive) {
  Engine::Get().ForEachLive(fn, includeInactive);
}

void Destroy(GameObject* obj, float delaySeconds) { Engine::Get().ScheduleDestroy(obj, delaySeconds); }
void Destroy(Component* c) { Engine::Get().ScheduleDestroy(c); }
void DestroyImmediate(GameObject* obj) { Engine::Get().DestroyNow(obj); }

void DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  obj->transform()->root()->gameObject()->dontDestroyOnLoad_ = true;
}

std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  Engine::Get().ForEachObject([&](GameObject* go) {
    if (go->tag == tag && go->activeInHierarchy() && !PendingInHierarchy(go)) out.push_back(go);
  });
  return out;
}

GameObject* FindWithTag(std::string_view tag) {
  GameObject* found = nullptr;
  Engine::Get().ForEachObject([&](GameObject* go) {
    if (!found && go->tag == tag && go->activeInHierarchy() && !PendingInHierarchy(go)) found = go;
  });
  return found;
}

GameObject* FindObjectByName(std::string_view name, bool includeInactive) {
  GameObject* found = nullptr;
  Engine::Get().ForEachObject([&](GameObject* go) {
    if (!found && go->name == name && !go->pendingDestroy() && (includeInactive || go->activeInHierarchy())) found = go;
  });
  return found;
}

// ---- time ----

float Time::deltaTime() { return Engine::Get().clock().deltaTime; }
float Time::unscaledDeltaTime() { return Engine::Get().clock().unscaledDeltaTime; }
double Time::time() { return Engine::Get().clock().time; }
double Time::unscaledTime() { return Engine::Get().clock().unscaledTime; }
double Time::realtimeSinceStartup() { return Engine::Get().clock().realtime; }
float Time::timeScale() { return Engine::Get().clock().timeScale; }
void Time::SetTimeScale(float s) { Engine::Get().clock().timeScale = std::max(0.0f, s); }
uint64_t Time::frameCount() { return Engine::Get().clock().frameCount; }
int Time::targetFrameRate() { return Engine::Get().clock().targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { Engine::Get().clock().targetFrameRate = fps; }

}  // namespace tv
