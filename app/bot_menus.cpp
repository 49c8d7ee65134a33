// The bot around the runs: the panels that open over the menu and the result screens (the terms
// view, the key box, the surprise gift box, the rate-us prompt, the booster shop), the menu's
// upgrade, shop and colour wheel, the result screens' double-coins offer, and the ads in between.
// Every choice is a tap on the control a player would tap; a video offer is taken with the chance
// the run was given, from the bot's own seeded draws.
//
// The ledger: each frame the store's figures are compared with the last frame's, and a change is put
// down under what the bot was doing (its last tap, or the run and its result).

#include <string>
#include <string_view>

#include "app/bot_player.h"
#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/ui_manager.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "game/squad/squad_probe.h"
#include "platform/engine/game_object.h"
#include "platform/services/ad_network.h"
#include "platform/store/player_prefs.h"
#include "platform/store/store.h"
#include "platform/ui/button.h"
#include "platform/ui/ui.h"

namespace app {
namespace {

namespace K = Corvane::Keys;

// Frames the bot keeps still after an ad or the video overlay went away: a reward comes one frame
// after its video closes, and the control it brings should be the one tapped next.
constexpr int kSettleFrames = 3;

bool Active(const tv::Ref<tv::GameObject>& go) { return go && go->activeInHierarchy(); }

bool ButtonShown(const char* name) {
  tv::Button* b = tv::UI::FindButton(name);
  return b && b->IsInteractable() && b->gameObject()->activeInHierarchy();
}

// The booster shop's entries, as the menu's booster buttons open them.
struct ShopEntry {
  const char* button;
  const char* section;
  const char* name;
  int kind;
};
constexpr ShopEntry kShop[3] = {{"RocketBoosterButton", "RocketSection", "rockets", 0},
                                {"ArrowBoosterButton", "ArrowSection", "arrows", 1},
                                {"ShieldBoosterButton", "ShieldSection", "shields", 2}};

}  // namespace

bool BotPlayer::Tap(const char* name, const char* what, std::string* coveredBy) {
  if (hand_.TapButton(name, coveredBy) != BotHand::Tap::Done) return false;
  doing_ = what;
  if (actions_) actions_->push_back(what);
  // A tap lands over the next frames: the next choice waits to see what it did. The terms view's
  // Play and the start control need no wait (the start-up screen and the run follow them).
  if (std::string_view(what) != "terms accepted" && std::string_view(what) != "start") settle_ = kSettleFrames;
  return true;
}

bool BotPlayer::Settle() {
  settle_ = kSettleFrames;
  return true;
}

bool BotPlayer::Accept() {
  return setup_.videoChance > 0 && std::uniform_real_distribution<double>(0, 1)(choices_) < setup_.videoChance;
}

Holdings BotPlayer::Hold() {
  tv::Store& s = store();
  Holdings h;
  h.coins = tv::PlayerPrefs::GetInt(s, K::kCoin);
  h.keys = tv::PlayerPrefs::GetInt(s, K::kKeys);
  h.rockets = tv::PlayerPrefs::GetInt(s, K::kRocketBooster);
  h.arrows = tv::PlayerPrefs::GetInt(s, K::kArrowBooster);
  h.shields = tv::PlayerPrefs::GetInt(s, K::kShieldBooster);
  h.upgrades = tv::PlayerPrefs::GetInt(s, K::kPlayerCount);
  h.upgradePrice = tv::PlayerPrefs::GetInt(s, K::kPlayerCoins);
  h.colour = tv::PlayerPrefs::GetInt(s, K::kColorNumber);
  return h;
}

void BotPlayer::Account(LevelResult& r) {
  const Holdings now = Hold();
  Holdings d;
  d.coins = now.coins - held_.coins;
  d.keys = now.keys - held_.keys;
  d.rockets = now.rockets - held_.rockets;
  d.arrows = now.arrows - held_.arrows;
  d.shields = now.shields - held_.shields;
  d.upgrades = now.upgrades - held_.upgrades;
  d.upgradePrice = now.upgradePrice - held_.upgradePrice;
  d.colour = now.colour != held_.colour ? now.colour : 0;
  held_ = now;
  if (d.coins == 0 && d.keys == 0 && d.rockets == 0 && d.arrows == 0 && d.shields == 0 && d.upgrades == 0 &&
      d.upgradePrice == 0 && d.colour == 0)
    return;
  r.ledger.push_back({doing_.empty() ? "menu" : doing_, GameStateName(int(Corvane::UIManager::gameState)), d});
}

void BotPlayer::NoteState(LevelResult& r, int state) {
  const std::string name = GameStateName(state);
  if (r.states.empty() || r.states.back() != name) r.states.push_back(name);
}

bool BotPlayer::WaitForAds() {
  bool busy = false;
  if (tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find(); net && net->showing()) {
    busy = true;
    // An ad that waits for its close control (close=0) is closed once a rewarded video would have
    // paid, as a player who watched it to the end would.
    const double watch = net->settings().rewardSeconds + 0.5;
    if (net->settings().closeSeconds <= 0 && double(++adShownFrames_) / 60.0 > watch) {
      net->CloseShowing();
      adShownFrames_ = 0;
    }
  } else {
    adShownFrames_ = 0;
  }
  // The overlay of a video on its way: it ends with the video or with its failure.
  if (RemoteConfigController* rc = RemoteConfigController::instance.get(); rc && Active(rc->commonLoadingPanel))
    busy = true;
  if (busy) {
    settle_ = kSettleFrames;
    return true;
  }
  if (settle_ > 0) {
    --settle_;
    return true;
  }
  return false;
}

bool BotPlayer::ServePanels(bool giftBoxOnly) {
  ShopManager* shop = ShopManager::instance.get();
  if (!shop) return false;
  // The gift box a next offered stays up over the new scene, where the level's start can open the
  // key box over it: a player deals with the box on top first, then with the gift box.
  const bool gift = Active(shop->surpriseGiftBoxPanel);
  const bool giftCovered = gift && GiftBoxCovered();
  if (gift && !giftCovered) {
    if (Tap("GiftBoxContinueButton", "gift box closed")) return true;
    if (!giftDecided_ && ButtonShown("OpenGiftBoxButton")) {
      giftDecided_ = true;
      ++offered_;
      if (Accept() && Tap("OpenGiftBoxButton", "gift box video")) {
        ++accepted_;
        return Settle();
      }
    }
    // The decline shows after a wait.
    Tap("CloseGiftBoxText", "gift box declined");
    return true;
  }
  if (giftBoxOnly && !giftCovered) return false;
  if (Active(shop->loadingPanel)) {
    Tap("PlayButton", "terms accepted");  // the consent view; the loading view needs nothing
    return true;
  }
  if (Active(shop->rateUsPanel)) return Tap("RateUsPanelClose", "rate us closed") || true;
  if (Active(shop->keyRewardBoxPanel)) {
    // An offer that went away (its video paid two keys) and comes back is a new one.
    if (!ButtonShown("KeyWatchVideoButton")) keyVideoDecided_ = false;
    for (int i = 1; i <= 9; ++i)
      if (Tap(("KeyBox" + std::to_string(i)).c_str(), "key box")) return true;
    if (!keyVideoDecided_ && ButtonShown("KeyWatchVideoButton")) {
      keyVideoDecided_ = true;
      ++offered_;
      if (Accept() && Tap("KeyWatchVideoButton", "key box video")) {
        ++accepted_;
        return Settle();
      }
    }
    if (Tap("KeyBoxContinueButton", "key box closed")) return true;
    Tap("CloseKeyText", "key box declined");
    return true;
  }
  if (Active(shop->getBoosterShopPanel)) {
    if (shopEntry_ >= 0) {
      const ShopEntry& e = kShop[shopEntry_];
      shopEntry_ = -1;
      const std::string section = e.section;
      ++offered_;
      if (Accept() && Tap((section + "Video").c_str(), (std::string(e.name) + " video").c_str())) {
        ++accepted_;
        return Settle();
      }
      if (Hold().coins >= ShopManager::BoosterPrice(e.kind, 5) &&
          Tap((section + "Buy5").c_str(), (std::string(e.name) + " x5 bought").c_str()))
        return Settle();
    }
    return Tap("BoosterShopPanelClose", "shop closed") || true;
  }
  if (Tap("GameQuitNoButton", "quit prompt closed")) return true;
  if (Tap("SettingsCloseButton", "settings closed")) return true;
  return false;
}

bool BotPlayer::GiftBoxCovered() {
  for (const char* control : {"GiftBoxContinueButton", "OpenGiftBoxButton", "CloseGiftBoxText"})
    if (BotHand::Reach(control) == BotHand::Tap::Covered) return true;
  return false;
}

bool BotPlayer::ServeMenu() {
  PlayerManager* pm = PlayerManager::instance.get();
  if (!pm) return false;
  if (pm->isColorSpinning) return true;  // the run cannot start while the wheel turns
  if (setup_.useWheel && !wheelDone_) {
    wheelDone_ = true;
    if (tv::PlayerPrefs::GetInt(store(), K::kFreeSpinCount) > 0) {
      // The tap lands over the next frames; the wheel turns after it.
      if (Tap("ColorSpinnerButton", "colour spin")) return Settle();
    } else if (ButtonShown("ColorVideoButton")) {
      ++offered_;
      if (Accept() && Tap("ColorVideoButton", "colour video")) {
        ++accepted_;
        return Settle();
      }
    }
  }
  if (setup_.useShop && !shopDone_) {
    shopDone_ = true;
    const Holdings h = Hold();
    if (h.upgradePrice > 0 && h.coins >= h.upgradePrice && Tap("UpgradeButton", "upgrade")) return Settle();
    const int counts[3] = {h.rockets, h.arrows, h.shields};
    for (int i = 0; i < 3; ++i) {
      if (counts[i] > 0) continue;
      // An empty booster's button opens the shop on its entry.
      if (Tap(kShop[i].button, "shop opened")) {
        shopEntry_ = i;
        return Settle();
      }
    }
  }
  return false;
}

int BotPlayer::ServeResult(bool won, std::string* blocker) {
  // After the doubled coins the continue controls stand in for next and retry.
  if (Tap("ContinueGameButton", "continue")) return 2;
  if (Tap("TryAgainContinueButton", "try again")) return 2;
  if (!resultDecided_ && ButtonShown("WatchVideoCoinsButton")) {
    resultDecided_ = true;
    ++offered_;
    if (Accept() && Tap("WatchVideoCoinsButton", "double coins video")) {
      ++accepted_;
      Settle();
      return 1;
    }
  }
  if (Tap(won ? "NextButton" : "RetryButton", won ? "next" : "retry", blocker)) return 2;
  return 0;
}

void BotPlayer::CountAds(LevelResult& r) {
  tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find();
  if (!net) return;
  const std::vector<tv::ads::LogEntry>& log = net->log();
  for (; adLogSeen_ < log.size(); ++adLogSeen_) {
    const tv::ads::LogEntry& e = log[adLogSeen_];
    const std::string kind = tv::ads::KindName(e.kind);
    // Full-screen ads open; banners and native panels are shown in place.
    if (e.event == "opened" || (e.event == "show" && (e.kind == tv::ads::AdKind::Banner))) ++r.adsShown[kind];
    if (e.kind == tv::ads::AdKind::Rewarded && e.event == "opened") ++r.videosShown;
    if (e.kind == tv::ads::AdKind::Rewarded && e.event == "reward") ++r.videosRewarded;
  }
}

}  // namespace app
