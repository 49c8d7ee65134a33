/*
 * Runs the menu side of the player's progress: buying runners, spinning the colour wheel, timing
 * the next spin and working out the coins earned. PlayerPrefs holds the lasting values; Awake and
 * Start seed them, and Start then copies them into the fields and labels. A spin goes from
 * startSpin through SpinForFree and SpinTheWheel to onrotatecompleted, with itemNumber carrying
 * the result and isColorSpinning blocking a second spin until the end. A purchase goes through
 * PlayerAddLevel and SavePlayerAddData, which must keep the static CoinLvl and its stored copy
 * equal.
 */
#include "game/economy/player_manager.h"

#include <cmath>
#include <cstdio>

#include "game/audio/audio_manager.h"
#include "game/combat/combat_events.h"
#include "game/combat/rocket_launch.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/static_state.h"
#include "game/flow/utils.h"
#include "game/services/ads_manager.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "game/squad/squad_events.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "platform/engine/engine.h"
#include "platform/engine/event_hub.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/media/particle_system.h"
#include "platform/services/host_bridge.h"
#include "platform/store/player_prefs.h"
#include "platform/tween/tween.h"
#include "platform/ui/graphic.h"

using Corvane::PrefsManager;
namespace Keys = Corvane::Keys;

tv::Ref<PlayerManager> PlayerManager::instance;
// The price of the next runner. It rises by 200 with each purchase and is stored under
// kPlayerCoins; the player's own coins are under kCoin.
int PlayerManager::CoinLvl = 200;

void PlayerManager::ResetStatics() {
  instance.Reset();
  CoinLvl = 200;
}
// The initializer runs during static initialization, so the reset is registered before any
// PlayerManager exists.
const bool kStatics = game::RegisterStaticReset("PlayerManager", &PlayerManager::ResetStatics);

void PlayerManager::Awake() {
  tv::Time::SetTargetFrameRate(60);
  instance = this;
  // The booster controls the squad hides at the fortress.
  tv::EventHub& hub = tv::EventHub::Get();
  hub.On<HideShieldTimer>(this, [this](HideShieldTimer&) {
    if (tv::GameObject* g = shieldOn.get()) g->SetActive(false);
  });
  hub.On<HideRocketButton>(this, [this](HideRocketButton&) {
    if (tv::GameObject* g = rocketBoosterBtn.get()) g->SetActive(false);
  });
  hub.On<HideBoosterButtons>(this, [this](HideBoosterButtons&) {
    for (const tv::Ref<tv::GameObject>& b : {arrowBoosterBtn, shieldBoosterBtn, rocketBoosterBtn})
      if (tv::GameObject* g = b.get()) g->SetActive(false);
  });
  // First-launch values; an existing value, 0 included, is never overwritten.
  PrefsManager::SeedInt(Keys::kFreeSpinCount, 1);
  PrefsManager::SeedInt(Keys::kCoin, 100);
  PrefsManager::SeedInt(Keys::kArrowBooster, 3);
  PrefsManager::SeedInt(Keys::kRocketBooster, 3);
  PrefsManager::SeedInt(Keys::kShieldBooster, 3);
}

void PlayerManager::OnDestroy() {
  // Clears the pointer only if it still refers to this object, so a manager that has already taken
  // over stays registered.
  if (instance.get() == this) instance.Reset();
}

void PlayerManager::Start() {
  tv::Time::SetTimeScale(1);
  if (AdsManager* ads = AdsManager::instance.get()) ads->HideBannerAd();
  NativeAds* native = NativeAds::instance.get();
  if (native) {
    if (tv::GameObject* p = native->levelCompletePanel.get()) p->SetActive(false);
    NativeAds::isWatchVidCoinDoubleLvlComplete = false;
  }
  if (RemoteConfigController* rc = RemoteConfigController::instance.get())
    if (tv::GameObject* keys = rc->keysObj.get()) {
      // Puts the first three key pictures back to the uncollected sprite before the key display is
      // hidden.
      for (int i = 0; i < 3 && i < keys->transform()->childCount(); ++i)
        if (auto* img = keys->transform()->GetChild(i)->gameObject()->GetComponent<tv::Image>())
          img->sprite = rc->keyNotCollect;
      keys->SetActive(false);
    }
  Runner::isKeyCollected = false;
  // On a first launch this stores the starting price of 200, which is read back into CoinLvl
  // further down. Reading first would replace the price with whatever an absent key yields.
  PrefsManager::SeedInt(Keys::kPlayerCoins, CoinLvl);
  if (AdsManager::instance && AdsManager::isLaunchAdShown)
    if (ShopManager* shop = ShopManager::instance.get()) shop->HideLoadingPanel();
  // Three stored keys are enough to open the key boxes.
  if (tv::PlayerPrefs::GetInt(Keys::kKeys) > 2)
    if (ShopManager* shop = ShopManager::instance.get()) shop->KeyBoxOpenShowPanel();
  if (AdsManager* ads = AdsManager::instance.get())
    if (!ads->IsAdLoadedGame()) ads->RequestGameInterstitial();
  if (AdsManager* ads = AdsManager::instance.get()) {
    // A new request goes out only when no ad is ready and none is loading, so returning to this
    // scene doesn't stack requests.
    if (!ads->IsRewardedAdLoaded() && !(ads->rewardedAd && ads->rewardedAd->IsLoading())) ads->RequestRewardVideoAd();
    if (!ads->IsRewardedAdLoadedGame() && !(ads->rewardedAdGame && ads->rewardedAdGame->IsLoading()))
      ads->RequestRewardVideoAdGameRewards();
  }
  LoadPlayerRunnerData();
  isColorSpinning = false;
  CoinLvl = tv::PlayerPrefs::GetInt(Keys::kPlayerCoins);
  if (RemoteConfigController* rc = RemoteConfigController::instance.get()) {
    if (tv::Text* label = rc->menuCoinsText.get()) label->text = std::to_string(tv::PlayerPrefs::GetInt(Keys::kCoin));
    if (tv::GameObject* coins = rc->coinsObj.get()) coins->SetActive(true);
  }
  RefreshUpgradeButton();
  if (tv::Text* t = CoinTxt.get()) t->text = std::to_string(tv::PlayerPrefs::GetInt(Keys::kPlayerCoins));
  // Must follow RefreshUpgradeButton, which picks the sprite from the coins alone and would undo
  // the grey one set here.
  if (tv::PlayerPrefs::GetInt(Keys::kPlayerCount) >= totalRunnerLimit) {
    if (tv::Image* img = playerImage.get()) img->sprite = runnerDoubleGraySprite;
    if (tv::Text* t = CoinTxt.get()) t->text = "Upgraded";
  }
  // A panel assigned to this object wins; the shop's panel is the fallback.
  if (!boosterShopPanel)
    if (ShopManager* shop = ShopManager::instance.get()) boosterShopPanel = shop->getBoosterShopPanel;
  if (tv::GameObject* video = colorVideoBtn.get())
    video->SetActive(tv::PlayerPrefs::GetInt(Keys::kFreeSpinCount) == 0);
  UpdateBoosterCount();
  ShowRocketButtonForTargets();
  // The width of one slice in whole degrees: 8 colours give 45. The empty list is handled apart
  // because it would divide by zero.
  anglePerItem = color.empty() ? 360.0f : float(360 / int(color.size()));
  ApplySquadColor();
  if (!isColorSpinning) checkFreeSpinAvailable();
}

void PlayerManager::ShowRocketButtonForTargets() {
  if (RocketLaunch* launcher = RocketLaunch::instance.get())
    if (tv::GameObject* b = rocketBoosterBtn.get()) b->SetActive(!launcher->rocketTargets.empty());
}

void PlayerManager::ApplySquadColor() {
  SquadFormation* formation = squadRunners ? squadRunners->GetComponent<SquadFormation>() : nullptr;
  if (!formation) return;
  if (Runner* tmpl = formation->runnerPrefab.get()) tmpl->ColorChangeRunner(tv::PlayerPrefs::GetInt(Keys::kColorNumber));
}

// ---- The colour wheel ----

void PlayerManager::startSpin() {
  if (tv::PlayerPrefs::GetInt(Keys::kFreeSpinCount) > 0) {
    // Tested before the count is lowered, so a second press during a spin doesn't use up another
    // free spin.
    if (isColorSpinning) return;
    tv::PlayerPrefs::SetInt(Keys::kFreeSpinCount, tv::PlayerPrefs::GetInt(Keys::kFreeSpinCount) - 1);
    SpinForFree();
    return;
  }
  // A paid spin: the in-app rewarded video with the colour-change request; its reward spins.
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowRewardedAd(ads->watchVideoForColorChange);
}

void PlayerManager::SpinForFree() {
  if (isColorSpinning || color.empty()) return;
  if (tv::GameObject* v = colorVideoBtn.get()) v->SetActive(false);
  randomTime = tv::Random::Range(10, 17);
  itemNumber = tv::Random::Range(0, int(color.size()));
  // The target is the slice's angle plus whole turns, which don't change where the wheel stops.
  // With 8 colours, item 3 and 12 turns it is 135 + 4320 = 4455 degrees, and 4455 less 12 turns is
  // 135 again.
  SpinTheWheel(anglePerItem * float(itemNumber), anglePerItem * float(itemNumber) + float(randomTime) * 360.0f);
}

void PlayerManager::SpinTheWheel(float /*time*/, float maxAngle) {
  isColorSpinning = true;
  // Counts the automatic repeats from onrotatecompleted as well as the spins that were asked for.
  ++spinsMade;
  tv::GameObject* w = wheel.get();
  // Without a wheel to turn, the result is applied straight away, so the colour change doesn't
  // depend on the picture.
  if (!w) {
    StartRoutine(onrotatecompleted());
    return;
  }
  // The manager may be destroyed before the tween ends; the callback then finds an empty reference
  // and does nothing.
  tv::Ref<PlayerManager> self(this);
  tv::DORotate(w->transform(), tv::Vec3(0, 0, -maxAngle), 1.75f, tv::RotateMode::FastBeyond360)
      .SetEase(tv::EaseType::Linear)
      .OnComplete([self] {
        if (PlayerManager* pm = self.get()) pm->StartRoutine(pm->onrotatecompleted());
      });
}

tv::Routine PlayerManager::onrotatecompleted() {
  // Relies on a list that isn't empty, which SpinForFree has checked; the modulo keeps the index
  // inside it.
  const int c = color[size_t(itemNumber) % color.size()];
  // Landing on the colour already in use starts another spin with fewer turns. The routine ends
  // here without clearing isColorSpinning, so no other spin can slip in between.
  if (c == tv::PlayerPrefs::GetInt(Keys::kColorNumber)) {
    randomTime = tv::Random::Range(1, 3);
    itemNumber = tv::Random::Range(0, int(color.size()));
    SpinTheWheel(anglePerItem * float(itemNumber), anglePerItem * float(itemNumber) + float(randomTime) * 360.0f);
    co_return;
  }
  if (tv::GameObject* v = colorVideoBtn.get()) v->SetActive(true);
  SquadFormation* formation = squadRunners ? squadRunners->GetComponent<SquadFormation>() : nullptr;
  if (Runner* tmpl = formation ? formation->runnerPrefab.get() : nullptr) tmpl->ColorChangeRunner(c);
  tv::PlayerPrefs::SetInt(Keys::kColorNumber, c);
  // A reference, because the effect may disappear by itself during the one-second wait below.
  tv::Ref<tv::GameObject> burst;
  if (tv::GameObject* fx = colorEffect.get()) {
    burst = tv::Instantiate(fx, tv::Vec3(0), tv::QuatIdentity(), nullptr);
    ParticleColorEffect(c, burst.get());
    burst->transform()->SetLocalPosition(tv::Vec3(0, 0, 5));
    burst->transform()->SetLocalScale(tv::Vec3(1));
  }
  co_await tv::WaitSeconds(1);
  if (tv::GameObject* b = burst.get()) tv::Destroy(b);
  // Cleared after the wait, so SpinForFree still refuses a new spin while the burst is showing.
  isColorSpinning = false;
}

// Colours are numbered from 1 and the table from 0: colour 3 reads row 2, {220, 71, 121}, and
// gives about 0.86, 0.28, 0.47. Outside 1..8 the result is false and out keeps its value.
bool PlayerManager::BurstColor(int color, tv::Color& out) {
  static const int kBurst[8][3] = {{126, 188, 10}, {1, 125, 221},  {220, 71, 121}, {233, 152, 24},
                                   {34, 82, 240},  {188, 0, 159},  {144, 55, 223}, {0, 147, 69}};
  if (color < 1 || color > 8) return false;
  const int* c = kBurst[color - 1];
  out = tv::Color(float(c[0]) / 255.0f, float(c[1]) / 255.0f, float(c[2]) / 255.0f, 1);
  return true;
}

void PlayerManager::ParticleColorEffect(int color, tv::GameObject* effect) {
  tv::Color c;
  if (!effect || !BurstColor(color, c)) return;
  tv::Transform* t = effect->transform();
  // Tints at most the first two children; further ones keep their own colour.
  for (int i = 0; i < 2 && i < t->childCount(); ++i)
    if (auto* p = t->GetChild(i)->gameObject()->GetComponent<tv::ParticleSystem>()) p->startColor = c;
}

std::string PlayerManager::GetCurrentTime(int) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  // The layout must stay the one ParseStamp reads, since AddNextSpin parses this text back.
  std::strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S", &local);
  return buf;
}

namespace {
// "MM/dd/yyyy HH:mm:ss" in local time; false when the text is not one.
bool ParseStamp(const std::string& text, std::time_t& out) {
  std::tm tm{};
  int mo, d, y, h, mi, sec;
  char tail = 0;
  // The extra %c catches anything after the seconds: "10:20:30" at the end leaves six fields
  // filled, while "10:20:30x" fills a seventh and is refused. Too few fields fail the same test.
  if (std::sscanf(text.c_str(), "%d/%d/%d %d:%d:%d%c", &mo, &d, &y, &h, &mi, &sec, &tail) != 6) return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec > 60) return false;
  // struct tm counts months from 0 and years from 1900.
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_year = y - 1900;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = sec;
  // A negative value makes mktime work out daylight saving itself. With 0, a summer time would be
  // taken as standard time and come out an hour off.
  tm.tm_isdst = -1;
  out = std::mktime(&tm);
  return out != std::time_t(-1);
}
std::string FormatStamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S", &local);
  return buf;
}
}  // namespace

// Seconds from now until the target, negative once it has passed.
long long PlayerManager::totalSeconds(std::time_t targetTime) {
  return (long long)std::difftime(targetTime, std::time(nullptr));
}

void PlayerManager::AddNextSpin() {
  ParseStamp(GetCurrentTime(0), currentDate);
  // The next spin is due 24 hours of elapsed time from now. The end must be set before
  // SpinCountdown starts, because the routine reads it.
  spinTimerEndDate = currentDate + 86400;
  tv::PlayerPrefs::SetString(Keys::kDailySpinTimerEndDate, FormatStamp(spinTimerEndDate));
  tv::PlayerPrefs::Save();
  StartRoutine(SpinCountdown());
}

void PlayerManager::checkFreeSpinAvailable() {
  const std::string stored = tv::PlayerPrefs::GetString(Keys::kDailySpinTimerEndDate);
  std::time_t end = 0;
  // An unreadable stamp counts as no timer rather than a timer that never ends.
  if (stored.empty() || !ParseStamp(stored, end)) {
    if (!isColorSpinning) isSpinTimerStarted = false;
    return;
  }
  spinTimerEndDate = end;
  currentDate = std::time(nullptr);
  // A stamp one hour ahead gives 3600 and starts the countdown. At 0 or below the timer counts as
  // finished, unless a spin is under way, in which case the flag is left alone.
  timeSpan = (long long)std::difftime(spinTimerEndDate, currentDate);
  if (timeSpan > 0) {
    if (!isColorSpinning) StartRoutine(SpinCountdown());
  } else if (!isColorSpinning) {
    isSpinTimerStarted = false;
  }
}

tv::Routine PlayerManager::SpinCountdown() {
  currentDate = std::time(nullptr);
  timeSpan = (long long)std::difftime(spinTimerEndDate, currentDate);
  isSpinTimerStarted = true;
  while (isSpinTimerStarted) {
    co_await tv::WaitSeconds(1);
    // Asks the clock anew each second rather than counting down, so slow frames add no drift. An
    // end that falls during a spin is held back until the spin is over. Clearing the flag
    // elsewhere, as enableFreeSpin does, also ends the loop at its next test.
    if (totalSeconds(spinTimerEndDate) <= 0 && !isColorSpinning) isSpinTimerStarted = false;
    co_await tv::NextFrame();
  }
}

void PlayerManager::SetFreeSpinCount(int count) { tv::PlayerPrefs::SetInt(Keys::kFreeSpinCount, count); }
int PlayerManager::GetFreeSpinCount() const { return tv::PlayerPrefs::GetInt(Keys::kFreeSpinCount); }
void PlayerManager::enableFreeSpin() {
  if (!isColorSpinning) isSpinTimerStarted = false;
}

void PlayerManager::RefreshUpgradeButton() {
  // Coins equal to the price count as enough, the same test as in PlayerAddLevel.
  if (tv::Image* img = playerImage.get())
    img->sprite = tv::PlayerPrefs::GetInt(Keys::kCoin) < CoinLvl ? runnerDoubleGraySprite : runnerDoubleSprite;
}

void PlayerManager::UpdateCoins() { RefreshUpgradeButton(); }

void PlayerManager::PlayerAddLevel() {
  PrefsManager::SeedInt(Keys::kPlayerCount, 0);
  const int count = tv::PlayerPrefs::GetInt(Keys::kPlayerCount);
  const int coins = tv::PlayerPrefs::GetInt(Keys::kCoin);
  if (coins < CoinLvl) {
    // Not enough coins: the button only turns grey and stays pressable.
    if (tv::Image* img = playerImage.get()) img->sprite = runnerDoubleGraySprite;
    return;
  }
  // Copied because SavePlayerAddData raises CoinLvl, and the label below still needs the price
  // that was paid. With 500 coins at 200, the label shows 300; using the raised 400 would show
  // 100.
  const int price = CoinLvl;
  SavePlayerAddData(count + 1, coins - price);
  if (SquadFormation* formation = squadRunners ? squadRunners->GetComponent<SquadFormation>() : nullptr)
    formation->AddRunnersCash(1);
  if (Audio_Manager* audio = Audio_Manager::instance.get()) audio->play("Upgrade");
  SetRunnerPositionOnStart();
  if (RemoteConfigController* rc = RemoteConfigController::instance.get())
    if (tv::Text* label = rc->menuCoinsText.get()) label->text = std::to_string(coins - price);
  if (SquadController* squad = SquadController::instance.get()) squad->ShowToastMessage("Upgraded successfully..!");
}

void PlayerManager::SavePlayerAddData(int lvl, int Coin) {
  tv::PlayerPrefs::SetInt(Keys::kPlayerCount, lvl);
  tv::PlayerPrefs::SetInt(Keys::kCoin, Coin);
  // The raised price is shown and stored together, so the next Start reads the same value. After
  // the 500-coin purchase above, 300 coins face a price of 400 and the button turns grey.
  CoinLvl += 200;
  if (tv::Text* t = CoinTxt.get()) t->text = std::to_string(CoinLvl);
  tv::PlayerPrefs::SetInt(Keys::kPlayerCoins, CoinLvl);
  if (tv::PlayerPrefs::GetInt(Keys::kCoin) < CoinLvl)
    if (tv::Image* img = playerImage.get()) img->sprite = runnerDoubleGraySprite;
  // The limit only changes the label: a purchase past it is still taken when the coins cover it.
  if (tv::PlayerPrefs::GetInt(Keys::kPlayerCount) >= totalRunnerLimit)
    if (tv::Text* t = CoinTxt.get()) t->text = "Upgraded";
}

void PlayerManager::LoadPlayerRunnerData() {
  tv::GameObject* runners = squadRunners.get();
  SquadFormation* formation = runners ? runners->GetComponent<SquadFormation>() : nullptr;
  if (!formation) return;
  // Adds the bought runners back to the squad from the stored total, in one call; nothing is added
  // when none were bought.
  const int bought = tv::PlayerPrefs::GetInt(Keys::kPlayerCount);
  if (bought > 0) formation->AddRunnersCash(bought);
  SetRunnerPositionOnStart();
}

void PlayerManager::SetRunnerPositionOnStart() {
  tv::GameObject* runners = squadRunners.get();
  SquadFormation* formation = runners ? runners->GetComponent<SquadFormation>() : nullptr;
  if (!formation) return;
  // The count is read once, so the number of placement calls is fixed before the first one runs.
  const int n = formation->RunnerCount();
  for (int i = 0; i < n; ++i) formation->SpiralPlacement();
}

void PlayerManager::SetRunnerFormationOnGamePlay() {
  tv::GameObject* runners = squadRunners.get();
  if (!runners) return;
  if (SquadFormation* formation = runners->GetComponent<SquadFormation>()) {
    // Changes the two factors without placing any runner here.
    formation->radiusFactor = 0.3f;
    formation->angleFactor = 1.0f;
  }
}

void PlayerManager::ScaleBoostersButtons() {
  for (const tv::Ref<tv::GameObject>& b : {rocketBoosterBtn, shieldBoosterBtn, arrowBoosterBtn})
    if (tv::GameObject* go = b.get()) tv::DOScale(go->transform(), tv::Vec3(0.85f), 0.6f).SetEase(tv::EaseType::Linear);
}

// Rounds to the nearest whole number, with exact halves going to the even neighbour: 2.5 has low
// 2, which is even, and stays 2, while 3.5 has low 3 and becomes 4. The odd test compares with 0
// and not 1 because fmod gives -1 for a negative odd number; -2.5 has low -3 and becomes -2.
int PlayerManager::RoundCoins(float value) {
  // Written out rather than left to the floating-point rounding mode, which a library may change.
  const double v = double(value);
  const double low = std::floor(v);
  const double frac = v - low;
  double r = low;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(low, 2.0) != 0.0)) r = low + 1;
  return int(r);
}

void PlayerManager::CoinEarnedLevelComplete() {
  // Marks the coins as coming from a completed level; CoinEarnedGameOver sets the same flag to
  // false.
  NativeAds::isWatchVidCoinDoubleLvlComplete = true;
  const int runners = squadRunners ? squadRunners->transform()->childCount() : 0;
  // Set before the panel code is called, so the total is ready by then. A multiplier of 0.5 with 5
  // runners gives 2.5, rounded to 2.
  totalCoins = RoundCoins(coinsMultiplyLvlComplete * float(runners));
  if (NativeAds* native = NativeAds::instance.get()) native->CoinEarnedLevelComplete();
}

void PlayerManager::CoinEarnedGameOver(int count) {
  NativeAds::isWatchVidCoinDoubleLvlComplete = false;
  // Here the caller supplies the count, so the result doesn't depend on how many runners are left
  // under the squad.
  totalCoins = RoundCoins(coinsMultiplyGOver * float(count));
  if (NativeAds* native = NativeAds::instance.get()) native->CoinEarnedGameOver();
}

void PlayerManager::WatchVideoForDoubleCoins() {
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowRewardedAd(ads->watchVideoForDoubleCoins);
}

void PlayerManager::QuitGame() {
  // Nothing stored is lost on the way out.
  tv::PlayerPrefs::Save();
  tv::Application::Quit();
}

// The path starts with its own slash, so the site value should not end in one.
void PlayerManager::policyTerms() { tv::Links::OpenURL(privacyPolicySite + "/privacy-policy/"); }

bool PlayerManager::InternetStatus() {
  return tv::Network::reachability() != tv::NetworkReachability::NotReachable;
}
