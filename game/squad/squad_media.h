#pragma once
// The short tweens and label writes the squad's components use, in one place: the count label and
// door labels, the door sink, the shield bubble scale, the slide to the road centre and the fight
// sway.

#include <functional>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/tween/tween.h"

namespace tv {
class TextLabel3D;
}  // namespace tv

namespace squad_media {

void SetLabelText(tv::TextLabel3D& label, int value);
void SetLabelText(tv::TextLabel3D& label, const std::string& text);

// Linear tweens.
void MoveLocalY(tv::Transform* t, float y, float seconds);
void ScaleTo(tv::Transform* t, float uniformScale, float seconds);
// World x, default easing.
void MoveX(tv::Transform* t, float x, float seconds);
// World rotation to (0, yaw, 0) and back, `loops` legs of `seconds` each (yoyo), then `done`.
tv::Tween SwayYaw(tv::Transform* t, float yaw, float seconds, int loops, std::function<void()> done);
void RotateTo(tv::Transform* t, tv::Vec3 euler, float seconds);

}  // namespace squad_media
