#include "game/scene/booster_ui.h"

#include <string>

#include "game/economy/player_manager.h"
#include "game/scene/ui_builder.h"
#include "game/services/shop_manager.h"
#include "game/squad/runner.h"

namespace scene {
namespace U = scene::ui;

namespace {

const tv::Color kGreen{0.20f, 0.72f, 0.36f, 1};
const tv::Color kBlue{0.18f, 0.45f, 0.90f, 1};
const tv::Color kOrange{0.96f, 0.56f, 0.12f, 1};
const tv::Color kPanel{0.06f, 0.08f, 0.14f, 0.92f};
const tv::Color kSection{1, 1, 1, 0.07f};

template <class T>
std::function<void()> Call(tv::Ref<T> target, void (T::*fn)()) {
  return [target, fn] {
    if (T* t = target.get()) (t->*fn)();
  };
}

}  // namespace

tv::GameObject* BuildShieldIndicator(tv::Transform* canvas) {
  tv::Image* disc = U::MakeImage("ShieldOn", canvas, U::kTop, tv::Vec2(320, -330), tv::Vec2(170, 170), "circle",
                                 tv::Color(0.04f, 0.08f, 0.16f, 0.6f));
  // The timer image is the indicator's first child's first child: a ring that empties clockwise
  // from the top as the shield runs out.
  tv::GameObject* timer = U::MakeRect("ShieldTimer", disc->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(170, 170));
  tv::Image* fill = U::MakeImage("ShieldFill", timer->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(164, 164), "ring",
                                 tv::Color(0.35f, 0.85f, 1.0f, 1));
  fill->type = tv::Image::Type::Filled;
  fill->fillMethod = tv::Image::FillMethod::Radial360;
  fill->fillOrigin = 2;
  fill->fillClockwise = true;
  U::MakeImage("ShieldIcon", disc->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(100, 100), "shield");
  disc->gameObject()->SetActive(false);
  return disc->gameObject();
}

void BuildColorWheel(PlayerManager* pm, tv::Transform* menu) {
  const float size = 250;
  // High enough that the play hint under the squad stays clear of it on taller and narrower screens.
  const tv::Vec2 at(300, 940);
  // The rim, then the segments inside it; the rim and segments turn together.
  tv::Image* wheel = U::MakeImage("ColorWheel", menu, U::kBottom, at, tv::Vec2(size), "circle", tv::Colors::White);
  const int n = int(pm->color.size());
  const float step = n > 0 ? float(360 / n) : 360.0f;
  for (int i = 0; i < n; ++i) {
    const int number = pm->color[size_t(i)];
    tv::Color c = number >= 1 && number <= 8 ? Runner::kSquadColors[size_t(number - 1)] : tv::Color(0.5f, 0.5f, 0.5f, 1);
    tv::Image* seg = U::MakeImage("WheelSegment" + std::to_string(i), wheel->transform(), U::kCenter, tv::Vec2(0),
                                  tv::Vec2(size - 18), "circle", c);
    seg->type = tv::Image::Type::Filled;
    seg->fillMethod = tv::Image::FillMethod::Radial360;
    seg->fillOrigin = 2;
    seg->fillClockwise = true;
    // A segment with a hair of white between it and the next.
    seg->fillAmount = step / 360.0f - 0.006f;
    // The fill runs clockwise from the top, so its middle sits half a segment clockwise of the top:
    // turned back by that, and on by i segments, its middle lands at i × step.
    seg->transform()->SetLocalEulerAngles(tv::Vec3(0, 0, float(i) * step + step * 0.5f - 0.003f * 360.0f));
  }
  U::MakeImage("WheelHub", wheel->transform(), U::kCenter, tv::Vec2(0), tv::Vec2(54), "circle", tv::Colors::White);
  // The pointer stays put above the wheel: the segment under it is the colour the spin lands on.
  tv::Image* pointer = U::MakeImage("WheelPointer", menu, U::kBottom, at + tv::Vec2(0, size * 0.5f + 4), tv::Vec2(84),
                                    "play", tv::Color(0.9f, 0.16f, 0.2f, 1));
  pointer->transform()->SetLocalEulerAngles(tv::Vec3(0, 0, -90));
  pm->wheel = wheel->gameObject();
}

void BuildBoosterShopSections(tv::GameObject* panel, tv::Ref<ShopManager> shop) {
  tv::Transform* pt = panel->transform();
  // The panel's frame moves onto the sections' own object: drawn before its children, it stays
  // under the sections instead of over them.
  if (tv::Transform* frame = pt->Find("BoosterShopPanelFrame")) frame->gameObject()->SetActive(false);
  tv::Image* sections = U::MakeImage("BoosterSections", pt, U::kCenter, tv::Vec2(0), tv::Vec2(940, 960), "panel", kPanel);
  sections->transform()->SetSiblingIndex(0);
  struct Entry {
    const char* name;
    const char* title;
    const char* sprite;
    int kind;
    void (ShopManager::*buy)(int);
    void (ShopManager::*video)();
  };
  const Entry entries[3] = {
      {"RocketSection", "Rockets", "rocket", 0, &ShopManager::BuyRockets, &ShopManager::ShowRewardedVideoForRocket},
      {"ArrowSection", "Arrows", "arrow", 1, &ShopManager::BuyArrows, &ShopManager::ShowRewardedVideoForArrow},
      {"ShieldSection", "Shields", "shield", 2, &ShopManager::BuyShields, &ShopManager::ShowRewardedVideoForShield}};
  for (const Entry& e : entries) {
    const std::string name = e.name;
    tv::Image* sec = U::MakeImage(name, sections->transform(), U::kCenter, tv::Vec2(0, 70), tv::Vec2(880, 360), "panel",
                                  kSection);
    tv::Transform* st = sec->transform();
    U::MakeImage(name + "Icon", st, U::kCenter, tv::Vec2(-300, 100), tv::Vec2(150, 150), e.sprite);
    U::MakeText(name + "Title", st, U::kCenter, tv::Vec2(80, 100), tv::Vec2(560, 120), e.title, 70, tv::Colors::White,
                true);
    // Two packs, each with its size and its price beside a coin, and a video for one more.
    float x = -270;
    for (int n : {5, 10}) {
      const std::string label = "x" + std::to_string(n) + "  " + std::to_string(ShopManager::BoosterPrice(e.kind, n));
      auto buy = e.buy;
      tv::Button* b = U::MakeButton(name + "Buy" + std::to_string(n), st, U::kCenter, tv::Vec2(x, -70), tv::Vec2(300, 130),
                                    label, kGreen,
                                    [shop, buy, n] {
                                      if (ShopManager* m = shop.get()) (m->*buy)(n);
                                    },
                                    "button", 48);
      if (auto* rt = b->transform()->GetChild(0)->gameObject()->GetComponent<tv::RectTransform>()) {
        rt->anchoredPosition = tv::Vec2(-28, 0);
        rt->sizeDelta = tv::Vec2(230, 130);
      }
      U::MakeImage(name + "Buy" + std::to_string(n) + "Coin", b->transform(), U::kCenter, tv::Vec2(112, 0), tv::Vec2(54),
                   "coin");
      x += 320;
    }
    tv::Button* video = U::MakeButton(name + "Video", st, U::kCenter, tv::Vec2(320, -70), tv::Vec2(200, 130), "+1",
                                      kOrange, Call(shop, e.video), "button", 50);
    if (auto* rt = video->transform()->GetChild(0)->gameObject()->GetComponent<tv::RectTransform>())
      rt->anchoredPosition = tv::Vec2(-32, 0);
    U::MakeImage(name + "VideoIcon", video->transform(), U::kCenter, tv::Vec2(50, 0), tv::Vec2(60), "play");
  }
  if (tv::Transform* close = pt->Find("BoosterShopPanelClose"))
    if (auto* rt = close->gameObject()->GetComponent<tv::RectTransform>()) rt->anchoredPosition = tv::Vec2(0, -360);
  tv::GameObject* combo = U::MakeRect("ComboRow", pt, U::kCenter, tv::Vec2(0, -225), tv::Vec2(880, 120));
  U::MakeText("ComboTitle", combo->transform(), U::kCenter, tv::Vec2(0, 78), tv::Vec2(880, 60), "All three boosters", 40,
              tv::Color(0.85f, 0.88f, 1, 1));
  float x = -295;
  for (int n : {5, 10, 15}) {
    const std::string label = "All x" + std::to_string(n) + " " + std::to_string(ShopManager::BoosterPrice(3, n));
    U::MakeButton("ComboBuy" + std::to_string(n), combo->transform(), U::kCenter, tv::Vec2(x, 0), tv::Vec2(280, 110),
                  label, kBlue,
                  [shop, n] {
                    if (ShopManager* m = shop.get()) m->BuyComboBooster(n);
                  },
                  "button", 40);
    x += 295;
  }
}

}  // namespace scene
