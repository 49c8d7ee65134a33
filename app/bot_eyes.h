#pragma once
// What the bot sees of the running game, read from the scene without changing it: the squad (place,
// size, radius, how far it may slide), the door pairs ahead with their signs, the hazards and holes
// ahead, and where along the fortress the squad stands (for a readable "stalled at …").
//
// Scan() once the level's road is built (the run has started); Look() every frame after that.

#include <string>
#include <vector>

#include "app/bot.h"
#include "platform/engine/game_object.h"

class Door;
class LevelAnimations;
namespace tv {
class Collider;
}

namespace app {

class BotEyes {
 public:
  // How far ahead the bot looks for door pairs and for hazards (world units).
  static constexpr float kDoorSight = 50;
  static constexpr float kDangerSight = 30;

  // Finds the road's doors, hazards, holes, breakables and the fortress.
  void Scan();
  // The view for this frame; runTime is the game seconds since the run started.
  // Sliding hazards are watched from frame to frame, so a call per frame keeps their direction.
  BotView Look(double runTime);
  // A phrase for where the squad is: "at the boss area", "on the road, 42 units before the finish
  // line", "with no squad".
  std::string Where() const;

  bool HasSquad() const;
  int Runners() const;
  float SquadX() const;
  float SquadZ() const;

 private:
  struct Hazard {
    tv::Ref<tv::Collider> collider;
    tv::Ref<LevelAnimations> animation;
    float lastX = 0;  // sliding hazards: centre at the last look, and which way it was going
    float direction = 0;
    bool seen = false;
  };
  struct Squad {
    float z, radius, speed;
  };
  struct Area {
    std::string name;
    tv::Ref<tv::Transform> transform;
  };
  // Where a hazard can hurt the squad while the squad passes it.
  static BotDanger Reach(Hazard& h, const Squad& squad);

  std::vector<tv::Ref<Door>> doors_;
  std::vector<Hazard> hazards_;
  std::vector<Area> fortress_;  // in road order
};

}  // namespace app
