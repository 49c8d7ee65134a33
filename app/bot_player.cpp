#include "app/bot_player.h"

#include <algorithm>
#include <cmath>

#include "game/combat/arrow_launch.h"
#include "game/combat/boss_controller.h"
#include "game/combat/rocket_launch.h"
#include "game/economy/player_manager.h"
#include "game/squad/squad_controller.h"
#include "game/flow/ui_manager.h"
#include "game/scene/game_bootstrap.h"
#include "game/squad/runner.h"
#include "game/squad/squad_formation.h"
#include "game/squad/squad_probe.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "platform/store/player_prefs.h"
#include "platform/store/store.h"
#include "platform/ui/ui.h"

namespace app {
namespace {

using Corvane::UIManager;
using State = UIManager::GameState;

// Panels that can open over the menu or the result screens, by their close control: what the bot
// taps when a control it needs is covered and no panel it knows of is up (bot_menus.cpp serves
// those). The first one is the consent view of the start-up screen, taken by "Play".
constexpr const char* kOverlayCloses[] = {
    "PlayButton",
    "RateUsPanelClose",
    "SurpriseGiftBoxPanelClose",
    "KeyRewardBoxPanelClose",
    "KeyBox1", "KeyBox2", "KeyBox3", "KeyBox4", "KeyBox5", "KeyBox6", "KeyBox7", "KeyBox8", "KeyBox9",
    "KeyBoxContinueButton",
    "CloseKeyText",
    "GiftBoxContinueButton",
    "CloseGiftBoxText",
    "GameQuitNoButton",
    "BoosterShopPanelClose",
    "SettingsCloseButton",
};

// The engine steps a fixed 1/60 s headless.
constexpr double kStep = 1.0 / 60.0;
constexpr uint64_t kLevelCapFactor = 10;
// Frames the bot looks at a result screen before its first tap (a second).
constexpr uint64_t kReactionFrames = 60;

}  // namespace

const char* OutcomeName(LevelResult::Outcome o) {
  switch (o) {
    case LevelResult::Outcome::Complete: return "complete";
    case LevelResult::Outcome::GameOver: return "gameover";
    case LevelResult::Outcome::Stalled: return "stalled";
  }
  return "unknown";
}

BotPlayer::BotPlayer(BotPlayerSetup setup) : setup_(std::move(setup)), bot_(MakeBot(setup_.botName, setup_.seed)) {
  if (setup_.memoryStore) memoryStore_ = std::make_unique<tv::MemoryStore>();
  Launch(setup_.seed);
}

BotPlayer::~BotPlayer() { Shutdown(); }

void BotPlayer::Launch(uint64_t seed) {
  // Every launch is a fresh process as far as the game can tell: new engine, statics cleared.
  ++launches_;
  engine_ = std::make_unique<tv::Engine>(tv::EngineConfig{.seed = seed});
  tv::Input::Reset();
  scene::GameSetup gs;
  if (memoryStore_) {
    gs.store = memoryStore_.get();
  } else {
    gs.dataDir = setup_.dataDir;
  }
  if (!setup_.assetsDir.empty()) gs.assetsDir = setup_.assetsDir;
  gs.seed = seed;
  gs.services.ads = LaunchAds(setup_.ads, seed);
  // The level to start from is stored before the scene exists, as a saved game would hold it.
  const bool storeLevel = launches_ == 1 && setup_.startLevel > 0;
  gs.loadScene = !storeLevel;
  try {
    game_ = std::make_unique<scene::GameBootstrap>(*engine_, gs);
    if (storeLevel) {
      game_->store().SetInt("LEVEL", setup_.startLevel - 1);
      game_->LoadGameplayScene();
    }
  } catch (...) {
    game_.reset();
    engine_.reset();
    throw;
  }
  hand_ = BotHand{};
  launchFrame_ = totalFrames_;
  // The bot's own draws start again with the launch, so a level replays from its seed alone.
  choices_.seed(seed ^ 0x5851f42d4c957f2dULL);
  doing_.clear();
  adLogSeen_ = 0;
  resultDecided_ = keyVideoDecided_ = giftDecided_ = wheelDone_ = shopDone_ = false;
  shopEntry_ = -1;
  settle_ = 0;
  adShownFrames_ = 0;
}

void BotPlayer::Shutdown() {
  game_.reset();
  engine_.reset();
}

tv::Store& BotPlayer::store() { return game_->store(); }

void BotPlayer::Step() {
  engine_->Step();
  ++totalFrames_;
  totalSeconds_ += double(tv::Time::deltaTime());
}

bool BotPlayer::CloseOverlay() {
  for (const char* name : kOverlayCloses)
    if (Tap(name, name)) return true;
  return false;
}

LevelResult BotPlayer::PlayLevel(const std::function<void(const BotProgress&)>& onFrame) {
  LevelResult r;
  // The level's own launch (the first level uses the one the player was made with).
  r.seed = setup_.seed + uint64_t(levelsPlayed_);
  if (levelsPlayed_ > 0 || !game_) {
    Shutdown();
    Launch(r.seed);
  }
  ++levelsPlayed_;
  Phase phase = Phase::Menu;
  const uint64_t stallFrames = uint64_t(std::max(1.0, std::ceil(setup_.stallSeconds / kStep)));
  State last = UIManager::gameState;
  uint64_t still = 0;  // frames since the state last changed
  // A level whose state keeps changing without ever reaching a result is cut off too, at ten times
  // the stall limit.
  const uint64_t levelStart = totalFrames_;
  const uint64_t levelCap = stallFrames * kLevelCapFactor;
  bool levelKnown = false;
  int coinsBefore = 0;
  uint64_t runStartFrame = 0;
  double runStartTime = 0;
  int loadsBefore = 0;
  uint64_t resultStart = 0;
  std::string blocker;  // what covers the control the player needs

  offered_ = accepted_ = 0;
  actions_ = &r.actions;
  auto finish = [&] {
    actions_ = nullptr;
    r.after = held_;
    r.videosOffered = offered_;
    r.videosAccepted = accepted_;
    CountAds(r);
  };

  for (;;) {
    const State s = UIManager::gameState;
    if (s != last) {
      last = s;
      still = 0;
      // The result screens pay as they open.
      if (s == State::LEVELCOMPLETE) doing_ = "level complete";
      if (s == State::GAMEOVER) doing_ = "game over";
    }
    NoteState(r, int(s));
    if (levelKnown) Account(r);
    switch (phase) {
      case Phase::Menu:
        if (s == State::GAME && levelKnown) {
          phase = Phase::Run;
          doing_ = "run";
          runStartFrame = totalFrames_;
          runStartTime = tv::Time::time();
          eyes_.Scan();
          blocker.clear();
        } else if (s == State::MENU || s == State::SETTINGS) {
          hand_.Release();
          // The level is known once the scene ran its first frame (the stored keys are seeded then).
          if (!levelKnown && s == State::MENU && totalFrames_ > launchFrame_) {
            r.level = tv::PlayerPrefs::GetInt(store(), "LEVEL") + 1;
            coinsBefore = tv::PlayerPrefs::GetInt(store(), "Coin");
            levelKnown = true;
            r.before = held_ = Hold();
          }
          if (WaitForAds() || ServePanels(false)) break;
          if (s == State::MENU && ServeMenu()) break;
          if (s == State::MENU && Tap("StartButton", "start", &blocker)) break;
          CloseOverlay();
        }
        break;
      case Phase::Run: {
        if (BossController* fort = BossController::instance.get(); fort && fort->bossesCreated >= 0) {
          r.runnersAtFortress = fort->runnersAtFortress;
          r.bosses = fort->bossesCreated;
        }
        const bool steerable = s == State::GAME && !Runner::isAttacking && !SquadFormation::isRunnerPointEnd;
        if (steerable) {
          const BotView view = eyes_.Look(tv::Time::time() - runStartTime);
          const float tx = std::clamp(bot_->TargetX(view), -std::max(view.limit, 0.0f), std::max(view.limit, 0.0f));
          hand_.Steer(tx);
          if (setup_.useBoosters) UseBoosters();
        } else if (s != State::GAME) {
          hand_.Release();
        }
        if (PlayerManager* pm = PlayerManager::instance.get()) {
          r.rocketsUsed = pm->rocketsUsed;
          r.arrowsUsed = pm->arrowsUsed;
          r.shieldsUsed = pm->shieldsUsed;
        }
        if (s == State::LEVELCOMPLETE || s == State::GAMEOVER) {
          r.outcome = s == State::LEVELCOMPLETE ? LevelResult::Outcome::Complete : LevelResult::Outcome::GameOver;
          r.runners = eyes_.Runners();
          r.seconds = tv::Time::time() - runStartTime;
          r.frames = totalFrames_ - runStartFrame;
          phase = Phase::Result;
          resultStart = totalFrames_;
        }
        break;
      }
      case Phase::Result: {
        hand_.Release();
        // A player takes in the screen before tapping; the level-end ad comes in that time.
        if (totalFrames_ - resultStart < kReactionFrames) break;
        if (WaitForAds() || ServePanels(false)) break;
        const int done = ServeResult(r.outcome == LevelResult::Outcome::Complete, &blocker);
        if (done == 2) {
          phase = Phase::Leaving;
          loadsBefore = engine_->sceneLoadCount();
        } else if (done == 0) {
          CloseOverlay();
        }
        break;
      }
      case Phase::Leaving:
        // Next and retry go back to the menu and reload the scene; the level is over once the new
        // scene has run its first frame and the gift box a next may have offered is dealt with.
        if (engine_->sceneLoadCount() > loadsBefore && s == State::MENU && UIManager::instance) {
          if (WaitForAds() || ServePanels(true)) break;
          r.coinBalance = tv::PlayerPrefs::GetInt(store(), "Coin");
          r.coins = r.coinBalance - coinsBefore;
          finish();
          return r;
        }
        break;
    }

    const bool capped = totalFrames_ - levelStart >= levelCap;
    if (still >= stallFrames || capped) {
      const bool won = r.outcome == LevelResult::Outcome::Complete;
      r.outcome = LevelResult::Outcome::Stalled;
      r.stalledState = GameStateName(int(s));
      switch (phase) {
        case Phase::Menu:
          r.stalledWhere = blocker.empty() ? "with no start control" : "with the start control covered by " + blocker;
          break;
        case Phase::Run:
          r.stalledWhere = eyes_.Where();
          r.onRoad = true;
          break;
        case Phase::Result:
          r.stalledWhere = won ? "with no next control" : "with no retry control";
          if (!blocker.empty())
            r.stalledWhere =
                (won ? "with the next control covered by " : "with the retry control covered by ") + blocker;
          break;
        case Phase::Leaving: r.stalledWhere = "waiting for the scene to reload"; break;
      }
      if (capped && still < stallFrames)
        r.stalledWhere += ", no result after " + std::to_string(std::lround(double(levelCap) * kStep)) + " s of play";
      r.runners = eyes_.Runners();
      r.x = eyes_.SquadX();
      r.z = eyes_.SquadZ();
      if (phase == Phase::Run) {
        r.seconds = tv::Time::time() - runStartTime;
        r.frames = totalFrames_ - runStartFrame;
      }
      if (!levelKnown) r.level = tv::PlayerPrefs::GetInt(store(), "LEVEL") + 1;
      r.coinBalance = tv::PlayerPrefs::GetInt(store(), "Coin");
      r.coins = levelKnown ? r.coinBalance - coinsBefore : 0;
      if (!levelKnown) r.before = held_ = Hold();
      finish();
      hand_.Release();
      return r;
    }

    Step();
    ++still;
    if (onFrame) {
      BotProgress p;
      p.state = GameStateName(int(UIManager::gameState));
      if (const UIManager* ui = UIManager::instance.get())
        if (const tv::Image* bar = ui->progressBar.get()) p.road = float(bar->fillAmount);
      onFrame(p);
    }
  }
}

}  // namespace app

namespace app {

// The booster buttons as a player would press them, each only when it does something: the rocket
// at the nearest unbroken obstacle within its reach, the volley at enemies spotted and not yet
// charging (once per sighting), the shield for spotted enemies when no volley is left.
void BotPlayer::UseBoosters() {
  PlayerManager* pm = PlayerManager::instance.get();
  SquadController* squad = SquadController::instance.get();
  if (!pm || !squad) return;
  auto usable = [](const tv::Ref<tv::GameObject>& b) { return b && b->activeInHierarchy(); };
  const float z = squad->transform()->position().z;
  RocketLaunch* rl = RocketLaunch::instance.get();
  if (rl) std::erase_if(rl->rockets, [](const tv::Ref<tv::GameObject>& r) { return !r; });
  if (rl && usable(pm->rocketBoosterBtn) && rl->rockets.empty()) {
    for (const tv::Ref<tv::Transform>& t : rl->rocketTargets) {
      if (!t) continue;
      const float dz = t->position().z - z;
      if (dz > 10 && dz < 45) {
        pm->SetRocketOn();
        break;
      }
      if (dz >= 0) break;
    }
  }
  ArrowLaunch* al = ArrowLaunch::instance.get();
  if (!al || ArrowLaunch::enemyObjs.empty() || Runner::isAttacking || al->pendingCleanUps() > 0 ||
      al->arrowsInFlight() > 0)
    return;
  if (usable(pm->arrowBoosterBtn)) {
    pm->SetArrowOn();
  } else if (usable(pm->shieldBoosterBtn) && !Runner::isShieldOn) {
    pm->SetShieldOn();
  }
}

}  // namespace app
