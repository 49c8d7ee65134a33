#pragma once
// Declarative looping motion of the things on the road: each moving object carries one
// LevelAnimations whose kind starts a looping tween on the object's own transform on its first
// frame (sliding spikes, saws, hammers, rollers, spinning keys, a bouncing key box, a pulsing
// button). Nothing steers it afterwards except the breakable obstacles, which may kill or pin it.
//
// `moveSpeed` is a duration despite its name: the seconds of one move leg or one rotation cycle.

#include "platform/engine/game_object.h"
#include "platform/tween/tween.h"

class LevelAnimations : public tv::Behaviour<LevelAnimations> {
 public:
  enum class AnimationObjects : int {
    None = 0,
    SpikeMove = 1,
    CircleSawMove = 2,
    CircleSawRotate = 3,
    CircleSawRotateY = 4,
    SpinStickSpike = 5,
    SpikeMoveZ = 6,
    Hammer = 7,
    SwingSpike = 8,
    CyclinderRoll = 9,
    CyclinderRollY = 10,
    SpikeJump = 11,
    CubeRotate = 12,
    KeyRotate = 13,
    KeyBoxAnimate = 14,
    ButtonScaleAnimate = 15,
  };

  // Editor values.
  float MovePosStartX = 0;  // first target of the back-and-forth move (local z for SpikeMoveZ)
  float MovePosEndX = 0;    // second target, and where the object starts
  float MovePosStartY = 0;  // second target of the vertical jump
  float MovePosEndY = 0;    // first target of the vertical jump
  float moveSpeed = 1;
  AnimationObjects ObjectAnimate = AnimationObjects::None;

  // The running sequences (the breakable-obstacle code kills some of them).
  tv::Sequence SpikeMoveSequence, SpikeMoveZSequence, CircleSawMoveSequence, HammerSequence, SwingSpikeSequence,
      SpikeJumpSequence;

  void Start() override;
  // Pins the local rotation at zero with a zero-length rotation that loops forever.
  void StopAnimationRotation();

 private:
  tv::Sequence BackAndForthX(bool alongZ);
};
