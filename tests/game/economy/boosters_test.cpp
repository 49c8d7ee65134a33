// The booster buttons and the shield, the booster shop and the colour wheel in the gameplay scene.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/combat/rocket_launch.h"
#include "game/economy/player_manager.h"
#include "game/flow/prefs_manager.h"
#include "game/flow/ui_manager.h"
#include "game/services/shop_manager.h"
#include "game/services/remote_config_controller.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_formation.h"
#include "platform/ui/graphic.h"
#include "support/game_fixture.h"

namespace {

namespace Keys = Corvane::Keys;
using Corvane::UIManager;
using State = UIManager::GameState;

constexpr int kLevelWithBreakables = 7;  // "Level 8" has a breakable wall

// Shared by all the suites here. Stored counts, coins and the level are written first, then Menu()
// starts the game on them and leaves it in the menu, and Run() presses Start to begin play. A test
// that wants other stock than the default 3 of each booster sets it before Menu().
class BoosterTest : public testsupport::GameSceneTest {
 protected:
  // `level` is a zero-based index, so 7 loads "Level 8". `pm` is fetched once here; a test that
  // reloads the scene reads PlayerManager::instance again instead of using it. A failed ASSERT
  // leaves only this helper, not the calling test.
  void Menu(int level = 0) {
    SetInt(Keys::kTerms, 1);
    SetInt(Keys::kLevel, level);
    StartGame();
    FirstFrame();
    pm = PlayerManager::instance.get();
    ASSERT_NE(pm, nullptr);
  }
  void Run() {
    ASSERT_TRUE(Press("StartButton"));
    ASSERT_EQ(UIManager::gameState, State::GAME);
  }
  // Reads the Text on the button's first child, so that child has to stay first. It works on a
  // hidden button too, which the last-arrow test relies on.
  std::string Label(const char* button) {
    return Find(button)->transform()->GetChild(0)->gameObject()->GetComponent<tv::Text>()->text;
  }
  // The log keeps growing, so the last entry may come from an earlier press. Tests that expect a
  // new toast, or none, also compare Toasts() before and after.
  std::string LastToast() {
    auto& log = SquadController::instance->toastLog;
    return log.empty() ? "" : log.back();
  }
  size_t Toasts() { return SquadController::instance->toastLog.size(); }
  // The shop's entries that show.
  std::string ShopEntries() {
    // One digit per section, in the order rocket, arrow, shield: "001" means that only the shield
    // entry shows.
    std::string out;
    for (const char* e : {"RocketSection", "ArrowSection", "ShieldSection"}) out += IsActive(e) ? "1" : "0";
    return out;
  }

  PlayerManager* pm = nullptr;
};

TEST_F(BoosterTest, LabelsShowTheStoredCountsAndTheLastArrowHidesItsButton) {
  SetInt(Keys::kArrowBooster, 1);
  SetInt(Keys::kShieldBooster, 7);
  Menu();
  EXPECT_EQ(Label("ArrowBoosterButton"), "1");
  EXPECT_EQ(Label("ShieldBoosterButton"), "7");
  EXPECT_EQ(Label("RocketBoosterButton"), "3");
  Run();
  ASSERT_TRUE(Press("ArrowBoosterButton"));
  // The single arrow is spent, 1 to 0. The button hides, yet its label must still be brought down
  // to "0".
  EXPECT_EQ(Int(Keys::kArrowBooster), 0);
  EXPECT_FALSE(IsActive("ArrowBoosterButton"));
  EXPECT_EQ(Label("ArrowBoosterButton"), "0");
  EXPECT_EQ(pm->arrowsUsed, 1);
}

// One press that must be turned down: `inGame` and `attacking` set the state beforehand, and `key`
// is the stored count that must stay at 3.
struct Refusal {
  const char* button;
  const char* key;
  bool inGame, attacking;
  const char* toast;
};

class BoosterRefusal : public BoosterTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(BoosterRefusal, ShowsItsToastWordForWordAndKeepsTheCount) {
  const Refusal r = GetParam();
  Menu(kLevelWithBreakables);
  if (r.inGame) Run();
  // Set by hand after the run has begun, so the case needs no enemy within reach.
  Runner::isAttacking = r.attacking;
  const size_t before = Toasts();
  // The press itself must get through: the refusal comes from the button's handler, not from a
  // button that cannot be pressed.
  ASSERT_TRUE(Press(r.button));
  EXPECT_EQ(Toasts(), before + 1);
  EXPECT_EQ(LastToast(), r.toast);
  EXPECT_EQ(Int(r.key), 3);
  EXPECT_FALSE(Runner::isShieldOn);
}

// The toast text is compared exactly, including the tab in the rocket message. Rockets have no
// attacking row, because an attack is not a reason to refuse them.
INSTANTIATE_TEST_SUITE_P(
    Toasts, BoosterRefusal,
    ::testing::Values(
        Refusal{"RocketBoosterButton", Keys::kRocketBooster, false, false, "Please launch rocket once the\tgame starts..!"},
        Refusal{"ArrowBoosterButton", Keys::kArrowBooster, false, false, "Please shoot arrow once the game starts..!"},
        Refusal{"ArrowBoosterButton", Keys::kArrowBooster, true, true,
                "Attack started, try to shoot arrow little earlier..!"},
        Refusal{"ShieldBoosterButton", Keys::kShieldBooster, false, false, "Please select shield once the game starts..!"},
        Refusal{"ShieldBoosterButton", Keys::kShieldBooster, true, true,
                "Attack started, try to activate shield little earlier..!"}));

TEST_F(BoosterTest, ARocketIsRefusedOnceEveryTargetIsGoneAndFiredWhileOneStands) {
  Menu(kLevelWithBreakables);
  RocketLaunch* launcher = RocketLaunch::instance.get();
  ASSERT_FALSE(launcher->rocketTargets.empty());
  EXPECT_TRUE(IsActive("RocketBoosterButton"));
  Run();
  ASSERT_TRUE(Press("RocketBoosterButton"));
  EXPECT_EQ(Int(Keys::kRocketBooster), 2);
  EXPECT_EQ(pm->rocketsUsed, 1);
  // Shown (an attacking enemy does not hold a rocket back) ...
  Runner::isAttacking = true;
  launcher->rocketTargets.clear();
  // With the target list emptied the press must cost nothing, so the count stays at the 2 left by
  // the first launch. The toast is the same one as before the game starts.
  ASSERT_TRUE(Press("RocketBoosterButton"));
  EXPECT_EQ(LastToast(), "Please launch rocket once the\tgame starts..!");
  EXPECT_EQ(Int(Keys::kRocketBooster), 2);
}

TEST_F(BoosterTest, WithNoneLeftTheMenuOpensTheShopOnThatEntryAndARunDoesNothing) {
  SetInt(Keys::kShieldBooster, 0);
  SetInt(Keys::kRocketBooster, 0);
  Menu(kLevelWithBreakables);
  ASSERT_TRUE(Press("ShieldBoosterButton"));
  EXPECT_TRUE(IsActive("BoosterShopPanel"));
  EXPECT_EQ(ShopEntries(), "001");
  // Called with the panel still open on shields: the entries must switch from "001" to "100", not
  // add up to "101".
  pm->SetRocketOn();
  EXPECT_EQ(ShopEntries(), "100");
  // Closed before the run, so that finding it inactive later proves the two calls below did not
  // open it.
  Find("BoosterShopPanel")->SetActive(false);
  Run();
  const size_t before = Toasts();
  pm->SetShieldOn();
  pm->SetRocketOn();
  EXPECT_FALSE(IsActive("BoosterShopPanel"));
  EXPECT_EQ(Toasts(), before);
  EXPECT_FALSE(Runner::isShieldOn);
}

// Two full games: starting with 2 shields leaves 1 and the button returns, starting with 1 leaves
// 0 and it stays hidden.
TEST_F(BoosterTest, TheShieldLastsItsSecondsThenGivesBackSpeedAndItsButtonWhileShieldsRemain) {
  for (int left : {2, 1}) {
    SCOPED_TRACE(left);
    SetInt(Keys::kShieldBooster, left);
    Menu();
    Run();
    const float seconds = pm->shieldOnSeconds;
    ASSERT_TRUE(Press("ShieldBoosterButton"));
    EXPECT_TRUE(Runner::isShieldOn);
    EXPECT_TRUE(IsActive("ShieldOn"));
    EXPECT_FALSE(IsActive("ShieldBoosterButton"));
    EXPECT_TRUE(IsActive("ShieldBubble"));
    EXPECT_EQ(Int(Keys::kShieldBooster), left - 1);
    auto* fill = Find("ShieldFill")->GetComponent<tv::Image>();
    StepSeconds(seconds / 2);
    EXPECT_NEAR(fill->fillAmount, 0.5f, 0.05f);
    EXPECT_TRUE(Runner::isShieldOn);
    // Stands in for the slowdown of an enemy charge. Without it the check for 12 below could pass
    // even if the shield's end restored nothing.
    SquadController::instance->moveSpeed = 6;
    StepSeconds(seconds / 2 + 0.1f);
    EXPECT_FALSE(Runner::isShieldOn);
    EXPECT_FALSE(IsActive("ShieldOn"));
    EXPECT_FALSE(IsActive("ShieldBubble"));
    EXPECT_FLOAT_EQ(SquadController::instance->moveSpeed, 12);
    EXPECT_EQ(IsActive("ShieldBoosterButton"), left - 1 > 0);
    // Ends this pass's game so that the next Menu() starts afresh. The framework calls TearDown()
    // once more after the test body, so it must bear a repeated call.
    TearDown();
  }
}

// `what` picks the shop call and `count` the pack size. The After fields are totals, not
// differences: a pack of 5 arrows on the starting 3 gives 8.
struct Purchase {
  const char* what;
  int count, coins;
  int coinsAfter, rocketsAfter, arrowsAfter, shieldsAfter;
  const char* toast;  // "" when none
};

class ShopPurchase : public BoosterTest, public ::testing::WithParamInterface<Purchase> {};

TEST_P(ShopPurchase, PaysThePriceAndAddsThePackOrSaysWhy) {
  const Purchase p = GetParam();
  SetInt(Keys::kCoin, p.coins);
  Menu();
  ShopManager* shop = ShopManager::instance.get();
  const size_t before = Toasts();
  const std::string what = p.what;
  // Each row's name must match one of these four strings, since an unknown name buys nothing.
  if (what == "rockets") shop->BuyRockets(p.count);
  if (what == "arrows") shop->BuyArrows(p.count);
  if (what == "shields") shop->BuyShields(p.count);
  if (what == "combo") shop->BuyComboBooster(p.count);
  EXPECT_EQ(Int(Keys::kCoin), p.coinsAfter);
  EXPECT_EQ(Int(Keys::kRocketBooster), p.rocketsAfter);
  EXPECT_EQ(Int(Keys::kArrowBooster), p.arrowsAfter);
  EXPECT_EQ(Int(Keys::kShieldBooster), p.shieldsAfter);
  EXPECT_EQ(Label("RocketBoosterButton"), std::to_string(p.rocketsAfter));
  EXPECT_EQ(Label("ArrowBoosterButton"), std::to_string(p.arrowsAfter));
  EXPECT_EQ(Label("ShieldBoosterButton"), std::to_string(p.shieldsAfter));
  if (*p.toast) {
    EXPECT_EQ(Toasts(), before + 1);
    EXPECT_EQ(LastToast(), p.toast);
  } else {
    EXPECT_EQ(Toasts(), before);
  }
  // The menu's coin text is checked only where coins were spent; the button labels above are
  // checked for refused purchases too.
  if (p.coinsAfter != p.coins) EXPECT_EQ(RemoteConfigController::instance->menuCoinsText->text, std::to_string(p.coinsAfter));
}

// Rows sit on the edges of the prices: 350 coins buy 5 arrows and leave 0, while 349 are refused.
// Ten rockets cost 550, so 600 leaves 50. Rockets by 15 and a combo of 20 are not sold: even with
// 5000 coins nothing changes and no toast appears. A combo of 10 adds ten of each booster.
INSTANTIATE_TEST_SUITE_P(
    Packs, ShopPurchase,
    ::testing::Values(Purchase{"arrows", 5, 350, 0, 3, 8, 3, "Arrows added successfully"},
                      Purchase{"arrows", 5, 349, 349, 3, 3, 3, "You don't have sufficient coins to buy arrows"},
                      Purchase{"rockets", 10, 600, 50, 13, 3, 3, "Rockets added successfully"},
                      Purchase{"shields", 5, 399, 399, 3, 3, 3, "You don't have sufficient coins to buy shields"},
                      Purchase{"shields", 10, 750, 0, 3, 3, 13, "Shields added successfully"},
                      Purchase{"rockets", 15, 5000, 5000, 3, 3, 3, ""},
                      Purchase{"combo", 20, 5000, 5000, 3, 3, 3, ""},
                      Purchase{"combo", 10, 1500, 0, 13, 13, 13, "Boosters added successfully"},
                      Purchase{"combo", 15, 1999, 1999, 3, 3, 3, "You don't have sufficient coins to buy rockets"}));

TEST_F(BoosterTest, TheFirstSpinIsFreeTurnsTenToSixteenTimesAndRecoloursTheSquad) {
  Menu();
  ASSERT_EQ(Int(Keys::kFreeSpinCount), 1);
  EXPECT_FLOAT_EQ(pm->anglePerItem, 45);
  tv::Transform* wheel = pm->wheel->transform();
  ASSERT_TRUE(Press("ColorSpinnerButton"));
  EXPECT_EQ(Int(Keys::kFreeSpinCount), 0);
  EXPECT_TRUE(pm->isColorSpinning);
  EXPECT_GE(pm->randomTime, 10);
  EXPECT_LE(pm->randomTime, 16);
  // Passes if the press is refused, or if it goes through without the state becoming GAME.
  EXPECT_FALSE(Press("StartButton") && UIManager::gameState == State::GAME);  // no run while the wheel turns
  const int segment = pm->itemNumber;
  StepSeconds(1.8f);
  // Stopped on its segment: z = -(segment angle + whole turns), read back modulo a turn.
  const float z = wheel->eulerAngles().z;
  // The whole turns drop out, leaving the segment's angle counted backwards: segment 3 gives 360 -
  // 135 = 225. The outer fmod turns segment 0's 360 into 0.
  const float expected = std::fmod(360.0f - std::fmod(45.0f * float(segment), 360.0f), 360.0f);
  EXPECT_NEAR(std::fmod(z + 360.0f, 360.0f), expected, 0.5f);
  // The stored number is the colour listed for the segment, not the segment's index.
  const int colour = pm->color[size_t(segment)];
  EXPECT_EQ(Int(Keys::kColorNumber), colour);  // first landing: the stored colour was none
  EXPECT_EQ(CountNamed("ColorEffect(Clone)") + CountNamed("ColorEffect"), 1);
  StepSeconds(1.1f);
  EXPECT_FALSE(pm->isColorSpinning);
  EXPECT_TRUE(IsActive("ColorVideoButton"));
  // Stored and applied at the next level start.
  LoadScene();
  FirstFrame();
  EXPECT_EQ(Int(Keys::kColorNumber), colour);
}

TEST_F(BoosterTest, LandingOnTheCurrentColourSpinsAgainUntilANewOneComesUp) {
  Menu();
  // Every segment but the last is the current colour: the wheel spins on till it lands there.
  pm->color = {4, 4, 4, 4, 4, 4, 7};
  // Changed together with the list: 7 segments of 51 degrees make 357, just within one turn.
  pm->anglePerItem = 51;
  SetInt(Keys::kColorNumber, 4);
  pm->SpinForFree();
  // Time for about thirty spins at the 1.8 s allowed for a full one, since the number of re-spins
  // is random.
  StepSeconds(1.8f * 30);
  EXPECT_FALSE(pm->isColorSpinning);
  EXPECT_EQ(Int(Keys::kColorNumber), 7);
  // More than one spin shows that at least one landing on colour 4 was rejected.
  EXPECT_GT(pm->spinsMade, 1);
  EXPECT_EQ(pm->itemNumber, 6);
  EXPECT_LE(pm->randomTime, 2);  // a re-spin turns once or twice
}

TEST_F(BoosterTest, BurstColoursAndTheDailyTimer) {
  tv::Color c;
  // BurstColor reports through its result whether the number has a colour and fills `c` when it
  // does; 0 and 9 have none. It is static, so this part runs before any scene exists.
  ASSERT_TRUE(PlayerManager::BurstColor(2, c));
  EXPECT_NEAR(c.z, 221 / 255.0f, 1e-6f);
  ASSERT_TRUE(PlayerManager::BurstColor(5, c));
  EXPECT_NEAR(c.z, 240 / 255.0f, 1e-6f);
  EXPECT_FALSE(PlayerManager::BurstColor(0, c));
  EXPECT_FALSE(PlayerManager::BurstColor(9, c));

  Menu();
  EXPECT_FALSE(pm->isSpinTimerStarted);
  pm->AddNextSpin();
  EXPECT_TRUE(pm->isSpinTimerStarted);
  const std::string stamp = store.GetString(Keys::kDailySpinTimerEndDate);
  EXPECT_EQ(stamp.size(), 19u) << stamp;  // MM/dd/yyyy HH:mm:ss
  // The next spin is due in a day, 24 * 60 * 60 = 86400 s; the 2 s allow for the clock moving on
  // between the two calls.
  EXPECT_NEAR(double(PlayerManager::totalSeconds(pm->spinTimerEndDate)), 86400, 2);
  // A timer already over ends the countdown; a garbled one counts as none.
  store.SetString(Keys::kDailySpinTimerEndDate, "01/01/2020 10:00:00");
  // The stored date is picked up when the scene starts, so each changed stamp needs a reload,
  // after which the new instance is asked.
  LoadScene();
  FirstFrame();
  EXPECT_FALSE(PlayerManager::instance->isSpinTimerStarted);
  store.SetString(Keys::kDailySpinTimerEndDate, "not a date");
  LoadScene();
  FirstFrame();
  EXPECT_FALSE(PlayerManager::instance->isSpinTimerStarted);
}

}  // namespace
