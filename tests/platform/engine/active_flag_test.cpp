// activeInHierarchy is kept current by the changes themselves: under any mix of reparenting, active
// toggles, creation, copies and destruction it must say what a walk up the parents says.

#include <gtest/gtest.h>

#include <random>

#include "platform/engine/engine.h"
#include "tests/platform/engine/probe.h"

using namespace tv;
using tvtest::Script;

namespace {

bool WalkedActive(const GameObject* go) {
  for (const Transform* t = go->transform(); t; t = t->parent())
    if (!t->gameObject()->activeSelf()) return false;
  return true;
}

struct Churn {
  std::mt19937 rng;
  std::vector<Ref<GameObject>> objects;  // scene objects, copies and template parts alike
  std::vector<Ref<GameObject>> templates;
  int hookMismatches = 0;

  explicit Churn(unsigned seed) : rng(seed) {}

  int Pick(size_t n) { return int(std::uniform_int_distribution<size_t>(0, n - 1)(rng)); }
  bool Coin(int percent) { return Pick(100) < percent; }

  // Every hook that runs in the middle of a change sees its own object's answer already current.
  void Watch(GameObject* go) {
    auto* s = go->AddComponent<Script>();
    auto check = [this](Script& me) { hookMismatches += me.gameObject()->activeInHierarchy() != WalkedActive(me.gameObject()); };
    s->onEnable = check;
    s->onDisable = check;
    s->onDestroy = check;
  }

  GameObject* Live() {
    std::erase_if(objects, [](const Ref<GameObject>& r) { return !r; });
    return objects.empty() ? nullptr : objects[Pick(objects.size())].get();
  }
  GameObject* LiveInScene() {
    for (int tries = 0; tries < 8; ++tries)
      if (GameObject* go = Live(); go && !go->isTemplate()) return go;
    return nullptr;
  }
  void Track(GameObject* root) {
    objects.emplace_back(root);
    for (Transform* child : root->transform()->children()) Track(child->gameObject());
  }

  // Reports the first object whose kept answer differs from the walk.
  ::testing::AssertionResult AllAgree() const {
    for (const auto& r : objects)
      if (const GameObject* go = r.get(); go && go->activeInHierarchy() != WalkedActive(go))
        return ::testing::AssertionFailure() << go->name << " keeps " << go->activeInHierarchy();
    return ::testing::AssertionSuccess();
  }
};

}  // namespace

TEST(ActiveFlag, KeptAnswerIsTheParentWalkThroughEveryKindOfChange) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    Engine e;
    Churn c(seed);
    // Templates with switched-off parts at several depths, copied below.
    for (int t = 0; t < 3; ++t) {
      GameObject* root = GameObject::CreateTemplate("template" + std::to_string(t));
      GameObject* mid = GameObject::Create("mid", root->transform());
      GameObject* leaf = GameObject::Create("leaf", mid->transform());
      GameObject::Create("side", root->transform());
      c.Watch(root);
      c.Watch(leaf);
      if (t == 1) mid->SetActive(false);
      if (t == 2) leaf->SetActive(false);
      c.templates.emplace_back(root);
      c.Track(root);
    }
    // A chain five deep and a few roots.
    Transform* parent = nullptr;
    for (int i = 0; i < 5; ++i) {
      GameObject* go = GameObject::Create("chain" + std::to_string(i), parent);
      c.Watch(go);
      c.objects.emplace_back(go);
      parent = go->transform();
    }
    int steps = 0, updateChecks = 0;
    for (int op = 0; op < 3000; ++op) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", op " + std::to_string(op));
      const int kind = c.Pick(9);
      if (kind == 0 || kind == 1) {  // toggles anywhere, template parts too
        if (GameObject* go = c.Live()) go->SetActive(!go->activeSelf());
      } else if (kind == 2) {  // reparent inside the scene (refused cycles included)
        GameObject* go = c.LiveInScene();
        GameObject* to = c.Coin(20) ? nullptr : c.LiveInScene();
        if (go) go->transform()->SetParent(to ? to->transform() : nullptr, c.Coin(50));
      } else if (kind == 3 && c.objects.size() < 160) {
        GameObject* under = c.Coin(25) ? nullptr : c.LiveInScene();
        GameObject* go = GameObject::Create("made" + std::to_string(op), under ? under->transform() : nullptr);
        if (c.Coin(70)) c.Watch(go);
        if (c.Coin(20)) go->SetActive(false);
        c.objects.emplace_back(go);
      } else if (kind == 4 && c.objects.size() < 160) {  // copies of templates and of live trees
        GameObject* under = c.Coin(30) ? nullptr : c.LiveInScene();
        const GameObject* from = c.Coin(70) ? c.templates[c.Pick(c.templates.size())].get() : c.LiveInScene();
        if (from) c.Track(Instantiate(from, under ? under->transform() : nullptr));
      } else if (kind == 5) {
        if (GameObject* go = c.LiveInScene()) Destroy(go);
      } else if (kind == 6 && c.Coin(30)) {
        if (GameObject* go = c.LiveInScene()) DestroyImmediate(go);
      } else if (kind == 7 || kind == 8) {
        if (c.Coin(70)) continue;
        // A frame: every started script updates exactly when its object is active.
        std::vector<std::pair<Ref<Script>, int>> before;
        std::vector<bool> expect;
        for (const auto& r : c.objects)
          if (GameObject* go = r.get(); go && !go->isTemplate())
            if (auto* s = go->GetComponent<Script>()) {
              before.emplace_back(s, s->updates);
              expect.push_back(WalkedActive(go));
            }
        e.Step();
        ++steps;
        for (size_t i = 0; i < before.size(); ++i) {
          Script* s = before[i].first.get();
          if (!s || s->updates == before[i].second) continue;  // gone, or not started yet
          ++updateChecks;
          EXPECT_TRUE(expect[i]) << s->gameObject()->name << " updated while inactive";
        }
        // (a script that has updated once has started; none is ever disabled here)
        for (size_t i = 0; i < before.size(); ++i) {
          Script* s = before[i].first.get();
          if (s && expect[i] && before[i].second > 0) {
            EXPECT_EQ(s->updates, before[i].second + 1) << s->gameObject()->name << " skipped while active";
          }
        }
      }
      ASSERT_TRUE(c.AllAgree());
    }
    EXPECT_EQ(c.hookMismatches, 0);
    EXPECT_GT(steps, 50);
    EXPECT_GT(updateChecks, 500);
  }
}

// A child made under a dying object by its OnDestroy outlives it as a root of its own: its answer
// is then its own flag, whatever its parent's was.
TEST(ActiveFlag, AChildMadeUnderADyingObjectAnswersForItselfOnceItsParentIsGone) {
  for (bool parentActive : {false, true}) {
    Engine e;
    GameObject* parent = GameObject::Create("parent");
    Ref<GameObject> child;
    parent->AddComponent<Script>()->onDestroy = [&](Script& me) {
      child = GameObject::Create("child", me.transform());
    };
    parent->SetActive(parentActive);
    e.Step();
    Destroy(parent);
    e.Step();
    ASSERT_TRUE(child) << parentActive;
    EXPECT_EQ(child->transform()->parent(), nullptr);
    EXPECT_TRUE(child->activeInHierarchy()) << parentActive;
    EXPECT_EQ(child->activeInHierarchy(), WalkedActive(child.get()));
  }
}
