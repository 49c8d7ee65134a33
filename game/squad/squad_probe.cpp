/*
 * Copies the game's state out of the live singletons into a plain struct. A singleton that does
 * not exist is skipped, so its fields keep their defaults.
 */
#include "game/squad/squad_probe.h"

#include "game/audio/audio_manager.h"
#include "game/flow/ui_manager.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_detection.h"
#include "platform/media/audio_bus.h"
#include "platform/media/audio_source.h"

// The table is indexed by the enum's numeric value, so its order must follow the enum; -1 or 7
// gives UNKNOWN.
const char* GameStateName(int state) {
  static const char* kNames[] = {"MENU", "GAME", "LEVELCOMPLETE", "GAMEOVER", "SETTINGS", "SHOP", "PAUSE"};
  return state >= 0 && state < 7 ? kNames[state] : "UNKNOWN";
}

SquadSnapshot TakeSquadSnapshot() {
  SquadSnapshot s;
  s.state = GameStateName(int(Corvane::UIManager::gameState));
  if (SquadDetection* d = SquadDetection::Instance.get()) s.runners = d->RunnerCount();
  if (SquadController* c = SquadController::instance.get()) {
    const tv::Vec3 p = c->transform()->position();
    s.squadX = p.x;
    s.squadZ = p.z;
  }
  s.toasts = SquadController::toastLog;
  const Audio_Manager* audio = Audio_Manager::instance.get();
  for (const tv::PlayRecord& r : tv::AudioBus::Get().RecentPlays()) {
    if (r.kind == tv::PlayRecord::Kind::Stop) continue;
    std::string name = r.clip;
    if (audio) {
      // The first entry with the clip's name wins; a clip with no entry is reported under its own
      // name.
      for (const Sound& sound : audio->sounds)
        if (sound.Clip && sound.Clip->name == r.clip) {
          name = sound.name;
          break;
        }
    }
    s.sounds.push_back(std::move(name));
  }
  return s;
}
