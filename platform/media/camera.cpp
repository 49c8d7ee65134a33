// The camera: projection, the z-mirrored view, world and screen points.

#include "platform/media/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/input.h"

namespace tv {

namespace {
// Maps points between world, viewport and screen space and builds the matrices for drawing. The
// world and viewport conversions start from the camera's pose, and the screen versions go through
// viewport space, so the perspective maths sits in one pair of methods. Enabling a camera puts it
// on the active list that main() searches.
struct Pose {
  Vec3 position{0};
  Quat rotation{1, 0, 0, 0};
};
Pose PoseOf(const Camera& c) {
  // A camera without an object acts as if at the origin, unrotated.
  if (!c.gameObject()) return {};
  return {c.transform()->position(), c.transform()->rotation()};
}
}  // namespace

Camera::Camera() : serial_(NextMediaSerial()) {}

Camera::Camera(const Camera& o)
    : Behaviour<Camera>(o),
      fieldOfView(o.fieldOfView),
      nearClip(o.nearClip),
      farClip(o.farClip),
      backgroundColor(o.backgroundColor),
      serial_(NextMediaSerial()) {}

Camera::~Camera() { ActiveList<Camera>::Remove(this); }

void Camera::OnEnable() { ActiveList<Camera>::Add(this); }
void Camera::OnDisable() { ActiveList<Camera>::Remove(this); }

Camera* Camera::main() {
  const auto& all = Active();
  for (Camera* c : all)
    if (c->gameObject() && c->gameObject()->CompareTag("MainCamera")) return c;
  return all.empty() ? nullptr : all.front();
}

float Camera::screenAspect() {
  const int h = Screen::height();
  // Converting to float first matters: 1920 by 1080 gives 1.78, where integer division would give
  // 1.
  return h > 0 ? float(Screen::width()) / float(h) : 1.0f;
}

Mat4 Camera::projectionMatrix(float aspect) const {
  return glm::perspective(fieldOfView * kDeg2Rad, aspect > 0 ? aspect : 1.0f, nearClip, farClip);
}

Mat4 Camera::viewMatrix() const {
  const Pose p = PoseOf(*this);
  const Mat4 pose = glm::translate(Mat4(1.0f), p.position) * glm::mat4_cast(p.rotation);
  // The mirror is applied last, in camera space: a point 5 units ahead has z 5 after the inverse
  // and -5 after the mirror.
  return glm::scale(Mat4(1.0f), Vec3(1, 1, -1)) * glm::inverse(pose);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Pose p = PoseOf(*this);
  const Vec3 local = glm::conjugate(p.rotation) * (world - p.position);  // x right, y up, z forward
  const float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
  float depth = local.z;
  // Only the divisor is kept away from zero; the returned z is the real depth. Behind the camera
  // it is negative and x and y come out flipped, so callers must check z before using them.
  const float d = std::abs(depth) < 1e-6f ? (depth < 0 ? -1e-6f : 1e-6f) : depth;
  const float ndcX = local.x / (d * tanHalf * screenAspect());
  // With a 60 degree view tanHalf is about 0.577, so a point 5.77 up at depth 10 gives 1, the top
  // edge.
  const float ndcY = local.y / (d * tanHalf);
  return {ndcX * 0.5f + 0.5f, ndcY * 0.5f + 0.5f, depth};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
  const Pose p = PoseOf(*this);
  const float tanHalf = std::tan(fieldOfView * 0.5f * kDeg2Rad);
  const float ndcX = viewport.x * 2.0f - 1.0f;
  const float ndcY = viewport.y * 2.0f - 1.0f;
  const Vec3 local(ndcX * tanHalf * screenAspect() * viewport.z, ndcY * tanHalf * viewport.z, viewport.z);
  return p.position + p.rotation * local;
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
  return {s.x / float(std::max(1, Screen::width())), s.y / float(std::max(1, Screen::height())), s.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
  return {v.x * float(Screen::width()), v.y * float(Screen::height()), v.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vec2& viewport) const {
  const Pose p = PoseOf(*this);
  // A depth of 0 would collapse to the camera's own position and leave no direction, so this needs
  // a positive nearClip.
  const Vec3 onNear = ViewportToWorldPoint(Vec3(viewport, nearClip));
  return {onNear, Normalized(onNear - p.position)};
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
  const Vec3 v = ScreenToViewportPoint(Vec3(screen, 0));
  return ViewportPointToRay(Vec2(v.x, v.y));
}

}  // namespace tv
