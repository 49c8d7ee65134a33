#pragma once
// The squad scene of squad_fixture.h with the combat pieces: an enemy template and enemy groups,
// the arrow clean-up, a boss template and a fortress with its gates, fireworks, flag, boss figure
// and dance area, and a bare state machine for the sequences that end a level. Statics of the
// game are reset with the squad scene; the fortress answers the squad on the hub.

#include <string>
#include <vector>

#include "support/squad_fixture.h"

class ArrowLaunch;
class BossController;
class BossFight;
class Enemy;
class GroupSpawner;
namespace Corvane {
class UIManager;
}

namespace combattest {

using squadtest::Mask;

enum Layer : int {
  kBossEnemy = 18,
  kDanceFort = 19,
};

struct CombatScene : squadtest::SquadScene {
  explicit CombatScene(uint64_t seed = 1);

  tv::GameObject* enemyTemplate = nullptr;
  tv::GameObject* bossTemplate = nullptr;
  ArrowLaunch* arrows = nullptr;
  // Every sound played by name, in order.
  std::vector<std::string> sounds;

  // A group of `amount` enemies standing at `position` (the template stands at the container's
  // origin): the group root carries the spawner, its child 0 is the container.
  GroupSpawner* AddGroup(int amount, tv::Vec3 position, float detection = 8, float speed = 10);
  std::vector<Enemy*> EnemiesOf(GroupSpawner* group) const;

  // The fortress: boss container at `containerPos` (bosses stand 10 further along z), gates, a
  // gate trigger at gateZ, fireworks, the flag, the boss figure on its perch, the dance area at
  // danceZ and the host's spot in front of the gate.
  BossController* AddFortress(tv::Vec3 containerPos = {0, 0, 10}, float gateZ = 40, float danceZ = 30);
  BossController* fortress = nullptr;
  tv::GameObject* danceArea = nullptr;

  // A state machine without screens (state changes, events, entry delegates).
  Corvane::UIManager* AddStateMachine();
  Corvane::UIManager* ui = nullptr;

  int Count(const std::string& sound) const;
};

}  // namespace combattest
