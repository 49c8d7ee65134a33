#pragma once
// The start-up component that survives scene reloads: it silences the engine log, starts the social
// SDK and the service check, fetches remote configuration when the services are available, stores
// the five ad switches and takes the launch-ad decision. It is also the home of the menu coin label,
// the coin and key displays, the key pickup count and the scene reload used by next and retry.
//
// The service check completes on a worker thread; its callback only starts the fetch (and is
// dropped once this component is gone). Everything else runs on the main thread.

#include <optional>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/event.h"
#include "platform/engine/routine.h"
#include "platform/services/remote_config.h"

namespace tv {
class Text;
}

class RemoteConfigController : public tv::Behaviour<RemoteConfigController> {
 public:
  static tv::Ref<RemoteConfigController> instance;

  // Editor references.
  tv::Ref<tv::Text> menuCoinsText;
  tv::Ref<tv::GameObject> coinsObj;   // coin display: shown in the menu and on the end screens
  tv::Ref<tv::GameObject> keysObj;    // key display: its first three children are key images
  tv::Ref<tv::GameObject> commonLoadingPanel;
  std::string keysCollect = "key_collected";  // sprite of a collected key
  std::string keyNotCollect = "key_empty";    // sprite of a key slot not yet filled

  // Last remote values (filled by the remote-configuration assignment).
  int launchAdState = 0, appOpenResumeState = 0, nativeAdStategameover = 0, nativeAdStategameexit = 0,
      bannerAdState = 0;

  // Run when the service check reports every dependency available (wired to ActivateRemoteConfig),
  // and after each activation request (wired to AssignLaunchAdStatusValues).
  tv::Event<> ServicesInitialized;
  tv::Event<> RemoteConfigSuccess;

  void Start() override;
  void OnDestroy() override;

  void InitCallback();
  void ActivateRemoteConfig();
  tv::FetchTask FetchDataAsync();
  void FetchComplete(const tv::FetchTask& task);
  // Stores the five switches in their order and takes the launch-ad decision; a value that is
  // missing or not a decimal integer stops it there (nothing stored, no decision).
  void AssignLaunchAdStatusValues();
  void OnTokenReceived(const std::string& token) {}
  void OnMessageReceived(const std::string& message) {}
  // A decimal integer as the remote values carry it: optional spaces around an optional sign and
  // digits, within 32 bits.
  static std::optional<int> ParseDecimal(const std::string& text);

  // Pays coins: the stored balance is final at once, the menu label counts up over one second.
  void IncreaseTotalCoins(int addCoins);
  // A runner picked up the level's key: one more stored key, drawn when there are at most three.
  void AssignKeysValues();
  // Reloads the gameplay scene: starts the asynchronous load, waits a frame and ends. Run it as a
  // routine of the component that asks for the reload.
  static tv::Routine ChangeScene();

  static void ResetStatics();

 private:
  tv::Routine IncrementCoins(int addCoins);
};
