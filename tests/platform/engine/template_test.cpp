// Templates and Instantiate: deep copies whose internal references point into the copy.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "tests/platform/engine/probe.h"

using namespace tv;

namespace {

struct Marker : Behaviour<Marker> {
  int value = 0;
  // Starts at -1 so that a position never recorded differs from the one a test expects.
  Vec3 positionInAwake{-1};
  int awakes = 0;
  void Awake() override {
    ++awakes;
    positionInAwake = transform()->position();
  }
};

// References of every kind a game component holds: into its own tree (handle and raw pointer) and
// out of it.
struct Linker : Behaviour<Linker> {
  Ref<Transform> hand;
  Ref<Marker> childMarker;
  Ref<GameObject> self;
  Ref<GameObject> outside;
  Marker* rawChildMarker = nullptr;
  std::vector<Ref<GameObject>> parts;
  // A copy first holds the original's references, since its fields come from the copy constructor.
  // Remap turns those that point into the copied tree to their counterparts and leaves the rest. A
  // reference field left out here would keep pointing into the original.
  void RemapRefs(const CloneMap& m) override {
    m.Remap(hand);
    m.Remap(childMarker);
    m.Remap(self);
    m.Remap(outside);
    m.Remap(rawChildMarker);
    m.RemapAll(parts);
  }
};

}  // namespace

TEST(Instantiate, InternalReferencesPointIntoTheCopyOutsideOnesAreKept) {
  Engine e;
  GameObject* road = GameObject::Create("road");
  GameObject* tmpl = GameObject::CreateTemplate("enemy");
  GameObject* hand = GameObject::Create("hand", tmpl->transform());
  GameObject* gem = GameObject::Create("gem", hand->transform());
  auto* marker = gem->AddComponent<Marker>();
  marker->value = 7;
  auto* link = tmpl->AddComponent<Linker>();
  link->hand = hand->transform();
  link->childMarker = marker;
  link->rawChildMarker = marker;
  link->self = tmpl;
  link->outside = road;
  // Two entries inside the tree and one outside, so one list shows both outcomes of RemapAll: the
  // copy gets its own hand and gem but the same road.
  link->parts = {hand, gem, road};

  GameObject* copy = Instantiate(tmpl);
  ASSERT_NE(copy, tmpl);
  auto* c = copy->GetComponent<Linker>();
  ASSERT_NE(c, nullptr);
  // The expected targets are found by walking the copy's own tree, not through the references
  // under test.
  Transform* copiedHand = copy->transform()->GetChild(0);
  GameObject* copiedGem = copiedHand->GetChild(0)->gameObject();
  EXPECT_EQ(c->hand.get(), copiedHand);
  EXPECT_EQ(c->childMarker.get(), copiedGem->GetComponent<Marker>());
  EXPECT_EQ(c->rawChildMarker, copiedGem->GetComponent<Marker>());
  EXPECT_EQ(c->self.get(), copy);
  EXPECT_EQ(c->outside.get(), road) << "a reference out of the tree is kept";
  EXPECT_EQ(c->parts, (std::vector<Ref<GameObject>>{copiedHand->gameObject(), copiedGem, road}));
  EXPECT_EQ(c->childMarker->value, 7);
  // The template is untouched and stays out of the scene.
  EXPECT_EQ(link->hand.get(), hand->transform());
  EXPECT_TRUE(tmpl->isTemplate());
  EXPECT_FALSE(copy->isTemplate());
  EXPECT_EQ(marker->awakes, 0) << "templates never run hooks";
  EXPECT_EQ(copiedGem->GetComponent<Marker>()->awakes, 1);
  EXPECT_EQ(copiedGem->name, "gem");
}

TEST(Instantiate, PoseAndParentAreSetBeforeAwake) {
  Engine e;
  GameObject* tmpl = GameObject::CreateTemplate("runner");
  tmpl->AddComponent<Marker>();
  GameObject* squad = GameObject::Create("squad");
  squad->transform()->SetPosition(Vec3(0, 0, 10));
  // The position is in world space: with the squad at z 10, world z 12 becomes local z 2. Awake
  // has to record 12, which it could not if the pose were set after it.
  GameObject* r = Instantiate(tmpl, Vec3(1, 0, 12), QuatIdentity(), squad->transform());
  EXPECT_EQ(r->transform()->parent(), squad->transform());
  EXPECT_EQ(squad->transform()->childCount(), 1);
  auto* m = r->GetComponent<Marker>();
  EXPECT_FLOAT_EQ(m->positionInAwake.z, 12.0f);
  EXPECT_FLOAT_EQ(r->transform()->localPosition().z, 2.0f);
}

TEST(Instantiate, TemplateChangedAtRunTimeIsFollowedByLaterCopies) {
  Engine e;
  GameObject* tmpl = GameObject::CreateTemplate("runner");
  auto* marker = tmpl->AddComponent<Marker>();
  marker->value = 1;
  // Taken before the edits, so it keeps value 1 and no child, while the copy made after them gets
  // value 2 and the hat.
  GameObject* before = Instantiate(tmpl);
  marker->value = 2;  // the colour wheel recolours the runner template
  GameObject::Create("hat", tmpl->transform());
  GameObject* after = Instantiate(tmpl);
  EXPECT_EQ(before->GetComponent<Marker>()->value, 1);
  EXPECT_EQ(before->transform()->childCount(), 0);
  EXPECT_EQ(after->GetComponent<Marker>()->value, 2);
  EXPECT_EQ(after->transform()->childCount(), 1);
}

TEST(Instantiate, CopyOfALiveObjectRunsOnItsOwn) {
  Engine e;
  auto* orig = tvtest::AddScript("orig");
  orig->gameObject()->tag = "Enemy";
  e.Step();
  GameObject* copy = Instantiate(orig->gameObject());
  auto* s = copy->GetComponent<tvtest::Script>();
  EXPECT_EQ(s->updates, 1) << "fields are copied by the copy constructor";
  e.Step();
  EXPECT_EQ(s->updates, 2) << "the copy starts and updates from the next frame";
  EXPECT_EQ(orig->updates, 2);
  // The tag is copied with the object, so the search finds both.
  EXPECT_EQ(FindGameObjectsWithTag("Enemy").size(), 2u);
  Destroy(orig->gameObject());
  e.Step();
  // Destroying the original leaves the copy running: its third update comes in the step that
  // removes orig.
  EXPECT_EQ(s->updates, 3);

  // An inactive original gives an inactive copy that wakes when switched on.
  GameObject* tmpl = GameObject::CreateTemplate("t");
  auto* m = tmpl->AddComponent<Marker>();
  // No hook runs on the template here. The copy takes over the inactive state, and its Awake is
  // put off until SetActive(true).
  tmpl->SetActive(false);
  GameObject* sleeping = Instantiate(tmpl);
  EXPECT_FALSE(sleeping->activeSelf());
  EXPECT_EQ(sleeping->GetComponent<Marker>()->awakes, 0);
  sleeping->SetActive(true);
  EXPECT_EQ(sleeping->GetComponent<Marker>()->awakes, 1);
  EXPECT_EQ(m->awakes, 0);
}
