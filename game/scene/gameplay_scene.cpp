#include "game/scene/gameplay_scene.h"

#include <memory>

#include "game/audio/audio_manager.h"
#include "game/combat/combat_pieces.h"
#include "game/economy/player_manager.h"
#include "game/flow/ui_manager.h"
#include "game/level/level_animations.h"
#include "game/level/piece_kind.h"
#include "game/level/road_manager.h"
#include "game/scene/level_numbers.h"
#include "game/level/road_piece.h"
#include "game/scene/booster_ui.h"
#include "game/scene/economy_ui.h"
#include "game/scene/scene_hooks.h"
#include "game/scene/ui_builder.h"
#include "game/scene/ui_motion.h"
#include "game/services/ads_manager.h"
#include "game/services/back_button_handler.h"
#include "game/flow/sounds_button.h"
#include "game/services/local_notification.h"
#include "game/services/services_config.h"
#include "game/services/native_ads.h"
#include "game/services/remote_config_controller.h"
#include "game/services/shop_manager.h"
#include "platform/media/audio_source.h"
#include "platform/media/camera.h"
#include "platform/media/particle_system.h"
#include "platform/media/renderer.h"
#include "platform/ui/canvas.h"

namespace scene {
namespace {

using Corvane::RoadChunk;
using Corvane::RoadManager;
using Corvane::RoadPiece;
using Corvane::UIManager;
namespace U = scene::ui;

const tv::Color kGreen{0.20f, 0.72f, 0.36f, 1};
const tv::Color kBlue{0.18f, 0.45f, 0.90f, 1};
const tv::Color kOrange{0.96f, 0.56f, 0.12f, 1};
const tv::Color kGrey{0.45f, 0.47f, 0.52f, 1};
const tv::Color kPanel{0.06f, 0.08f, 0.14f, 0.86f};
const tv::Color kShade{0, 0, 0, 0.55f};
const tv::Color kGold{1.0f, 0.82f, 0.18f, 1};
// The two result screens' main actions: bright faces under a dark label (the flow fades the label
// in to a part of its strength, so it has to read as dark on light, never as grey).
const tv::Color kNextFace{0.40f, 0.86f, 0.38f, 1};
const tv::Color kRetryFace{1.0f, 0.66f, 0.18f, 1};
const tv::Color kActionLabel{0.06f, 0.10f, 0.16f, 1};

// Puts an icon at the left of a button and narrows the button's label (child 0) to the rest of it.
tv::Image* AddButtonIcon(tv::Button* b, const std::string& sprite, float iconSize, float gap = 16) {
  auto* rt = b->gameObject()->GetComponent<tv::RectTransform>();
  const tv::Vec2 size = rt->sizeDelta;
  tv::Text* label = b->transform()->GetChild(0)->gameObject()->GetComponent<tv::Text>();
  const float textWidth = label ? label->text.size() * 0.62f * float(label->fontSize) : 0;  // bold, roughly
  const float block = std::min(size.x - 24, iconSize + gap + textWidth);
  const float iconX = -block * 0.5f + iconSize * 0.5f;
  tv::Image* icon = U::MakeImage(b->gameObject()->name + "Icon", b->transform(), U::kCenter, tv::Vec2(iconX, 0),
                                 tv::Vec2(iconSize, iconSize), sprite);
  if (label) {
    auto* lrt = label->gameObject()->GetComponent<tv::RectTransform>();
    const float left = iconX + iconSize * 0.5f + gap, right = size.x * 0.5f - 12;
    lrt->anchoredPosition = tv::Vec2((left + right) * 0.5f, lrt->anchoredPosition.y);
    lrt->sizeDelta = tv::Vec2(right - left, lrt->sizeDelta.y);
    label->alignment = tv::Text::Anchor::MiddleLeft;
  }
  return icon;
}

// A result screen's main action: a bright face, an icon, a dark label, breathing gently.
tv::Button* MakeMainAction(const std::string& name, tv::Transform* parent, const std::string& label, tv::Color face,
                           const std::string& icon, std::function<void()> onClick) {
  tv::Button* b = U::MakeButton(name, parent, U::kCenter, tv::Vec2(0, -520), tv::Vec2(600, 180), label, face,
                                std::move(onClick), "button", 72);
  if (tv::Text* t = b->transform()->GetChild(0)->gameObject()->GetComponent<tv::Text>()) {
    t->color = kActionLabel;
    t->outline = false;
  }
  AddButtonIcon(b, icon, 96, 22)->color = kActionLabel;
  b->gameObject()->AddComponent<scene::Pulse>();
  return b;
}

// Fades a screen in each time it is shown; dialogs also grow into place.
void FadeIn(tv::GameObject* go, float popFrom = 1, float seconds = 0.2f) {
  auto* f = go->AddComponent<scene::ScreenFade>();
  f->popFrom = popFrom;
  f->seconds = seconds;
}

// ---- 3D pieces ----

using pieces::MakeMesh;

// A piece of a chunk template: its object, named, placed and turned, with the record of its entry;
// the rest is its kind's builder (see game/level/piece_kind.h).
void BuildPiece(tv::Transform* chunk, const PieceSpec& p, const GameConfig& cfg, const LevelLibrary& lib) {
  tv::GameObject* go = tv::GameObject::Create(p.name, chunk);
  go->transform()->SetLocalPosition(p.position);
  go->transform()->SetLocalEulerAngles(p.rotation);
  auto* info = go->AddComponent<RoadPiece>();
  info->kind = p.kind;
  info->data = lib.PieceReader(p).json();
  // Every piece of a loaded library is of a registered kind.
  const pieces::PieceKind* kind = pieces::FindPieceKind(p.kind);
  kind->builder()(go, pieces::BuildContext{p, lib.PieceReader(p), cfg.roadWidth, cfg.layers, cfg.soundPlayers});
}

// ---- screens ----

template <class T>
std::function<void()> Call(tv::Ref<T> target, void (T::*fn)()) {
  return [target, fn] {
    if (T* t = target.get()) (t->*fn)();
  };
}

tv::GameObject* MakeCoinCounter(tv::Transform* parent, const char* name, tv::Vec2 anchor, tv::Vec2 pos,
                                tv::Text** label) {
  // Child 0 is the coin box; its child 1 is the coin icon the flying coins aim at.
  tv::GameObject* holder = U::MakeRect(name, parent, anchor, pos, tv::Vec2(300, 100));
  tv::GameObject* box = U::MakeImage("CoinBox", holder->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(300, 100),
                                     "pill", tv::Color(0, 0, 0, 0.45f))
                            ->gameObject();
  *label = U::MakeText("CoinText", box->transform(), U::kCenter, tv::Vec2(30, 0), tv::Vec2(200, 90), "0", 54, kGold, true);
  U::MakeImage("CoinIcon", box->transform(), U::kCenter, tv::Vec2(-110, 0), tv::Vec2(76, 76), "coin");
  return holder;
}

void BuildRemoteConfig(const GameConfig&) {
  tv::GameObject* root = tv::GameObject::Create("RemoteConfigController");
  auto* rc = root->AddComponent<RemoteConfigController>();
  tv::GameObject* canvas = U::MakeCanvas("TopBar", 30, root->transform());
  tv::Text* coins = nullptr;
  rc->coinsObj = MakeCoinCounter(canvas->transform(), "Coins", U::kTopRight, tv::Vec2(-180, -80), &coins);
  rc->menuCoinsText = coins;
  // The keys sit close in the corner, clear of the road's far end and the signs beside it.
  tv::GameObject* keys = U::MakeRect("Keys", canvas->transform(), U::kTopLeft, tv::Vec2(140, -80), tv::Vec2(230, 100));
  for (int i = 0; i < 3; ++i)
    U::MakeImage("Key" + std::to_string(i + 1), keys->transform(), U::kCenter, tv::Vec2(-74 + 74 * i, 0),
                 tv::Vec2(66, 66), rc->keyNotCollect);
  keys->SetActive(false);
  rc->keysObj = keys;
  tv::GameObject* loading = U::MakeFill("VideoLoading", canvas->transform(), kShade, true);
  U::MakeText("VideoLoadingText", loading->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(900, 120),
              "Video is loading...", 60);
  loading->SetActive(false);
  rc->commonLoadingPanel = loading;
}

void BuildAdsManager() {
  tv::GameObject* root = tv::GameObject::Create("AdsManager");
  auto* ads = root->AddComponent<AdsManager>();
  ads->adShowType = AdsManager::AdShowType(services::CurrentServicesConfig().adShowType);
}

void BuildLocalNotification() {
  const services::NotificationSettings& n = services::CurrentServicesConfig().notification;
  tv::GameObject* root = tv::GameObject::Create("LocalNotification");
  auto* ln = root->AddComponent<LocalNotification>();
  ln->notificationTitle = n.title;
  ln->notificationText = n.text;
  ln->firstTriggerInSecond = LocalNotification::State1(n.firstTrigger);
  ln->intervalSeconds = LocalNotification::State2(n.interval);
  ln->imageFolder = n.imageFolder;
  ln->packageId = n.packageId;
}

// A raw image for an ad's picture, inside a frame of its own size (the picture is fitted into it),
// tinted so the test creative reads as a picture; a caption says what it is.
tv::RawImage* MakeAdPicture(const char* name, tv::Transform* parent, tv::Vec2 anchor, tv::Vec2 pos, tv::Vec2 size,
                            tv::Color tint = tv::Color(0.36f, 0.62f, 0.96f, 1), const char* caption = nullptr) {
  tv::GameObject* frame = U::MakeRect(std::string(name) + "Frame", parent, anchor, pos, size);
  tv::GameObject* go = U::MakeRect(name, frame->transform(), U::kCenter, tv::Vec2(0), size);
  auto* raw = go->AddComponent<tv::RawImage>();
  raw->color = tint;
  if (caption)
    U::MakeText(std::string(name) + "Caption", frame->transform(), U::kCenter, tv::Vec2(0), size, caption, 40,
                tv::Color(1, 1, 1, 0.85f), true);
  return raw;
}

const tv::Color kAdIconTint{0.96f, 0.56f, 0.12f, 1};
const tv::Color kAdChoicesTint{0.7f, 0.72f, 0.78f, 1};

// The quit prompt with the exit native ad, opened by the back key on the menu when an exit ad is
// waiting: the question, the test ad's picture, icon and texts, and the quit and stay controls.
void BuildExitNativeAd(NativeAds* na, tv::Ref<NativeAds> ref, tv::GameObject* view) {
  tv::Transform* vt = view->transform();
  U::MakeImage("ExitNativeAdFrame", vt, U::kCenter, tv::Vec2(0), tv::Vec2(960, 1180), "panel", kPanel);
  U::MakeText("ExitNativeAdQuestion", vt, U::kCenter, tv::Vec2(0, 470), tv::Vec2(900, 160), "Do you want to quit the game?",
              62, tv::Colors::White, true);
  tv::GameObject* ad = U::MakeRect("ExitNativeAdPanel", vt, U::kCenter, tv::Vec2(0, 20), tv::Vec2(880, 640));
  U::MakeImage("ExitNativeAdBack", ad->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(880, 640), "panel",
               tv::Color(0.13f, 0.16f, 0.24f, 1));
  tv::Transform* at = ad->transform();
  U::MakeText("ExitNativeAdLabel", at, U::kTopLeft, tv::Vec2(120, -34), tv::Vec2(220, 50), "TEST AD", 34, kGold, true);
  na->adImageexit = MakeAdPicture("ExitNativeAdImage", at, U::kCenter, tv::Vec2(0, 100), tv::Vec2(800, 340),
                                  tv::Color(0.36f, 0.62f, 0.96f, 1), "Test creative");
  na->adChoicesexit = MakeAdPicture("ExitNativeAdChoices", at, U::kTopRight, tv::Vec2(-34, -34), tv::Vec2(40, 40), kAdChoicesTint);
  na->adIconexit = MakeAdPicture("ExitNativeAdIcon", at, U::kCenter, tv::Vec2(-340, -150), tv::Vec2(110, 110), kAdIconTint);
  na->adHeadlineexit = U::MakeText("ExitNativeAdHeadline", at, U::kCenter, tv::Vec2(70, -125), tv::Vec2(600, 64), "", 44,
                                   tv::Colors::White, true);
  na->adAdvertiserexit = U::MakeText("ExitNativeAdAdvertiser", at, U::kCenter, tv::Vec2(70, -185), tv::Vec2(600, 50), "", 34);
  na->adCallToActionexit = U::MakeButton("ExitNativeAdCallToAction", at, U::kCenter, tv::Vec2(0, -260), tv::Vec2(420, 80),
                                         "", kGreen, nullptr, "button", 38)
                               ->gameObject()->GetComponentInChildren<tv::Text>(true);
  na->gameQuitNativeAdCloseButton = U::MakeButton("ExitNativeAdNoButton", vt, U::kCenter, tv::Vec2(-220, -460),
                                                  tv::Vec2(380, 150), "No", kGrey, Call(ref, &NativeAds::CloseExitNativeAdPanel));
  U::MakeButton("ExitNativeAdQuitButton", vt, U::kCenter, tv::Vec2(220, -460), tv::Vec2(380, 150), "Quit", kOrange,
                Call(ref, &NativeAds::QuitGame));
  na->nativepanelexitgame = view;
}

void BuildNativeAds(const GameConfig& cfg) {
  tv::GameObject* root = tv::GameObject::Create("NativeAds");
  auto* na = root->AddComponent<NativeAds>();
  na->isTestAds = cfg.isTestAds;
  na->isNativeAdGameover = cfg.isNativeAdGameover;
  na->isNativeAdExitgame = cfg.isNativeAdExitgame;
  na->maxCoins = cfg.nativeCoinPool;
  // A copy in a reloaded scene removes itself, so only the first one needs a coin picture.
  if (!NativeAds::instance) na->flyingCoins.animatedCoinPrefab = MakeFlyingCoinTemplate();
  tv::Ref<NativeAds> ref(na);
  tv::GameObject* canvas = U::MakeCanvas("ResultCanvas", 20, root->transform());
  tv::Transform* ct = canvas->transform();

  // The result container: child 0 holds the exit-prompt views (its child 4 is the exit native ad),
  // then the level-complete screen, the game-over screen and the coin display drawn over both.
  tv::GameObject* over = U::MakeFill("GameOverPanel", ct, tv::Color(0, 0, 0, 0));
  tv::Transform* ot = over->transform();
  // The exit views' backdrop shades the menu and takes its taps; closing the prompt hides it.
  tv::GameObject* exitViews = U::MakeFill("ExitViews", ot, kShade, true);
  for (int i = 0; i < 5; ++i) {
    tv::GameObject* v = U::MakeRect(i == 4 ? "ExitNativeAd" : "ExitView" + std::to_string(i), exitViews->transform(),
                                    U::kCenter, tv::Vec2(0), i == 4 ? tv::Vec2(960, 1180) : tv::Vec2(900, 700));
    v->SetActive(false);
  }
  exitViews->SetActive(false);
  na->gameOverPanel = over;
  na->exitBgClose = exitViews;

  // Level complete: child 0 the heading, child 1 the next button (revealed after a wait).
  tv::GameObject* complete = U::MakeFill("LevelCompletePanel", ot, kShade, true);
  U::MakeText("LevelCompleteTitle", complete->transform(), U::kCenter, tv::Vec2(0, 520), tv::Vec2(1000, 160),
              "Level Complete!", 100, kGold, true);
  FadeIn(complete, 1, 0.25f);
  FadeIn(complete->transform()->GetChild(0)->gameObject(), 0.6f, 0.35f);
  tv::Button* next = MakeMainAction("NextButton", complete->transform(), "Next", kNextFace, "play",
                                    Call(ref, &NativeAds::NextLevelButton));
  next->gameObject()->SetActive(false);
  complete->SetActive(false);
  na->levelCompletePanel = complete;
  na->levelCompleteNextButton = next;

  tv::GameObject* overNew = U::MakeFill("GameOverPanelNew", ot, kShade, true);
  U::MakeText("GameOverTitle", overNew->transform(), U::kCenter, tv::Vec2(0, 520), tv::Vec2(1000, 160), "Game Over",
              100, tv::Color(1, 0.35f, 0.3f, 1), true);
  FadeIn(overNew, 1, 0.25f);
  FadeIn(overNew->transform()->GetChild(0)->gameObject(), 0.6f, 0.35f);
  tv::Button* retry = MakeMainAction("RetryButton", overNew->transform(), "Retry", kRetryFace, "retry",
                                     Call(ref, &NativeAds::RetryButtonCallback));
  retry->gameObject()->SetActive(false);
  overNew->SetActive(false);
  na->gameOverPanelNew = overNew;
  na->retryButton = retry;

  // Coins earned: child 0 the earned row (the parent of the earned label), child 1 the pulsing icon.
  tv::GameObject* display = U::MakeRect("CoinDisplay", ot, U::kCenter, tv::Vec2(0, 120), tv::Vec2(800, 300));
  tv::GameObject* row = U::MakeRect("EarnedRow", display->transform(), U::kCenter, tv::Vec2(70, 0), tv::Vec2(300, 120));
  na->coinEarnedLevelTxt = U::MakeText("CoinEarnedText", row->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(300, 120),
                                       "0", 90, kGold, true);
  U::MakeImage("CoinEarnedIcon", display->transform(), U::kCenter, tv::Vec2(-120, 0), tv::Vec2(120, 120), "coin");
  tv::GameObject* doubleRow =
      U::MakeRect("DoubleCoinsRow", display->transform(), U::kCenter, tv::Vec2(0, -150), tv::Vec2(600, 80));
  na->coinDoubleEarnedTxt = U::MakeText("CoinDoubleText", doubleRow->transform(), U::kCenter, tv::Vec2(0, 70),
                                        tv::Vec2(600, 80), "0", 50, tv::Colors::White);
  AddButtonIcon(U::MakeButton("WatchVideoCoinsButton", doubleRow->transform(), U::kCenter, tv::Vec2(0, -40),
                              tv::Vec2(520, 120), "x2 Coins (video)", kBlue, Call(ref, &NativeAds::WatchVideoCoins),
                              "button", 44),
                "video", 70);
  doubleRow->SetActive(false);
  // Shown in place of next and retry once the coins were doubled.
  tv::GameObject* continueRow = U::MakeRect("ContinueRow", ot, U::kCenter, tv::Vec2(0, -520), tv::Vec2(600, 180));
  tv::Button* cont = U::MakeButton("ContinueGameButton", continueRow->transform(), U::kCenter, tv::Vec2(0),
                                   tv::Vec2(560, 170), "Continue", kGreen, [ref, continueRow = tv::Ref<tv::GameObject>(continueRow)] {
                                     if (tv::GameObject* r = continueRow.get()) r->SetActive(false);
                                     if (NativeAds* n = ref.get()) n->NextLevelButton();
                                   });
  tv::Button* again = U::MakeButton("TryAgainContinueButton", continueRow->transform(), U::kCenter, tv::Vec2(0),
                                    tv::Vec2(560, 170), "Try Again", kOrange, [ref, continueRow = tv::Ref<tv::GameObject>(continueRow)] {
                                      if (tv::GameObject* r = continueRow.get()) r->SetActive(false);
                                      if (NativeAds* n = ref.get()) n->RetryButtonCallback();
                                    });
  cont->gameObject()->SetActive(false);
  again->gameObject()->SetActive(false);
  continueRow->SetActive(false);
  na->continueGameButton = cont;
  na->tryAgainContinue = again;
  display->SetActive(false);
  na->coinDisplay = display;

  // Between the coins and the next / retry row, clear of both and of the banner along the bottom.
  tv::GameObject* adPanel = U::MakeRect("NativeAdPanel", ot, U::kBottom, tv::Vec2(0, 680), tv::Vec2(1000, 290));
  U::MakeImage("NativeAdFrame", adPanel->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(1000, 290), "panel", kPanel);
  // The ad's parts; the simulated network's creatives are test ads and say so.
  U::MakeText("NativeAdLabel", adPanel->transform(), U::kTopLeft, tv::Vec2(120, -30), tv::Vec2(220, 50), "TEST AD", 34, kGold, true);
  na->adImage = MakeAdPicture("NativeAdImage", adPanel->transform(), U::kCenter, tv::Vec2(-300, -10), tv::Vec2(360, 220),
                              tv::Color(0.36f, 0.62f, 0.96f, 1), "Test creative");
  na->adIcon = MakeAdPicture("NativeAdIcon", adPanel->transform(), U::kCenter, tv::Vec2(-40, 60), tv::Vec2(90, 90), kAdIconTint);
  na->adChoices = MakeAdPicture("NativeAdChoices", adPanel->transform(), U::kTopRight, tv::Vec2(-30, -30), tv::Vec2(40, 40),
                                kAdChoicesTint);
  na->adHeadline = U::MakeText("NativeAdHeadline", adPanel->transform(), U::kCenter, tv::Vec2(230, 70), tv::Vec2(440, 70), "", 42, tv::Colors::White, true);
  na->adAdvertiser = U::MakeText("NativeAdAdvertiser", adPanel->transform(), U::kCenter, tv::Vec2(230, 10), tv::Vec2(440, 50), "", 34);
  na->adCallToAction = U::MakeButton("NativeAdCallToAction", adPanel->transform(), U::kCenter, tv::Vec2(230, -80),
                                     tv::Vec2(360, 90), "", kGreen, nullptr, "button", 38)
                           ->gameObject()->GetComponentInChildren<tv::Text>(true);
  adPanel->SetActive(false);
  na->nativeAdPanelgameover = adPanel;
  BuildExitNativeAd(na, ref, exitViews->transform()->GetChild(4)->gameObject());
}

// The key box: nine boxes in a grid, the three key icons, the video offer, the decline text and
// the continue button.
void BuildKeyBox(ShopManager* shop, tv::Ref<ShopManager> ref, tv::GameObject* panel) {
  tv::Transform* pt = panel->transform();
  // The generic close control is the decline here.
  tv::GameObject* close = pt->Find("KeyRewardBoxPanelClose")->gameObject();
  close->SetActive(false);
  tv::GameObject* row = U::MakeRect("KeyUnlockImage", pt, U::kCenter, tv::Vec2(0, 230), tv::Vec2(400, 100));
  for (int i = 0; i < 3; ++i)
    U::MakeImage("KeyIcon" + std::to_string(i + 1), row->transform(), U::kCenter, tv::Vec2(-120 + 120 * i, 0),
                 tv::Vec2(90, 90), "key");
  shop->keyUnlockImage = row;
  for (int i = 0; i < 9; ++i) {
    const tv::Vec2 pos(-230 + 230 * (i % 3), 80 - 170 * (i / 3));
    tv::Button* b = U::MakeButton("KeyBox" + std::to_string(i + 1), pt, U::kCenter, pos, tv::Vec2(190, 150), "",
                                  tv::Color(0.25f, 0.28f, 0.36f, 1), [ref, i] {
                                    if (ShopManager* s = ref.get()) s->OpenKeyGiftBox(i);
                                  }, "panel");
    tv::GameObject* box = b->gameObject();
    // The button's own label is not used: child 0 the closed box, child 1 the amount.
    box->transform()->GetChild(0)->gameObject()->SetActive(false);
    tv::GameObject* closed = U::MakeImage("Closed", box->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(110, 110),
                                          shop->keyBoxCloseImg)->gameObject();
    closed->transform()->SetSiblingIndex(0);
    tv::GameObject* open = U::MakeRect("Amount", box->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(190, 150));
    open->transform()->SetSiblingIndex(1);
    U::MakeImage("AmountCoin", open->transform(), U::kCenter, tv::Vec2(-45, 0), tv::Vec2(60, 60), "coin");
    U::MakeText("AmountText", open->transform(), U::kCenter, tv::Vec2(30, 0), tv::Vec2(100, 80), "0", 48, kGold, true);
    open->SetActive(false);
    shop->keys.push_back(box);
  }
  tv::Button* video = U::MakeButton("KeyWatchVideoButton", pt, U::kCenter, tv::Vec2(0, -380), tv::Vec2(560, 130),
                                    "+2 keys (video)", kBlue, Call(ref, &ShopManager::WatchVideoKeyDoubleReward));
  AddButtonIcon(video, "video", 76);
  video->gameObject()->SetActive(false);
  shop->keyWatchVideoImage = video->gameObject();
  tv::Button* decline = U::MakeButton("CloseKeyText", pt, U::kCenter, tv::Vec2(0, -500), tv::Vec2(400, 90),
                                      "No, thanks", tv::Color(0, 0, 0, 0), Call(ref, &ShopManager::NoThanksKeyBtn), "button", 44);
  decline->gameObject()->SetActive(false);
  shop->closeKeyText = decline->gameObject();
  tv::Button* cont = U::MakeButton("KeyBoxContinueButton", pt, U::kCenter, tv::Vec2(0, -380), tv::Vec2(480, 130),
                                   "Continue", kGreen, Call(ref, &ShopManager::NoThanksKeyBtn));
  cont->gameObject()->SetActive(false);
  shop->keyBoxContinueBtn = cont->gameObject();
}

// The gift box: child 3 the closed box, child 4 the open button; the reward rises out of the box.
void BuildGiftBox(ShopManager* shop, tv::Ref<ShopManager> ref, tv::GameObject* panel) {
  tv::Transform* pt = panel->transform();
  tv::GameObject* close = pt->Find("SurpriseGiftBoxPanelClose")->gameObject();
  close->SetActive(false);
  tv::Image* box = U::MakeImage("GiftBox", pt, U::kCenter, tv::Vec2(0, 40), tv::Vec2(300, 300), shop->giftBoxCloseSprite);
  U::MakeImage("GiftBoxGlow", box->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(380, 380), "ring", kGold)
      ->gameObject()->SetActive(false);
  box->transform()->SetSiblingIndex(3);
  shop->giftBoxObj = box->gameObject();
  tv::Button* open = U::MakeButton("OpenGiftBoxButton", pt, U::kCenter, tv::Vec2(0, -250), tv::Vec2(520, 140),
                                   "Open (video)", kBlue, Call(ref, &ShopManager::OpenGiftBoxWatchVideo));
  AddButtonIcon(open, "video", 76);
  open->transform()->SetSiblingIndex(4);
  tv::Image* reward = U::MakeImage("GiftBoxEarnedReward", pt, U::kCenter, tv::Vec2(0, -100), tv::Vec2(160, 160), "coin");
  shop->giftBoxText = U::MakeText("GiftBoxText", reward->transform(), U::kCenter, tv::Vec2(150, 0), tv::Vec2(200, 100),
                                  "x1", 64, kGold, true);
  reward->gameObject()->SetActive(false);
  shop->giftBoxEarnedReward = reward->gameObject();
  tv::Button* decline = U::MakeButton("CloseGiftBoxText", pt, U::kCenter, tv::Vec2(0, -380), tv::Vec2(400, 90),
                                      "No, thanks", tv::Color(0, 0, 0, 0), Call(ref, &ShopManager::NoThanksGiftButton), "button", 44);
  decline->gameObject()->SetActive(false);
  shop->closeGifyBoxText = decline->gameObject();
  tv::Button* cont = U::MakeButton("GiftBoxContinueButton", pt, U::kCenter, tv::Vec2(0, -250), tv::Vec2(480, 140),
                                   "Continue", kGreen, Call(ref, &ShopManager::NoThanksGiftButton));
  cont->gameObject()->SetActive(false);
  shop->giftboxContinueBtn = cont->gameObject();
}

void BuildShopManager(const GameConfig& cfg) {
  tv::GameObject* root = tv::GameObject::Create("ShopManager");
  auto* shop = root->AddComponent<ShopManager>();
  shop->policySite = cfg.privacyPolicySite;
  if (!ShopManager::instance) shop->flyingCoins.animatedCoinPrefab = MakeFlyingCoinTemplate();
  tv::Ref<ShopManager> ref(shop);
  tv::GameObject* canvas = U::MakeCanvas("ShopCanvas", 40, root->transform());
  tv::Transform* ct = canvas->transform();

  auto panel = [&](const char* name, const char* title) {
    tv::GameObject* p = U::MakeFill(name, ct, kShade, true);
    U::MakeImage(std::string(name) + "Frame", p->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(900, 900), "panel", kPanel);
    U::MakeText(std::string(name) + "Title", p->transform(), U::kCenter, tv::Vec2(0, 330), tv::Vec2(860, 140), title,
                76, tv::Colors::White, true);
    tv::Ref<tv::GameObject> pref(p);
    U::MakeButton(std::string(name) + "Close", p->transform(), U::kCenter, tv::Vec2(0, -330), tv::Vec2(420, 140),
                  "Close", kGrey, [pref] {
                    if (tv::GameObject* g = pref.get()) g->SetActive(false);
                  });
    FadeIn(p, 0.9f);
    p->SetActive(false);
    return p;
  };
  shop->rateUsPanel = panel("RateUsPanel", "Enjoying Tarnvale?");
  shop->surpriseGiftBoxPanel = panel("SurpriseGiftBoxPanel", "Surprise Gift!");
  shop->keyRewardBoxPanel = panel("KeyRewardBoxPanel", "Key Box");
  BuildKeyBox(shop, ref, shop->keyRewardBoxPanel.get());
  BuildGiftBox(shop, ref, shop->surpriseGiftBoxPanel.get());
  shop->rateUsPanel->transform()->Find("RateUsPanelClose")->gameObject()->GetComponent<tv::RectTransform>()->anchoredPosition =
      tv::Vec2(-220, -330);
  U::MakeButton("RateUsButton", shop->rateUsPanel->transform(), U::kCenter, tv::Vec2(220, -330), tv::Vec2(420, 140),
                "Rate us", kGreen, Call(ref, &ShopManager::RateUs));
  tv::GameObject* boosters = panel("BoosterShopPanel", "Boosters");
  BuildBoosterShopSections(boosters, ref);
  shop->getBoosterShopPanel = boosters;
  shop->getBoosterCloseButton = boosters->transform()->Find("BoosterShopPanelClose")->gameObject()->GetComponent<tv::Button>();

  // Start-up screen: child 0 the loading view, child 1 the title, children 2 and 3 the terms view.
  tv::GameObject* loading = U::MakeFill("LoadingPanel", ct, tv::Color(0.08f, 0.12f, 0.22f, 1), true);
  loading->AddComponent<tv::CanvasGroup>();
  tv::GameObject* view = U::MakeRect("LoadingView", loading->transform(), U::kCenter, tv::Vec2(0, -300), tv::Vec2(900, 160));
  shop->loadingText = U::MakeText("LoadingText", view->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(900, 160),
                                  "Loading...", 64);
  U::MakeText("GameTitle", loading->transform(), U::kCenter, tv::Vec2(0, 400), tv::Vec2(1000, 220), "TARNVALE", 140,
              kGold, true);
  tv::GameObject* terms = U::MakeRect("TermsText", loading->transform(), U::kCenter, tv::Vec2(0, 0), tv::Vec2(900, 300));
  U::MakeText("TermsBody", terms->transform(), U::kCenter, tv::Vec2(0, 60), tv::Vec2(900, 180),
              "By playing you accept the Terms of Use and the Privacy Policy.", 44);
  U::MakeButton("TermsOfUseButton", terms->transform(), U::kCenter, tv::Vec2(-230, -110), tv::Vec2(420, 110),
                "Terms of Use", kGrey, Call(ref, &ShopManager::TermsCondiions));
  U::MakeButton("PrivacyPolicyButton", terms->transform(), U::kCenter, tv::Vec2(230, -110), tv::Vec2(420, 110),
                "Privacy Policy", kGrey, Call(ref, &ShopManager::PolicyPrivacy));
  tv::GameObject* termsButtons =
      U::MakeRect("TermsButtons", loading->transform(), U::kCenter, tv::Vec2(0, -420), tv::Vec2(900, 200));
  U::MakeButton("PlayButton", termsButtons->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(520, 170), "Play", kGreen,
                Call(ref, &ShopManager::PlayBtn));
  shop->loadingPanel = loading;
}

tv::GameObject* BuildCamera(const GameConfig& cfg) {
  tv::GameObject* cam = tv::GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->transform()->SetPosition(cfg.cameraPosition);
  cam->transform()->SetEulerAngles(cfg.cameraEuler);
  auto* camera = cam->AddComponent<tv::Camera>();
  camera->fieldOfView = cfg.cameraFieldOfView;
  return cam;
}

RoadManager* BuildRoad(const SceneAssets& assets) {
  tv::GameObject* go = tv::GameObject::Create("RoadManager");
  auto* rm = go->AddComponent<RoadManager>();
  rm->DEBUG = assets.config->roadDebug;
  rm->levelToPlay = assets.config->levelToPlay;
  rm->finishChunk = assets.chunkTemplates.at(size_t(assets.levels->finishChunk));
  for (const LevelSpec& level : assets.levels->levels) {
    Corvane::LevelSequence seq;
    for (int idx : level.chunks) seq.chunks.push_back(assets.chunkTemplates.at(size_t(idx)));
    rm->levelSequences.push_back(std::move(seq));
  }
  return rm;
}

// The colour wheel's burst: two particle effects (children 0 and 1) coloured by the new squad colour.
tv::GameObject* MakeColorBurstTemplate() {
  static tv::Ref<tv::GameObject> cached;
  if (tv::GameObject* t = cached.get()) return t;
  tv::GameObject* root = tv::GameObject::CreateTemplate("ColorEffect");
  for (int i = 0; i < 2; ++i) {
    tv::GameObject* go = tv::GameObject::Create(i == 0 ? "Burst" : "Sparks", root->transform());
    auto* p = go->AddComponent<tv::ParticleSystem>();
    p->playOnAwake = true;
    p->loop = false;
    p->duration = 0.5f;
    p->emissionRate = 0;
    p->burstCount = i == 0 ? 60 : 30;
    p->startLifetime = 0.9f;
    p->startSpeed = i == 0 ? 6 : 9;
    p->startSize = i == 0 ? 0.4f : 0.2f;
    p->fadeOut = true;
    p->maxParticles = 60;
  }
  cached = root;
  return root;
}

}  // namespace

std::vector<tv::Ref<RoadChunk>> BuildChunkTemplates(const GameConfig& cfg, const LevelLibrary& lib) {
  std::vector<tv::Ref<RoadChunk>> out;
  for (const ChunkSpec& spec : lib.chunks) {
    tv::GameObject* root = tv::GameObject::CreateTemplate("Chunk_" + spec.name);
    auto* chunk = root->AddComponent<RoadChunk>();
    chunk->length = spec.length;
    const float w = cfg.roadWidth;
    tv::GameObject* surface = MakeMesh(root->transform(), "Road", "cube", cfg.roadColor,
                                       tv::Vec3(0, -0.25f, spec.length * 0.5f), tv::Vec3(w, 0.5f, spec.length));
    // Lane markings: one repeat of the road pattern every 10 units along the chunk.
    if (auto* r = surface->GetComponent<tv::MeshRenderer>()) {
      r->sharedMaterial->mainTexture = "road";
      r->sharedMaterial->mainTextureScale = tv::Vec2(1, std::max(1.0f, spec.length / 10.0f));
    }
    for (float side : {-1.0f, 1.0f})
      MakeMesh(root->transform(), "Edge", "cube", cfg.roadEdgeColor,
               tv::Vec3(side * (w * 0.5f + 0.15f), 0.1f, spec.length * 0.5f), tv::Vec3(0.3f, 0.4f, spec.length));
    for (const PieceSpec& p : spec.pieces) BuildPiece(root->transform(), p, cfg, lib);
    out.push_back(chunk);
  }
  return out;
}

void BuildGameplayScene(const SceneAssets& assets) {
  const GameConfig& cfg = *assets.config;

  // Services first: on a reload their copies find the survivors and remove themselves.
  BuildRemoteConfig(cfg);
  BuildAdsManager();
  BuildNativeAds(cfg);
  BuildShopManager(cfg);
  BuildLocalNotification();

  tv::GameObject* camera = BuildCamera(cfg);
  tv::GameObject* light = tv::GameObject::Create("Directional Light");
  light->transform()->SetEulerAngles(tv::Vec3(50, -30, 0));

  BuildRoad(assets);

  // The squad: child 0 holds the size label, child 1 is the runners' parent.
  tv::GameObject* squad = tv::GameObject::Create("Squad");
  tv::GameObject* label = tv::GameObject::Create("SquadAmount", squad->transform());
  label->transform()->SetLocalPosition(tv::Vec3(0, 3, 0));
  tv::GameObject* runners = tv::GameObject::Create("Runners", squad->transform());

  tv::GameObject* audioGo = tv::GameObject::Create("Audio_Manager");
  auto* audio = audioGo->AddComponent<Audio_Manager>();
  for (const GameConfig::SoundEntry& e : cfg.sounds) {
    Sound s;
    s.name = e.name;
    s.audioType = e.music ? AudioType::Music : AudioType::Sound;
    s.Clip = std::make_shared<tv::AudioClip>();
    s.Clip->name = e.clip;
    s.Clip->length = e.length;
    s.loop = e.loop;
    audio->sounds.push_back(s);
  }

  // The in-play interface: booster buttons and the shield timer; all hidden at game over.
  tv::GameObject* uiCanvas = U::MakeCanvas("GameplayUI", 5);
  tv::Transform* ut = uiCanvas->transform();
  // A booster button is a tile: the booster's picture on a light disc, its name below, and the count
  // (the button's child 0, which the economy writes) on a red badge in the top-right corner.
  auto booster = [&](const char* name, const char* sprite, const char* word, float x) {
    tv::GameObject* go = U::MakeRect(name, ut, U::kBottom, tv::Vec2(x, 175), tv::Vec2(200, 240));
    auto* face = go->AddComponent<tv::Image>();
    face->sprite = "button";
    face->color = kBlue;
    auto* b = go->AddComponent<tv::Button>();
    b->targetGraphic = face;
    tv::Transform* bt = go->transform();
    // The badge is drawn before the number: the same object, its image added first.
    tv::GameObject* count = U::MakeRect(std::string(name) + "Count", bt, U::kCenter, tv::Vec2(72, 94), tv::Vec2(60, 60));
    auto* badge = count->AddComponent<tv::Image>();
    badge->sprite = "circle";
    badge->color = tv::Color(0.92f, 0.22f, 0.26f, 1);
    badge->raycastTarget = false;
    auto* number = count->AddComponent<tv::Text>();
    number->fontSize = 36;
    number->bold = true;
    number->outline = true;
    number->raycastTarget = false;
    // Disc and icon stay clear of the badge, which they would otherwise cover (they draw after it).
    U::MakeImage(std::string(name) + "Disc", bt, U::kCenter, tv::Vec2(0, 24), tv::Vec2(122, 122), "circle",
                 tv::Color(0.93f, 0.96f, 1.0f, 1));
    U::MakeImage(std::string(name) + "Icon", bt, U::kCenter, tv::Vec2(0, 24), tv::Vec2(100, 100), sprite);
    U::MakeText(std::string(name) + "Word", bt, U::kCenter, tv::Vec2(0, -80), tv::Vec2(196, 56), word, 38,
                tv::Colors::White, true);
    return b->gameObject();
  };
  // Children 0 and 2 (the arrow and shield buttons) are the ones the closed exit prompt brings back;
  // the rocket button (1) follows the level's rocket targets.
  tv::GameObject* arrowBtn = booster("ArrowBoosterButton", "arrow", "Arrows", 300);
  tv::GameObject* rocketBtn = booster("RocketBoosterButton", "rocket", "Rocket", -300);
  tv::GameObject* shieldBtn = booster("ShieldBoosterButton", "shield", "Shield", 0);
  tv::GameObject* shieldTimer = BuildShieldIndicator(ut);

  tv::GameObject* pmGo = tv::GameObject::Create("PlayerManager");
  auto* pm = pmGo->AddComponent<PlayerManager>();
  pm->totalRunnerLimit = cfg.totalRunnerLimit;
  pm->coinsMultiplyLvlComplete = cfg.coinsMultiplyLvlComplete;
  pm->coinsMultiplyGOver = cfg.coinsMultiplyGOver;
  pm->shieldOnSeconds = cfg.shieldOnSeconds;
  pm->privacyPolicySite = cfg.privacyPolicySite;
  pm->squadRunners = runners;
  pm->uiCanvas = uiCanvas;
  pm->rocketBoosterBtn = rocketBtn;
  pm->shieldBoosterBtn = shieldBtn;
  pm->arrowBoosterBtn = arrowBtn;
  pm->shieldOn = shieldTimer;
  tv::Ref<PlayerManager> pmRef(pm);
  rocketBtn->GetComponent<tv::Button>()->onClick.Add(Call(pmRef, &PlayerManager::SetRocketOn));
  shieldBtn->GetComponent<tv::Button>()->onClick.Add(Call(pmRef, &PlayerManager::SetShieldOn));
  arrowBtn->GetComponent<tv::Button>()->onClick.Add(Call(pmRef, &PlayerManager::SetArrowOn));
  pm->colorEffect = MakeColorBurstTemplate();

  // The state machine and its canvases.
  tv::GameObject* uiGo = tv::GameObject::Create("UIManager");
  auto* ui = uiGo->AddComponent<UIManager>();
  tv::Ref<UIManager> uiRef(ui);

  tv::GameObject* menu = U::MakeCanvas("MENU", 10);
  tv::Transform* mt = menu->transform();
  ui->levelnoStart = U::MakeText("LevelNoStart", mt, U::kTop, tv::Vec2(0, -300), tv::Vec2(900, 150), "Level 1", 96,
                                 tv::Colors::White, true);
  // The start control covers the play area between the header and the menu's bottom rows, however
  // tall the screen: a tap anywhere there starts the run.
  tv::GameObject* start = U::MakeRect("StartButton", mt, U::kCenter, tv::Vec2(0, -60), tv::Vec2(0, -920));
  start->GetComponent<tv::RectTransform>()->SetAnchors(tv::Vec2(0, 0), tv::Vec2(1, 1));
  auto* startImg = start->AddComponent<tv::Image>();
  startImg->color = tv::Color(1, 1, 1, 0);
  auto* startBtn = start->AddComponent<tv::Button>();
  startBtn->targetGraphic = startImg;
  startBtn->onClick.Add(Call(uiRef, &UIManager::SetGame));
  // The play hint keeps its place over the bottom rows; the hand stays by the squad.
  tv::Text* tap = U::MakeText("TapToPlay", start->transform(), U::kBottom, tv::Vec2(0, 240), tv::Vec2(800, 120),
                              "Tap to play", 70, tv::Colors::White, true);
  auto* pulse = tap->gameObject()->AddComponent<LevelAnimations>();
  pulse->ObjectAnimate = LevelAnimations::AnimationObjects::ButtonScaleAnimate;
  tv::Image* hand = U::MakeImage("Hand", start->transform(), U::kCenter, tv::Vec2(0, -100), tv::Vec2(150, 150), "hand");
  ui->hand = hand->gameObject();
  // Settings: a gear over its word on a dark tile.
  tv::Button* settingsBtn = U::MakeButton("SettingsButton", mt, U::kTopLeft, tv::Vec2(110, -240), tv::Vec2(160, 170),
                                          "Settings", tv::Color(0.12f, 0.15f, 0.24f, 0.82f),
                                          Call(uiRef, &UIManager::SetSettings), "button", 28);
  if (auto* lrt = settingsBtn->transform()->GetChild(0)->gameObject()->GetComponent<tv::RectTransform>()) {
    lrt->anchoredPosition = tv::Vec2(0, -52);
    lrt->sizeDelta = tv::Vec2(156, 44);
  }
  U::MakeImage("SettingsIcon", settingsBtn->transform(), U::kCenter, tv::Vec2(0, 18), tv::Vec2(100, 100), "gear");
  BuildUpgradeButton(pm, mt);
  tv::Button* spinner = U::MakeButton("ColorSpinnerButton", mt, U::kBottom, tv::Vec2(260, 420), tv::Vec2(330, 200),
                                      "Colour", tv::Color(0.58f, 0.32f, 0.88f, 1), nullptr, "button", 52);
  AddButtonIcon(spinner, "wheel", 110, 14);
  pm->colorSpinnerBtn = spinner->gameObject();
  spinner->onClick.Add(Call(pmRef, &PlayerManager::startSpin));
  // The wheel above the spin button: one segment per squad colour.
  BuildColorWheel(pm, mt);
  // Once the free spin is used, a paid spin is offered on a small tab above the spin button, clear
  // of the play hint and of the button's own word.
  tv::Button* video = U::MakeButton("ColorVideoButton", mt, U::kBottom, tv::Vec2(330, 566), tv::Vec2(270, 92),
                                    "Spin (video)", kGreen, Call(pmRef, &PlayerManager::startSpin), "button", 34);
  AddButtonIcon(video, "video", 50, 8);
  pm->colorVideoBtn = video->gameObject();
  video->gameObject()->SetActive(false);

  tv::GameObject* game = U::MakeCanvas("GAME", 10);
  tv::Transform* gt = game->transform();
  // The HUD keeps out of the road's column, where far doors and their labels come into view: the
  // level reads "Level N" on a dark plate in the top-right corner (where the coin counter stands
  // outside the run, and unlike the squad's count over the crowd), and the progress bar climbs the
  // right edge from this level's number at its foot to the next one's at its head, as the squad
  // climbs the screen.
  U::MakeImage("LevelPlate", gt, U::kTopRight, tv::Vec2(-160, -80), tv::Vec2(270, 92), "pill", tv::Color(0, 0, 0, 0.45f));
  tv::Text* caption = U::MakeText("LevelCaption", gt, U::kTopRight, tv::Vec2(-232, -80), tv::Vec2(150, 90), "Level", 44);
  caption->alignment = tv::Text::Anchor::MiddleRight;
  ui->levelText = U::MakeText("LevelText", gt, U::kTopRight, tv::Vec2(-88, -80), tv::Vec2(110, 90), "1", 56,
                              tv::Colors::White, true);
  ui->levelText->alignment = tv::Text::Anchor::MiddleLeft;
  tv::Image* barBack = U::MakeImage("ProgressBack", gt, U::kTopRight, tv::Vec2(-62, -560), tv::Vec2(34, 620), "bar",
                                    tv::Color(0, 0, 0, 0.45f));
  tv::Image* bar = U::MakeImage("ProgressBar", barBack->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(22, 608), "bar", kGreen);
  bar->type = tv::Image::Type::Filled;
  bar->fillMethod = tv::Image::FillMethod::Vertical;
  bar->fillOrigin = tv::Image::kOriginBottom;
  bar->fillAmount = 0;
  ui->progressBar = bar;
  auto* numbers = game->AddComponent<LevelNumbers>();
  numbers->source = ui->levelText;
  for (int end = 0; end < 2; ++end) {
    const bool now = end == 0;
    tv::Image* disc = U::MakeImage(now ? "LevelNowDisc" : "LevelNextDisc", gt, U::kTopRight,
                                   tv::Vec2(-62, now ? -890 : -218), tv::Vec2(86, 86), "circle",
                                   now ? kGreen : tv::Color(0.3f, 0.32f, 0.38f, 0.95f));
    tv::Text* t = U::MakeText(now ? "LevelNowNumber" : "LevelNextNumber", disc->transform(), U::kCenter, tv::Vec2(0),
                              tv::Vec2(86, 86), "", 38, tv::Colors::White, true);
    (now ? numbers->current : numbers->next) = t;
  }

  tv::GameObject* complete = U::MakeCanvas("LEVELCOMPLETE", 10);
  U::MakeText("LevelCompleteHeading", complete->transform(), U::kTop, tv::Vec2(0, -300), tv::Vec2(900, 150), "", 80);
  tv::GameObject* over = U::MakeCanvas("GAMEOVER", 10);
  U::MakeText("GameOverHeading", over->transform(), U::kTop, tv::Vec2(0, -300), tv::Vec2(900, 150), "", 80);

  tv::GameObject* settings = U::MakeCanvas("SETTINGS", 15);
  tv::Transform* st = settings->transform();
  U::MakeFill("SettingsShade", st, kShade, true);
  U::MakeImage("SettingsFrame", st, U::kCenter, tv::Vec2(0), tv::Vec2(900, 800), "panel", kPanel);
  U::MakeText("SettingsTitle", st, U::kCenter, tv::Vec2(0, 300), tv::Vec2(800, 140), "Settings", 84, tv::Colors::White, true);
  tv::Button* settingsClose = U::MakeButton("SettingsCloseButton", st, U::kCenter, tv::Vec2(0, -300),
                                           tv::Vec2(420, 140), "Close", kGrey, Call(uiRef, &UIManager::CloseSettings));
  // The sound and vibration toggles; their pictures follow the stored settings.
  auto* toggles = settings->AddComponent<Corvane::SoundsButton>();
  tv::Ref<Corvane::SoundsButton> togglesRef(toggles);
  U::MakeText("SoundLabel", st, U::kCenter, tv::Vec2(-180, 120), tv::Vec2(400, 100), "Sound", 60);
  U::MakeText("VibrateLabel", st, U::kCenter, tv::Vec2(-180, -60), tv::Vec2(400, 100), "Vibration", 60);
  tv::Button* soundBtn = U::MakeButton("SoundToggle", st, U::kCenter, tv::Vec2(200, 120), tv::Vec2(150, 150), "",
                                       kBlue, Call(togglesRef, &Corvane::SoundsButton::SwitchSoundState), "sound_on");
  tv::Button* vibBtn = U::MakeButton("VibrateToggle", st, U::kCenter, tv::Vec2(200, -60), tv::Vec2(150, 150), "",
                                     kBlue, Call(togglesRef, &Corvane::SoundsButton::SwitchVibrateState), "vibrate_on");
  toggles->image = soundBtn->gameObject()->GetComponent<tv::Image>();
  toggles->imageVib = vibBtn->gameObject()->GetComponent<tv::Image>();
  // Pictures were set after the component's creation: show the stored settings now.
  if (Corvane::SoundsButton::stateSound) toggles->TurnSoundOn(); else toggles->TurnSoundOff();
  if (Corvane::SoundsButton::stateVibrate) toggles->TurnVibrateOn(); else toggles->TurnVibrateOff();

  // The quit prompt the back key opens in the menu.
  tv::GameObject* quitCanvas = U::MakeCanvas("QuitCanvas", 45);
  tv::GameObject* quit = U::MakeFill("GameQuitPanel", quitCanvas->transform(), kShade, true);
  tv::Transform* qt = quit->transform();
  U::MakeImage("GameQuitFrame", qt, U::kCenter, tv::Vec2(0), tv::Vec2(900, 600), "panel", kPanel);
  U::MakeText("GameQuitText", qt, U::kCenter, tv::Vec2(0, 130), tv::Vec2(840, 200), "Do you want to quit the game?",
              64, tv::Colors::White, true);
  tv::Ref<tv::GameObject> quitRef(quit);
  tv::Button* quitNo = U::MakeButton("GameQuitNoButton", qt, U::kCenter, tv::Vec2(-210, -150), tv::Vec2(360, 150),
                                     "No", kGrey, [quitRef] {
                                       if (tv::GameObject* g = quitRef.get()) g->SetActive(false);
                                     });
  U::MakeButton("GameQuitYesButton", qt, U::kCenter, tv::Vec2(210, -150), tv::Vec2(360, 150), "Quit", kOrange,
                Call(tv::Ref<PlayerManager>(pm), &PlayerManager::QuitGame));
  FadeIn(quit, 0.9f);
  quit->SetActive(false);
  auto* back = uiGo->AddComponent<BackButtonHandler>();
  back->gameQuitPanel = quit;
  back->settingsCloseButton = settingsClose;
  back->gameQuitCloseButton = quitNo;

  for (tv::GameObject* screen : {game, settings}) FadeIn(screen);
  // The scene comes in from dark (after a next level or a retry, the reload would cut).
  tv::GameObject* curtain = U::MakeCanvas("SceneCurtain", 100);
  curtain->AddComponent<tv::CanvasGroup>();
  U::MakeFill("CurtainFill", curtain->transform(), tv::Color(0.04f, 0.05f, 0.09f, 1));
  curtain->AddComponent<scene::Curtain>();
  ui->MENU = menu;
  ui->GAME = game;
  ui->LEVELCOMPLETE = complete;
  ui->GAMEOVER = over;
  ui->SETTINGS = settings;
  ui->squadAmountPlayer = label;

  SetupSquad(squad, runners, camera, cfg.Root());
  combat::SetupCombat(squad);
}

}  // namespace scene
