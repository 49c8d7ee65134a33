#include "game/scene/economy_ui.h"

#include "game/economy/player_manager.h"
#include "game/scene/ui_builder.h"

namespace scene {
namespace U = scene::ui;

namespace {

// The upgrade button's price row: a coin beside the price, or, once the label reads a word
// ("Upgraded"), the word alone in the middle.
class PriceRow : public tv::Behaviour<PriceRow> {
 public:
  tv::Ref<tv::Text> label;
  tv::Ref<tv::GameObject> coin;

  void RemapRefs(const tv::CloneMap& map) override {
    map.Remap(label);
    map.Remap(coin);
  }
  void LateUpdate() override {
    tv::Text* t = label.get();
    if (!t) return;
    bool price = !t->text.empty();
    for (char c : t->text) price = price && c >= '0' && c <= '9';
    if (price == showsPrice_) return;
    showsPrice_ = price;
    if (tv::GameObject* c = coin.get()) c->SetActive(price);
    if (auto* rt = t->gameObject()->GetComponent<tv::RectTransform>()) {
      rt->anchoredPosition = price ? tv::Vec2(40, -40) : tv::Vec2(0, -40);  // beside the coin, or centred
      rt->sizeDelta = price ? tv::Vec2(170, 80) : tv::Vec2(320, 80);
    }
    t->alignment = price ? tv::Text::Anchor::MiddleLeft : tv::Text::Anchor::MiddleCenter;
    t->fontSize = price ? 58 : 48;
  }

 private:
  bool showsPrice_ = false;
};

}  // namespace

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
  tv::Image* coin = U::MakeImage("UpgradeCoin", bt, U::kCenter, tv::Vec2(-90, -40), tv::Vec2(62, 62), "coin");
  tv::Text* price = bt->GetChild(0)->gameObject()->GetComponent<tv::Text>();
  auto* row = button->gameObject()->AddComponent<PriceRow>();
  row->label = price;
  row->coin = coin->gameObject();
  row->LateUpdate();  // laid out as a price row from the start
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
