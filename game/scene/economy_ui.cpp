#include "game/scene/economy_ui.h"

#include "game/economy/player_manager.h"
#include "game/scene/ui_builder.h"

namespace scene {
namespace U = scene::ui;

void BuildUpgradeButton(PlayerManager* pm, tv::Transform* menu) {
  tv::Ref<PlayerManager> ref(pm);
  tv::Button* button =
      U::MakeButton("UpgradeButton", menu, U::kBottom, tv::Vec2(-260, 420), tv::Vec2(330, 200), "200",
                    tv::Color(0.20f, 0.72f, 0.36f, 1), [ref] {
                      if (PlayerManager* p = ref.get()) p->PlayerAddLevel();
                    },
                    pm->runnerDoubleSprite);
  tv::Transform* bt = button->transform();
  // What the button buys, on top; the price with a coin below it.
  U::MakeText("UpgradeCaption", bt, U::kCenter, tv::Vec2(0, 45), tv::Vec2(320, 70), "+1 Runner", 46,
              tv::Colors::White, true);
  U::MakeImage("UpgradeCoin", bt, U::kCenter, tv::Vec2(-90, -40), tv::Vec2(62, 62), "coin");
  tv::Text* price = bt->GetChild(0)->gameObject()->GetComponent<tv::Text>();
  if (auto* rt = price->gameObject()->GetComponent<tv::RectTransform>()) {
    rt->anchoredPosition = tv::Vec2(40, -40);  // left edge just right of the coin
    rt->sizeDelta = tv::Vec2(170, 80);
  }
  price->alignment = tv::Text::Anchor::MiddleLeft;
  price->fontSize = 58;
  pm->runnerDoubleBtn = button->gameObject();
  pm->playerImage = button->gameObject()->GetComponent<tv::Image>();
  pm->CoinTxt = price;
}

tv::Ref<tv::GameObject> MakeFlyingCoinTemplate() {
  tv::GameObject* coin = tv::GameObject::CreateTemplate("FlyingCoin");
  auto* rt = coin->AddComponent<tv::RectTransform>();
  rt->sizeDelta = tv::Vec2(70, 70);
  auto* img = coin->AddComponent<tv::Image>();
  img->sprite = "coin";
  img->raycastTarget = false;
  return coin;
}

}  // namespace scene
