#pragma once
// Short builders for the model matrices the procedural meshes and the scenery are put together from:
// translate, scale and rotate about one axis by degrees.

#include <glm/gtc/matrix_transform.hpp>

#include "platform/engine/math.h"

namespace desktop::xf {

inline tv::Mat4 T(float x, float y, float z) { return glm::translate(tv::Mat4(1), tv::Vec3(x, y, z)); }
inline tv::Mat4 S(float x, float y, float z) { return glm::scale(tv::Mat4(1), tv::Vec3(x, y, z)); }
inline tv::Mat4 S(float s) { return S(s, s, s); }
inline tv::Mat4 RX(float deg) { return glm::rotate(tv::Mat4(1), deg * tv::kDeg2Rad, tv::Vec3(1, 0, 0)); }
inline tv::Mat4 RY(float deg) { return glm::rotate(tv::Mat4(1), deg * tv::kDeg2Rad, tv::Vec3(0, 1, 0)); }
inline tv::Mat4 RZ(float deg) { return glm::rotate(tv::Mat4(1), deg * tv::kDeg2Rad, tv::Vec3(0, 0, 1)); }

}  // namespace desktop::xf
