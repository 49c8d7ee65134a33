#include "game/services/remote_config_controller.h"

#include "game/flow/prefs_manager.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/store/player_prefs.h"
#include "platform/ui/graphic.h"

tv::Ref<RemoteConfigController> RemoteConfigController::instance;

void RemoteConfigController::ResetStatics() { instance.Reset(); }

void RemoteConfigController::Start() {
  tv::Log::SetEnabled(false);
  if (instance && instance.get() != this) {
    tv::Destroy(gameObject());
    return;
  }
  instance = this;
  tv::DontDestroyOnLoad(gameObject());
}

void RemoteConfigController::OnDestroy() {
  if (instance.get() == this) instance.Reset();
}

void RemoteConfigController::AssignKeysValues() {
  const int count = tv::PlayerPrefs::AddInt(Corvane::Keys::kKeys, 1);
  tv::GameObject* keys = keysObj.get();
  if (!keys || count > 3) return;
  for (int i = 0; i < count && i < keys->transform()->childCount(); ++i)
    if (auto* img = keys->transform()->GetChild(i)->gameObject()->GetComponent<tv::Image>()) img->sprite = keysCollect;
}

tv::Routine RemoteConfigController::ChangeScene() {
  tv::SceneManager::LoadSceneAsync(0);
  co_await tv::NextFrame();
}
