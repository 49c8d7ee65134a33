/*
 * Starts each tween on the given transform and returns without waiting for it. Only the sway hands
 * its tween back, so a caller can hold on to that one.
 */
#include "game/squad/squad_media.h"

#include "platform/media/text_label_3d.h"
#include "platform/tween/tween.h"

namespace squad_media {

void SetLabelText(tv::TextLabel3D& label, int value) { label.text = std::to_string(value); }
void SetLabelText(tv::TextLabel3D& label, const std::string& text) { label.text = text; }

void MoveLocalY(tv::Transform* t, float y, float seconds) {
  tv::DOLocalMoveY(t, y, seconds).SetEase(tv::EaseType::Linear);
}

void ScaleTo(tv::Transform* t, float uniformScale, float seconds) {
  tv::DOScale(t, tv::Vec3(uniformScale), seconds).SetEase(tv::EaseType::Linear);
}

void MoveX(tv::Transform* t, float x, float seconds) { tv::DOMoveX(t, x, seconds); }

// An even number of loops ends at the starting rotation, an odd one at yaw: 4 loops of 0.2 s take
// 0.8 s before done runs.
tv::Tween SwayYaw(tv::Transform* t, float yaw, float seconds, int loops, std::function<void()> done) {
  return tv::DORotate(t, tv::Vec3(0, yaw, 0), seconds).SetLoops(loops, tv::LoopType::Yoyo).OnComplete(std::move(done));
}

void RotateTo(tv::Transform* t, tv::Vec3 euler, float seconds) { tv::DORotate(t, euler, seconds); }

}  // namespace squad_media
