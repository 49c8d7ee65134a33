#include "game/services/remote_config_controller.h"

#include "game/flow/prefs_manager.h"
#include "game/flow/static_state.h"
#include "game/squad/squad_events.h"
#include "platform/engine/engine.h"
#include "platform/engine/event_hub.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/graphic.h"

tv::Ref<RemoteConfigController> RemoteConfigController::instance;

void RemoteConfigController::ResetStatics() { instance.Reset(); }
const bool kStatics = game::RegisterStaticReset("RemoteConfigController", &RemoteConfigController::ResetStatics);

void RemoteConfigController::Start() {
  tv::Log::SetEnabled(false);
  if (instance && instance.get() != this) {
    tv::Destroy(gameObject());
    return;
  }
  instance = this;
  tv::DontDestroyOnLoad(gameObject());
  // The key counter: a key picked up on the road.
  tv::EventHub::Get().On<KeyCollected>(this, [this](KeyCollected&) { AssignKeysValues(); });
}

void RemoteConfigController::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void RemoteConfigController::AssignKeysValues() {
  const int count = tv::PlayerPrefs::GetInt(Corvane::Keys::kKeys) + 1;
  tv::PlayerPrefs::SetInt(Corvane::Keys::kKeys, count);
  tv::GameObject* keys = keysObj.get();
  if (!keys || count > 3) return;
  for (int i = 0; i < count && i < keys->transform()->childCount(); ++i)
    if (auto* img = keys->transform()->GetChild(i)->gameObject()->GetComponent<tv::Image>()) img->sprite = keysCollect;
}

tv::Routine RemoteConfigController::ChangeScene() {
  tv::SceneManager::LoadSceneAsync(0);
  co_await tv::NextFrame();
}
