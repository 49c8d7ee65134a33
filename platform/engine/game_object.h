#pragma once
// Scene objects: a GameObject carries one Transform and a list of Components.
//
// Lifecycle of a component (pinned by tests/platform/engine/lifecycle_test.cpp):
//   Awake       when it joins an active object (at the end of a scene build for scene objects,
//               after the copy for instantiated ones, on first activation for inactive ones)
//   OnEnable    after Awake, and whenever it or its object becomes enabled/active again
//   Start       before its first Update, at the start phase of the frame after it was created;
//               never for a component whose object was marked for destruction before that
//   Update, LateUpdate   every frame while enabled and active
//   OnDisable   when it or its object is disabled/deactivated, and before OnDestroy
//   OnDestroy   at the end of the frame in which Destroy was called (or at a scene unload), only
//               for components that had their Awake; handles into the object read as none after it
// Awake/OnEnable deactivating their own object hold back the object's remaining components until
// it is activated again.
// Deactivating an object stops the routines of its components; disabling a component does not.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"
#include "platform/engine/routine.h"

namespace tv {

class GameObject;
class Component;
class Collider;
class Engine;

enum class Space { Self, World };

namespace detail {
inline uint64_t g_watchedEpoch = 1;
inline uint64_t g_stateEpoch = 1;
// Bumped whenever an object's parent or its own active flag changes: caches of what depends on the
// hierarchy (the physics world's queryable flags) hold while it stays.
inline uint64_t g_hierarchyEpoch = 1;
}  // namespace detail

// A plain field (an object's layer, a collider's trigger flag) that reads and assigns like its value
// and counts every change in one shared epoch, so copies of such fields kept for speed (the physics
// world's per-collider layer bits) know when to read them again.
template <class T>
class Watched {
 public:
  Watched(T v = T{}) : v_(v) {}
  Watched(const Watched&) = default;
  Watched& operator=(const Watched& o) { return *this = o.v_; }
  Watched& operator=(T v) {
    if (v != v_) {
      v_ = v;
      ++detail::g_watchedEpoch;
    }
    return *this;
  }
  operator T() const { return v_; }
  T value() const { return v_; }

  // Bumped on every change of any watched field.
  static uint64_t Epoch() { return detail::g_watchedEpoch; }

 private:
  T v_;
};

class Transform final : public Object {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }

  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(EulerToQuat(e)); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& e) { SetRotation(EulerToQuat(e)); }

  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }

  void Translate(const Vec3& delta, Space space = Space::Self);
  void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
  void LookAt(const Vec3& worldPoint, const Vec3& up = Vec3(0, 1, 0));

  Mat4 localMatrix() const;
  Mat4 localToWorldMatrix() const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }

  // Hierarchy. Reparenting is immediate (unlike destruction): a detached child stops counting at once.
  Transform* parent() const { return parent_; }
  Transform* root();
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return int(children_.size()); }
  Transform* GetChild(int i) const { return children_.at(size_t(i)); }
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int i);
  void SetAsLastSibling();
  bool IsChildOf(const Transform* other) const;
  Transform* Find(std::string_view childName) const;

  // Bumped on every change of any transform: lets caches (the physics grid) skip idle frames.
  static uint64_t MoveEpoch();
  // The epoch of this transform's own last change (its local pose or its parent); 0 if never.
  uint64_t moveStamp() const { return moveStamp_; }
  // Whether this transform or any ancestor changed after `epoch`: its world pose then may have.
  bool MovedSince(uint64_t epoch) const {
    for (const Transform* t = this; t; t = t->parent_)
      if (t->moveStamp_ > epoch) return true;
    return false;
  }

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* owner_;
  // What a move writes and the physics sync reads first, side by side.
  Transform* parent_ = nullptr;
  uint64_t moveStamp_ = 0;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable Mat4 world_{1.0f};
  mutable uint64_t worldAt_ = 0;  // the move epoch world_ was computed at; 0: never
  mutable Quat rotation_{1, 0, 0, 0};  // rotation() and lossyScale() as of their epochs; 0: never
  mutable Vec3 scale_{1};
  mutable uint64_t rotationAt_ = 0, scaleAt_ = 0;
  void Touch();                   // counts a change made to the fields directly (the engine's copies)
  std::vector<Transform*> children_;
};

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o) : Object(o), enabled_(o.enabled_) {}
  ~Component() override;

  GameObject* gameObject() const { return owner_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;
  // Destroy(component) was called and the end of the frame has not come yet.
  bool pendingDestroy() const { return pendingDestroy_; }

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Runs r at once up to its first wait; returns none (and drops r) if the object is inactive.
  RoutineHandle StartRoutine(Routine r);
  // Stops a routine this component started; handles of other components' routines are ignored.
  void StopRoutine(RoutineHandle h);
  void StopAllRoutines();

  // Hooks.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& other) {}
  virtual void OnApplicationFocus(bool focused) {}
  virtual void OnApplicationPause(bool paused) {}

  // Copying for templates: Clone makes a copy by the copy constructor; RemapRefs then points the
  // copy's references into the copied tree. Derive from Behaviour<T> to get Clone for free.
  virtual std::unique_ptr<Component> Clone() const = 0;
  virtual void RemapRefs(const CloneMap& map) {}

  // Which of Update and LateUpdate this component's class overrides (bits kUpdates, kLateUpdates):
  // the frame skips the others without looking at their objects. Every hook unless known otherwise.
  static constexpr unsigned kUpdates = 1, kLateUpdates = 2;
  virtual unsigned FrameHooks() const { return kUpdates | kLateUpdates; }

 private:
  friend class GameObject;
  friend class Engine;
  friend class RoutineScheduler;
  GameObject* owner_ = nullptr;
  OwnedRoutines routines_;  // the routines it started that have not been freed yet
  unsigned frameHooks_ = kUpdates | kLateUpdates;  // FrameHooks(), read once the component is attached
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not
  bool destroyed_ = false;      // OnDestroy ran or is scheduled
  bool pendingDestroy_ = false;
  // The owner's activeInHierarchy(), kept current with it: the frame's passes read it beside the
  // flags above instead of from the object.
  bool activeKept_ = false;
  uint64_t listedAt_ = 0;  // the engine's listing serial (its lists hold components in this order)
  bool OwnerActive() const;
};

template <class Derived, class Base = Component>
class Behaviour : public Base {
 public:
  using Base::Base;
  std::unique_ptr<Component> Clone() const override {
    return std::make_unique<Derived>(static_cast<const Derived&>(*this));
  }
  unsigned FrameHooks() const override {
    // A hook named through Derived with Component's own type was overridden by no class in between.
    constexpr bool update = !std::is_same_v<decltype(&Derived::Update), void (Component::*)()>;
    constexpr bool late = !std::is_same_v<decltype(&Derived::LateUpdate), void (Component::*)()>;
    return (update ? Component::kUpdates : 0u) | (late ? Component::kLateUpdates : 0u);
  }
};

namespace detail {
// dynamic_cast<T*> on a component, its answer remembered per class: the cast is worked out once for
// each class of component it meets (as the offset from the component to its T, or "no T"), and is
// a comparison and an addition from then on. For one most-derived class that offset never changes.
// A few dozen classes per T are remembered; past those the cast is made each time.
template <class T>
T* ComponentCast(Component* c) {
  if (!c) return nullptr;
  const std::type_info* type = &typeid(*c);
  if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T>) {
    if (type == &typeid(T)) return static_cast<T*>(c);
  }
  struct Seen {
    const std::type_info* type;
    ptrdiff_t offset;  // PTRDIFF_MIN: not a T
  };
  thread_local std::array<Seen, 48> seen{};
  thread_local size_t count = 0;
  for (size_t i = 0; i < count; ++i)
    if (seen[i].type == type)
      return seen[i].offset == PTRDIFF_MIN ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + seen[i].offset);
  T* t = dynamic_cast<T*>(c);
  if (count < seen.size())
    seen[count++] = {type, t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : PTRDIFF_MIN};
  return t;
}
}  // namespace detail

class GameObject final : public Object {
 public:
  // A new active object in the running scene (or inside a template when its parent is one).
  static GameObject* Create(std::string name, Transform* parent = nullptr);
  // A new inactive template root, owned outside the scene: it survives scene loads, never runs hooks,
  // and is copied by Instantiate.
  static GameObject* CreateTemplate(std::string name);

  std::string name;
  std::string tag = "Untagged";
  Watched<int> layer = 0;

  Transform* transform() const { return transform_.get(); }

  bool activeSelf() const { return active_; }
  // Kept current by every change of an active flag or a parent, for the objects under it only.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Bumped whenever an object or a component is created, an object is activated or deactivated, a
  // component enabled or disabled, or anything is marked for destruction: with MoveEpoch (which
  // counts reparenting) it tells a cache of what queries would find that nothing it read changed.
  static uint64_t StateEpoch() { return detail::g_stateEpoch; }
  void SetActive(bool active);
  bool isTemplate() const;
  bool CompareTag(std::string_view t) const { return tag == t; }
  bool pendingDestroy() const { return pendingDestroy_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = As<T>(c.get()); t && !c->pendingDestroy_) return t;
    return nullptr;
  }
  template <class T>
  static T* As(Component* c) {
    return detail::ComponentCast<T>(c);
  }
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = detail::ComponentCast<T>(c.get()); t && !c->pendingDestroy_) out.push_back(t);
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  ~GameObject() override;

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  friend void DontDestroyOnLoad(GameObject* obj);
  GameObject(std::string n);
  void Attach(std::unique_ptr<Component> c);
  // Works activeInHierarchy_ out again from the parent's and this object's own flag, and passes a
  // change down to the components and children (a subtree whose answer holds is left as it is).
  void RefreshActive();

  std::unique_ptr<Transform> transform_;
  std::vector<std::unique_ptr<Component>> components_;
  bool active_ = true;
  bool activeInHierarchy_ = true;  // active_ here and in every ancestor
  bool templateRoot_ = false;
  bool dontDestroyOnLoad_ = false;
  bool pendingDestroy_ = false;
  bool destroyedNow_ = false;  // torn down; memory freed at the next compaction
  double destroyAt_ = -1;
  uint64_t ownedAt_ = 0;  // the engine's serial for its object list (held in this order)
};

// Creation and destruction, routed to the running engine.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
// Destruction happens at the end of the frame (after `delaySeconds` of scaled time if given).
void Destroy(GameObject* obj, float delaySeconds = 0);
void Destroy(Component* c);
// Right away, with OnDisable/OnDestroy. Never from inside the object's own hooks.
void DestroyImmediate(GameObject* obj);
void DontDestroyOnLoad(GameObject* obj);

// Active objects of the running scene (and survivors) with the tag, in creation order.
std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
GameObject* FindWithTag(std::string_view tag);
// First active object with the name, searching every loaded object.
GameObject* FindObjectByName(std::string_view name, bool includeInactive = false);
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// ---- template definitions ----

inline bool Component::OwnerActive() const { return activeKept_; }

template <class T>
T* Component::GetComponent() const {
  return owner_ ? owner_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return owner_ ? owner_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent() const {
  for (Transform* t = transform(); t; t = t->parent())
    if (T* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy() && !isTemplate()) return nullptr;
  if (T* c = GetComponent<T>()) return c;
  for (Transform* child : transform_->children()) {
    GameObject* go = child->gameObject();
    if (!includeInactive && !go->activeSelf()) continue;
    if (T* c = go->GetComponentInChildren<T>(includeInactive)) return c;
  }
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !active_) return;
  GetComponents<T>(out);
  for (Transform* child : transform_->children()) child->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

// Implemented in engine.cpp over the list of live components.
void ForEachLiveComponent(const std::function<void(Component*)>& fn, bool includeInactive);

template <class T>
T* FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  ForEachLiveComponent(
      [&](Component* c) {
        if (!found)
          if (auto* t = detail::ComponentCast<T>(c)) found = t;
      },
      includeInactive);
  return found;
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  ForEachLiveComponent(
      [&](Component* c) {
        if (auto* t = detail::ComponentCast<T>(c)) out.push_back(t);
      },
      includeInactive);
  return out;
}

}  // namespace tv
