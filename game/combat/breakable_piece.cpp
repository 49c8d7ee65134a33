// "breakable": a deadly obstacle on the Obstacle layer (a saw, a spike bar, a wall) that the rocket
// booster can break: listed as a rocket target while it stands, disarmed by a rocket's hit (its
// collider off, its motion stopped, a burst of debris).
//   {"kind": "breakable", "mesh": "saw", "position": [0, 1.2, 20], "collider": {"radius": 1.2},
//    "animation": {"kind": "CircleSawMove", "movePosStartX": -3, "movePosEndX": 3}}

#include "game/combat/obstacle_break.h"
#include "game/level/piece_kind.h"
#include "platform/media/particle_system.h"

namespace {

void BuildBreakable(tv::GameObject* piece, const pieces::BuildContext& ctx) {
  pieces::BuildContactPiece(piece, ctx, "Obstacle", "Obstacle", false);

  tv::GameObject* fx = tv::GameObject::Create("BreakEffect", piece->transform());
  auto* burst = fx->AddComponent<tv::ParticleSystem>();
  burst->playOnAwake = true;
  burst->loop = false;
  burst->duration = 0.6f;
  burst->emissionRate = 0;
  burst->burstCount = 40;
  burst->startColor = tv::Color(1.0f, 0.6f, 0.2f, 1);
  burst->startLifetime = 0.9f;
  burst->startSpeed = 6;
  burst->startSize = 0.35f;
  burst->gravityModifier = 0.6f;
  burst->maxParticles = 40;
  fx->SetActive(false);

  auto* breaker = piece->AddComponent<ObstacleBreak>();
  breaker->obstaclEffect = fx;
}

const bool kKind = pieces::RegisterPieceKind(pieces::PieceKind("breakable", &BuildBreakable)
                                                 .Keys({"color", "rotation", "scale", "animation"})
                                                 .Requires({"mesh", "collider"}));

}  // namespace
