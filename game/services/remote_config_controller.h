#pragma once
// The start-up component that survives scene reloads. It is also the home of the menu coin label,
// the coin and key displays, the key pickup count and the scene reload used by next and retry.
// The remote-configuration fetch and the launch-ad decision join it with the advertising work.

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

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

  void Start() override;
  void OnDestroy() override;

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
