#pragma once
// The camera: where the world is seen from and how it maps to the screen.
//
// Axes as in math.h: the camera looks along its +Z, +X is screen right, +Y screen up. OpenGL's view
// space is right-handed and looks down -Z, so viewMatrix() mirrors z (view = diag(1, 1, -1) *
// inverse(camera pose)); this keeps +X on the right of the screen, and it reverses triangle
// winding: a face wound counter-clockwise seen from outside in world space is clockwise on screen,
// so the front-end culls with glFrontFace(GL_CW) (or draws both sides).
//
// Screen points are pixels with the origin at the bottom-left, y up (as tv::Input reports the
// pointer), sized by Screen::width() x height(); their z is the distance in front of the camera
// along its forward axis. Viewport points are the same in 0..1.

#include "platform/engine/game_object.h"
#include "platform/media/active_list.h"

namespace tv {

struct Ray {
  Vec3 origin{0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Behaviour<Camera> {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000.0f;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

  Camera();
  Camera(const Camera& o);
  ~Camera() override;

  // The first enabled camera (creation order) whose object is tagged "MainCamera", else the first
  // enabled camera, else null.
  static Camera* main();

  // Screen width / height.
  static float screenAspect();

  // OpenGL clip-space projection (glm::perspective) for an aspect of width / height.
  Mat4 projectionMatrix(float aspect) const;
  Mat4 projectionMatrix() const { return projectionMatrix(screenAspect()); }
  // World to OpenGL view space (z mirrored; see the banner). The camera's scale is ignored.
  Mat4 viewMatrix() const;

  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
  Vec3 ScreenToViewportPoint(const Vec3& screen) const;
  Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
  Ray ScreenPointToRay(const Vec2& screen) const;
  Ray ViewportPointToRay(const Vec2& viewport) const;

  uint64_t serial() const { return serial_; }
  static const std::vector<Camera*>& Active() { return ActiveList<Camera>::items(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  uint64_t serial_;
};

}  // namespace tv
