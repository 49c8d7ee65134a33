#pragma once
// A text label in the world (the squad's count above the crowd, the door values). The desktop
// draws it from the shared font atlas, centred on the object's position, facing the camera when
// `faceCamera` is set, else lying in the object's x-y plane.

#include <string>

#include "platform/engine/game_object.h"
#include "platform/media/active_list.h"

namespace tv {

class TextLabel3D : public Behaviour<TextLabel3D> {
 public:
  enum class Alignment { Left, Center, Right };

  std::string text;
  Color color = Colors::White;
  int fontSize = 48;             // atlas pixel height: sharpness, not size in the world
  float characterSize = 1.0f;    // height of one line in world units (before the object's scale)
  Alignment alignment = Alignment::Center;
  bool bold = true;
  bool outline = false;
  Color outlineColor = Colors::Black;
  float outlineWidth = 0.08f;    // fraction of the line height
  bool faceCamera = false;
  // A rounded plate behind the text, in its own colour (alpha 0: none), reaching `backgroundPadding`
  // line heights beyond the text on every side, so the text reads over whatever lies behind it.
  Color background{0, 0, 0, 0};
  float backgroundPadding = 0.25f;
  // Drawn after every other label and over the scene, never hidden by what stands in front of it
  // (a count over a crowd whose front rows reach into it).
  bool drawOnTop = false;

  TextLabel3D();
  TextLabel3D(const TextLabel3D& o);
  ~TextLabel3D() override;

  uint64_t serial() const { return serial_; }
  static const std::vector<TextLabel3D*>& Active() { return ActiveList<TextLabel3D>::items(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  uint64_t serial_;
};

}  // namespace tv
