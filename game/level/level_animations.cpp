/*
 * Turns an animation kind into tweens on the object's own transform. Start reads the kind and the
 * editor values, so they must be set before it runs. Slides, swings and the spike's jump are
 * sequences kept in fields, where other code can reach them; spins, punches and the button pulse
 * are started without keeping a handle.
 */
#include "game/level/level_animations.h"

#include "platform/ui/rect_transform.h"

using Kind = LevelAnimations::AnimationObjects;

namespace {

// A full turn to `euler` (taken literally: 360 is one turn) over d seconds, linear.
tv::Tween Spin(tv::Transform* t, tv::Vec3 euler, float d, bool forever) {
  // The default rotate mode takes the shortest way, where 360 degrees would be no turn at all;
  // this mode keeps the full angle.
  tv::Tween tw = tv::DOLocalRotate(t, euler, d, tv::RotateMode::FastBeyond360);
  tw.SetEase(tv::EaseType::Linear);
  if (forever) tw.SetLoops(-1, tv::LoopType::Restart);
  return tw;
}

// Turns by an amount added to the current local rotation, unlike Spin, whose angles are a target.
tv::Tween AddRotation(tv::Transform* t, tv::Vec3 by, float d) {
  tv::Tween tw = tv::DOLocalRotate(t, by, d, tv::RotateMode::LocalAxisAdd);
  tw.SetEase(tv::EaseType::Flash);
  return tw;
}

}  // namespace

tv::Sequence LevelAnimations::BackAndForthX(bool alongZ) {
  tv::Transform* t = transform();
  tv::Vec3 p = t->localPosition();
  if (alongZ) {
    p.z = MovePosEndX;
  } else {
    p.x = MovePosEndX;
  }
  // The slide begins at its end point, so the second leg finishes where the cycle started and
  // Restart shows no jump. From -3 to 3 with moveSpeed 1, the object starts at 3, reaches -3 after
  // one second and is back at 3 after two. The authored coordinate on that axis is overwritten.
  t->SetLocalPosition(p);
  tv::Sequence seq = tv::DOSequence();
  if (alongZ) {
    seq.Append(tv::DOLocalMoveZ(t, MovePosStartX, moveSpeed).SetEase(tv::EaseType::Linear));
    seq.Append(tv::DOLocalMoveZ(t, MovePosEndX, moveSpeed).SetEase(tv::EaseType::Linear));
  } else {
    seq.Append(tv::DOLocalMoveX(t, MovePosStartX, moveSpeed).SetEase(tv::EaseType::Linear));
    seq.Append(tv::DOLocalMoveX(t, MovePosEndX, moveSpeed).SetEase(tv::EaseType::Linear));
  }
  seq.SetLoops(-1, tv::LoopType::Restart);
  return seq;
}

void LevelAnimations::Start() {
  tv::Transform* t = transform();
  const float d = moveSpeed;
  switch (ObjectAnimate) {
    case Kind::None:
      break;
    case Kind::SpikeMove:
      SpikeMoveSequence = BackAndForthX(false);
      break;
    case Kind::CircleSawMove:
      // The spin is a separate tween outside CircleSawMoveSequence, so killing that sequence ends
      // only the slide.
      Spin(t, tv::Vec3(0, 0, 360), d, true);
      CircleSawMoveSequence = BackAndForthX(false);
      break;
    case Kind::CircleSawRotate:
      // The one spin that does not loop: a single turn, then the saw rests.
      Spin(t, tv::Vec3(0, 0, 360), d, false);
      break;
    case Kind::CircleSawRotateY:
      // The 90 is a target for x, not an added amount, so an object already placed at x 90 keeps a
      // steady tilt while y turns.
      Spin(t, tv::Vec3(90, 360, 0), d, true);
      break;
    case Kind::SpinStickSpike:
      Spin(t, tv::Vec3(0, 360, 0), d, true);
      break;
    case Kind::SpikeMoveZ:
      SpikeMoveZSequence = BackAndForthX(true);
      break;
    case Kind::Hammer: {
      // Four swings adding up to +10 degrees about local x per cycle.
      HammerSequence = tv::DOSequence();
      // Measured from the start, the angle runs 90, 45, 20, 10. The cycle lasts 4 × 0.7 = 2.8
      // seconds whatever moveSpeed says.
      for (float by : {90.0f, -45.0f, -25.0f, -10.0f}) HammerSequence.Append(AddRotation(t, tv::Vec3(by, 0, 0), 0.7f));
      HammerSequence.SetLoops(-1, tv::LoopType::Restart);
      break;
    }
    case Kind::SwingSpike: {
      SwingSpikeSequence = tv::DOSequence();
      // The zero rotations are short rests at the ends of the swing. The half turns cancel out,
      // and a cycle takes 0.1 + 2 + 0.1 + 2 + 0.1 = 4.3 seconds, independent of moveSpeed.
      SwingSpikeSequence.Append(AddRotation(t, tv::Vec3(0), 0.1f));
      SwingSpikeSequence.Append(AddRotation(t, tv::Vec3(0, 0, -180), 2));
      SwingSpikeSequence.Append(AddRotation(t, tv::Vec3(0), 0.1f));
      SwingSpikeSequence.Append(AddRotation(t, tv::Vec3(0, 0, 180), 2));
      SwingSpikeSequence.Append(AddRotation(t, tv::Vec3(0), 0.1f));
      SwingSpikeSequence.SetLoops(-1, tv::LoopType::Restart);
      SwingSpikeSequence.SetRelative(true);
      break;
    }
    case Kind::CyclinderRoll:
      Spin(t, tv::Vec3(360, 90, 0), d, true);
      break;
    case Kind::CyclinderRollY:
      Spin(t, tv::Vec3(0, 360, 90), d, true);
      break;
    case Kind::SpikeJump:
      SpikeJumpSequence = tv::DOSequence();
      // Unlike the slides, the height is not set beforehand, so the first leg leaves from the
      // placed y; placing the object at MovePosStartY makes the loop close without a jump.
      SpikeJumpSequence.Append(tv::DOLocalMoveY(t, MovePosEndY, d).SetEase(tv::EaseType::Linear));
      SpikeJumpSequence.Append(tv::DOLocalMoveY(t, MovePosStartY, d).SetEase(tv::EaseType::Linear));
      SpikeJumpSequence.SetLoops(-1, tv::LoopType::Restart);
      break;
    case Kind::CubeRotate:
      Spin(t, tv::Vec3(0, 0, 360), d, true);
      break;
    case Kind::KeyRotate:
      Spin(t, tv::Vec3(25, 360, 0), d, true);
      break;
    case Kind::KeyBoxAnimate:
      // Three independent loops of 1, 0.75 and 2 seconds overlap, so the combined motion repeats
      // only every 6 seconds.
      tv::DOPunchRotation(t, tv::Vec3(1), 1, 2, 1).SetEase(tv::EaseType::InQuad).SetLoops(-1, tv::LoopType::Restart);
      tv::DOPunchScale(t, tv::Vec3(0, 0.06f, 0), 0.75f, 4, 1)
          .SetEase(tv::EaseType::InQuad)
          .SetLoops(-1, tv::LoopType::Restart);
      // The box hops in place: two jumps of height 5 that land where it stands, wherever it is
      // placed on its road piece, so each loop starts where the last one ended.
      tv::DOLocalJump(t, t->localPosition(), 5, 2, 2).SetEase(tv::EaseType::InQuad).SetLoops(-1, tv::LoopType::Restart);
      break;
    case Kind::ButtonScaleAnimate:
      // The rectangle's scale is its Transform's scale; no easing is set, so the library's default
      // curve applies.
      tv::DOScale(t, tv::Vec3(1.1f), 0.5f).SetLoops(-1, tv::LoopType::Yoyo);
      break;
  }
}

// Kills none of the tweens Start made, and targets rotation only, so a slide or jump goes on.
void LevelAnimations::StopAnimationRotation() {
  tv::DOLocalRotate(transform(), tv::Vec3(0), 0, tv::RotateMode::FastBeyond360)
      .SetEase(tv::EaseType::Linear)
      .SetLoops(-1, tv::LoopType::Restart);
}
