#pragma once
// The game's state machine and its screens. The state and the events are static so every component
// reads and signals them without a reference to the instance; the instance switches the full-screen
// canvases and runs the sequences that open a run and end it in a level complete or a game over.
//
// States: MENU → (start control) GAME → PAUSE at the boss area → GAME after the boss → LEVELCOMPLETE,
// or GAMEOVER from any state; next or retry return to MENU and reload the gameplay scene.

#include <vector>

#include "platform/engine/event.h"
#include "platform/engine/game_object.h"

namespace tv {
class Image;
class Text;
class Tween;
}  // namespace tv

namespace Corvane {

class UIManager : public tv::Behaviour<UIManager> {
 public:
  enum class GameState : int { MENU = 0, GAME = 1, LEVELCOMPLETE = 2, GAMEOVER = 3, SETTINGS = 4, SHOP = 5, PAUSE = 6 };

  // Editor references.
  tv::Ref<tv::GameObject> MENU, GAME, LEVELCOMPLETE, GAMEOVER, SETTINGS;
  tv::Ref<tv::Image> progressBar;
  tv::Ref<tv::Text> levelText;
  tv::Ref<tv::Text> levelnoStart;
  tv::Ref<tv::GameObject> hand;
  tv::Ref<tv::GameObject> squadAmountPlayer;

  // Run time.
  std::vector<tv::Ref<tv::GameObject>> canvases;
  int enemyTotCount = 0;
  int enemyremCount = 0;

  // Process-wide state.
  static GameState gameState;
  static tv::Ref<UIManager> instance;
  static bool isGameStarted;
  static bool isGameCompleted;
  static bool isGameOverRetry;

  // Entry delegates (subscribed by the instance on its first frame).
  static tv::Event<> setMenuDelegate;
  static tv::Event<> setGameDelegate;
  static tv::Event<> setLevelCompleteDelegate;
  static tv::Event<> setGameoverDelegate;
  static tv::Event<> setSettingsDelegate;
  static tv::Event<float> updateProgressBarDelegate;
  // State events.
  static tv::Event<> onMenuSet;
  static tv::Event<> onGameSet;
  static tv::Event<> onLevelCompleteSet;
  static tv::Event<> onGameoverSet;
  static tv::Event<> onGamePauseSet;
  static tv::Event<> onSettingsSet;
  static tv::Event<> onNextLevelButtonPressed;
  static tv::Event<> onRetryButtonPressed;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void SetMenu();
  void SetGame();
  void SetLevelComplete();
  void SetGameover();
  void SetSettings();
  void CloseSettings();
  void NextLevelButtonCallback();
  void RetryButtonCallback();
  void UpdateProgressBar(float value);
  // Activates `toShow` and deactivates every other entry; with no `toShow` every entry goes off.
  static void ShowCanvas(const std::vector<tv::Ref<tv::GameObject>>& cgs, tv::GameObject* toShow);

  static bool IsGame() { return gameState == GameState::GAME; }
  static bool IsLevelComplete() { return gameState == GameState::LEVELCOMPLETE; }
  static bool IsGameover() { return gameState == GameState::GAMEOVER; }
  static bool IsGamePause() { return gameState == GameState::PAUSE; }

  // Clears the statics and every event list (tests, and a fresh start of the game in one process).
  static void ResetStatics();

 private:
  tv::Routine AdsShowWaitTime();
  tv::Routine ShowNextLevelButton();
  tv::Routine ShowGameover();
  void PulseCoinDisplay();

  std::vector<tv::EventToken> setTokens_;
};

}  // namespace Corvane
