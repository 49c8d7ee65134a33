/*
 * Computes world poses by combining local ones up the chain of parents, and keeps each object's
 * effective active state in step with its ancestors. Setters write local fields, then stamp the
 * transform with a new move epoch; the matrix, rotation and scale getters reuse their last answer
 * while no stamp on the chain is newer. Changes of parent, active flag or component also raise
 * shared epochs that outside caches can compare. The engine hears of activation, enabling and
 * attachment last, once the fields agree, and not at all for objects inside a template.
 */
#include "platform/engine/game_object.h"

#include <algorithm>

#include "platform/engine/engine.h"

namespace tv {
namespace {
// Starts at 1 because 0 means "never worked out" in the kept poses. A pose kept at 1 goes stale
// with the first move on its chain, stamped 2 or higher.
uint64_t g_moveEpoch = 1;
// Stamps the transform that changed with the new epoch: a pose cache compares the stamps along a
// chain of parents with the epoch it was made at.
inline void Moved(uint64_t& stamp) { stamp = ++g_moveEpoch; }
}  // namespace

// ---- Transform ----

uint64_t Transform::MoveEpoch() { return g_moveEpoch; }

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  Moved(moveStamp_);
}
void Transform::SetLocalRotation(const Quat& q) {
  // Normalized so that repeated Rotate calls, each multiplying onto the last result, do not drift
  // away from unit length.
  localRotation_ = glm::normalize(q);
  Moved(moveStamp_);
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  Moved(moveStamp_);
}

Mat4 Transform::localMatrix() const {
  // Scale acts first, then rotation, then translation: unrotated, with scale 2 and position
  // (1,0,0), the local point (1,0,0) lands at (3,0,0).
  Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_);
  return glm::scale(m, localScale_);
}

// The world matrix is the parent's world matrix times the local one, kept until this transform or
// an ancestor changes (their stamps say so), so a crowd of siblings shares one walk up the tree.
Mat4 Transform::localToWorldMatrix() const {
  // An unrelated object's move raises the global epoch but no stamp on this chain, so a matrix
  // kept at 7 still holds; a parent stamped 8 makes it stale.
  if (worldAt_ != 0 && !MovedSince(worldAt_)) return world_;
  world_ = parent_ ? parent_->localToWorldMatrix() * localMatrix() : localMatrix();
  worldAt_ = g_moveEpoch;
  return world_;
}

void Transform::Touch() { Moved(moveStamp_); }

Vec3 Transform::position() const {
  if (!parent_) return localPosition_;
  return Vec3(parent_->localToWorldMatrix() * Vec4(localPosition_, 1.0f));
}

// Both are kept, like the world matrix, until this transform or an ancestor changes; worked out
// again the same way (the walk up the parents), so a kept answer is the one the walk gives.
Quat Transform::rotation() const {
  if (!parent_) return localRotation_;
  if (rotationAt_ != 0 && !MovedSince(rotationAt_)) return rotation_;
  Quat q = localRotation_;
  for (const Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  rotation_ = q;
  rotationAt_ = g_moveEpoch;
  return q;
}

Vec3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  if (scaleAt_ != 0 && !MovedSince(scaleAt_)) return scale_;
  Vec3 s = localScale_;
  // Multiplied per axis without regard to rotation: a unit-scale child turned 90 degrees under a
  // parent scaled (2,1,1) still reports (2,1,1).
  for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
  scale_ = s;
  scaleAt_ = g_moveEpoch;
  return s;
}

void Transform::SetPosition(const Vec3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Moved(moveStamp_);
}

void Transform::SetRotation(const Quat& q) {
  // World rotation is the parent's times the local one, so the parent's inverse goes on the left.
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * q : q);
  Moved(moveStamp_);
}

void Transform::Translate(const Vec3& delta, Space space) {
  if (space == Space::Self) {
    // The delta is turned but not scaled: under a parent scaled by 2, (0,0,1) still moves one
    // world unit.
    SetPosition(position() + rotation() * delta);
  } else {
    SetPosition(position() + delta);
  }
}

void Transform::Rotate(const Vec3& e, Space space) {
  Quat r = EulerToQuat(e);
  // Multiplying on the right turns about the object's own axes, on the left about the world's.
  if (space == Space::Self) {
    SetLocalRotation(localRotation_ * r);
  } else {
    SetRotation(r * rotation());
  }
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& up) {
  SetRotation(LookRotation(worldPoint - position(), up));
}

Vec3 Transform::TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1.0f)); }
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  return Vec3(glm::inverse(localToWorldMatrix()) * Vec4(p, 1.0f));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->IsChildOf(this)) return;  // would make a cycle
  GameObject* go = owner_;
  bool wasActive = go->activeInHierarchy();
  // The world pose has to be read while parent_ still leads to the old ancestors.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  ++detail::g_hierarchyEpoch;
  if (parent_) parent_->children_.push_back(this);
  go->RefreshActive();
  if (worldPositionStays) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(wp) : wp;
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * wr : wr);
    // Dividing by the new parent's scale keeps the world size: 6 under a parent of 2 becomes 3. An
    // axis where the parent's scale is 0 takes the world value undivided.
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3(1);
    localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z);
  }
  // Stamped even when the local pose is kept, since the new parent alone can move this object and
  // its descendants in the world.
  Moved(moveStamp_);
  if (Engine* e = Engine::Current(); e && !go->isTemplate()) {
    bool nowActive = go->activeInHierarchy();
    if (nowActive != wasActive) e->OnActiveChanged(go, nowActive);
  }
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& c = parent_->children_;
  return int(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::SetSiblingIndex(int i) {
  if (!parent_) return;
  auto& c = parent_->children_;
  std::erase(c, this);
  // The size no longer counts this transform: of three siblings two are left here, so the highest
  // index is 2. SetAsLastSibling relies on this clamp.
  i = std::clamp(i, 0, int(c.size()));
  c.insert(c.begin() + i, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

bool Transform::IsChildOf(const Transform* other) const {
  // Starts at this transform, so it counts as its own child.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

Transform* Transform::Find(std::string_view childName) const {
  for (Transform* c : children_)
    if (c->owner_->name == childName) return c;
  return nullptr;
}

// ---- Component ----

Component::~Component() = default;

Transform* Component::transform() const { return owner_ ? owner_->transform() : nullptr; }
// name() and tag() need an attached component; transform() and CompareTag answer null or false
// without an owner.
const std::string& Component::name() const { return owner_->name; }
const std::string& Component::tag() const { return owner_->tag; }
bool Component::CompareTag(std::string_view t) const { return owner_ && owner_->tag == t; }

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  ++detail::g_stateEpoch;
  if (Engine* e = Engine::Current(); e && owner_ && !owner_->isTemplate()) e->OnEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
  // A template's own flags may still read active, hence the separate test.
  return enabled_ && owner_ && !owner_->isTemplate() && owner_->activeInHierarchy();
}

RoutineHandle Component::StartRoutine(Routine r) {
  Engine& e = Engine::Get();
  // Only the owner's state counts, so a disabled component on an active object can still start
  // routines.
  if (!owner_ || owner_->isTemplate() || !owner_->activeInHierarchy()) return {};
  return e.routines().Start(this, std::move(r));
}
void Component::StopRoutine(RoutineHandle h) { Engine::Get().routines().Stop(h, this); }
void Component::StopAllRoutines() { Engine::Get().routines().StopAllOf(this); }

// ---- GameObject ----

GameObject::GameObject(std::string n) : name(std::move(n)), transform_(std::make_unique<Transform>(this)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Transform* parent) {
  Engine& e = Engine::Get();
  auto* go = new GameObject(std::move(name));
  e.OnObjectCreated(go);
  if (parent) {
    // Linked directly instead of through SetParent: the new object has no world pose to preserve,
    // and its identity local pose puts it at the parent's origin.
    go->transform_->parent_ = parent;
    ++detail::g_hierarchyEpoch;
    parent->children_.push_back(go->transform_.get());
    go->RefreshActive();
    Moved(go->transform_->moveStamp_);
  }
  return go;
}

GameObject* GameObject::CreateTemplate(std::string name) {
  Engine& e = Engine::Get();
  auto* go = new GameObject(std::move(name));
  // Set before the engine is told, so it can already recognize a template.
  go->templateRoot_ = true;
  e.OnObjectCreated(go);
  return go;
}

void GameObject::RefreshActive() {
  const Transform* parent = transform_->parent_;
  const bool active = active_ && (!parent || parent->owner_->activeInHierarchy_);
  // Children depend on this object only through activeInHierarchy_, so an unchanged answer ends
  // the walk. When a parent is switched on, a child whose own flag is off stays inactive and its
  // subtree is not visited.
  if (active == activeInHierarchy_) return;
  activeInHierarchy_ = active;
  for (const auto& c : components_) c->activeKept_ = active;
  for (Transform* child : transform_->children_) child->owner_->RefreshActive();
}

bool GameObject::isTemplate() const {
  for (const Transform* t = transform_.get(); t; t = t->parent_)
    if (t->owner_->templateRoot_) return true;
  return false;
}

void GameObject::SetActive(bool active) {
  if (active_ == active) return;
  bool was = activeInHierarchy();
  active_ = active;
  ++detail::g_stateEpoch;
  ++detail::g_hierarchyEpoch;
  RefreshActive();
  if (isTemplate()) return;
  bool now = activeInHierarchy();
  // Under an inactive parent the own flag changes but the effective state does not, so the engine
  // is not called.
  if (was != now)
    if (Engine* e = Engine::Current()) e->OnActiveChanged(this, now);
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  // Owner, active state and list entry are all in place before the engine is told, so code it runs
  // can already use gameObject() and GetComponent.
  raw->owner_ = this;
  raw->activeKept_ = activeInHierarchy_;
  components_.push_back(std::move(c));
  ++detail::g_stateEpoch;
  if (!isTemplate()) Engine::Get().OnComponentAttached(raw);
}

// ---- free functions ----

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  return Engine::Get().Clone(original, parent);
}

GameObject* Instantiate(const GameObject* original, const Vec3& position, const Quat& rotation,
                        Transform* parent) {
  // The pose is applied before the copy wakes, so Awake sees it.
  return Engine::Get().Clone(original, parent, &position, &rotation);
}

}  // namespace tv
