#pragma once
// Lights for the desktop's shading.

#include "platform/engine/game_object.h"
#include "platform/media/active_list.h"

namespace tv {

// A light for the desktop's shading: directional lights shine along their object's +Z.
class Light : public Behaviour<Light> {
 public:
  enum class Type { Directional, Point };
  Type type = Type::Directional;
  Color color = Colors::White;
  float intensity = 1.0f;
  float range = 10.0f;  // point lights
  Color ambient{0.35f, 0.35f, 0.4f, 1.0f};

  Light();
  Light(const Light& o);
  ~Light() override;

  uint64_t serial() const { return serial_; }
  static const std::vector<Light*>& Active() { return ActiveList<Light>::items(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  uint64_t serial_;
};

}  // namespace tv
