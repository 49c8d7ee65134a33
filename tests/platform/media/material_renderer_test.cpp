// Shared materials follow the template; material() makes a private copy; boxes and draw lists.

#include "platform/media/renderer.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/media/particle_system.h"
#include "platform/media/text_label_3d.h"

using namespace tv;

namespace {

TEST(Materials, CopiesShareTheTemplatesMaterialAndInstancesIsolate) {
  Engine engine;
  GameObject* tpl = GameObject::CreateTemplate("runner");
  auto* tr = tpl->AddComponent<Renderer>();
  tr->mesh = "runner";
  tr->sharedMaterial = Material::Create("squad");
  auto* a = Instantiate(tpl)->GetComponent<Renderer>();
  auto* b = Instantiate(tpl)->GetComponent<Renderer>();
  ASSERT_EQ(a->sharedMaterial, tr->sharedMaterial);

  // A colour change at run time on the template's material reaches every copy.
  tr->sharedMaterial->mainTexture = "runner_3";
  EXPECT_EQ(a->sharedMaterial->mainTexture, "runner_3");

  // b takes a private copy: its changes stay its own, and later shared changes pass it by.
  Material* mine = b->material();
  EXPECT_EQ(b->material(), mine);
  EXPECT_NE(mine, tr->sharedMaterial.get());
  EXPECT_EQ(mine->mainTexture, "runner_3");
  mine->mainTextureOffset = Vec2(0, 0.5f);
  tr->sharedMaterial->mainTexture = "runner_4";
  EXPECT_EQ(mine->mainTexture, "runner_3");
  EXPECT_EQ(a->sharedMaterial->mainTextureOffset, Vec2(0, 0));

  // A new material on the template: copies made from now on take it, earlier ones keep theirs.
  tr->SetSharedMaterial(Material::Create("gold", Colors::Yellow));
  auto* c = Instantiate(tpl)->GetComponent<Renderer>();
  EXPECT_EQ(c->sharedMaterial->name, "gold");
  EXPECT_EQ(a->sharedMaterial->name, "squad");
  EXPECT_EQ(c->mesh, "runner");
  EXPECT_FALSE(c->hasMaterialInstance());
}

TEST(Materials, TexturesAreProcessWideByName) {
  Texture* t = Texture::Get("fort_1", 512, 256);
  EXPECT_EQ(Texture::Get("fort_1"), t);
  EXPECT_EQ(t->width, 512);
  Ref<Texture> ref(t);
  Material m;
  m.SetMainTexture(ref.get());
  EXPECT_EQ(m.mainTexture, "fort_1");
  EXPECT_EQ(m.GetMainTexture(), t);
  EXPECT_EQ(Texture::Find("nope"), nullptr);
}

TEST(Renderers, BoundsFollowTheTransform) {
  Engine engine;
  GameObject* go = GameObject::Create("door");
  auto* r = go->AddComponent<Renderer>();
  go->transform()->SetPosition(Vec3(1, 2, 3));
  go->transform()->SetLocalScale(Vec3(2, 4, 1));
  MeshBounds b = r->bounds();
  EXPECT_NEAR(Distance(b.center, Vec3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_NEAR(Distance(b.extents, Vec3(1, 2, 0.5f)), 0.0f, 1e-5f);
  go->transform()->SetEulerAngles(Vec3(0, 90, 0));  // x and z swap
  b = r->bounds();
  EXPECT_NEAR(Distance(b.extents, Vec3(0.5f, 2, 1)), 0.0f, 1e-4f);
  r->mesh = "plane";
  EXPECT_NEAR(r->bounds().extents.y, 0.0f, 1e-5f);
}

TEST(Renderers, DrawListsHoldVisibleComponentsInCreationOrder) {
  Engine engine;
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  auto* ra = a->AddComponent<Renderer>();
  auto* rb = b->AddComponent<Renderer>();
  b->AddComponent<ParticleSystemRenderer>();
  auto* label = b->AddComponent<TextLabel3D>();
  EXPECT_EQ(Renderer::Active(), (std::vector<Renderer*>{ra, rb})) << "particle renderers are not meshes";
  EXPECT_EQ(TextLabel3D::Active(), std::vector<TextLabel3D*>{label});
  ra->SetEnabled(false);
  EXPECT_FALSE(ra->visible());
  EXPECT_EQ(Renderer::Active(), std::vector<Renderer*>{rb});
  ra->SetEnabled(true);
  EXPECT_EQ(Renderer::Active(), (std::vector<Renderer*>{ra, rb}));
  b->SetActive(false);
  EXPECT_EQ(Renderer::Active(), std::vector<Renderer*>{ra});
  EXPECT_TRUE(TextLabel3D::Active().empty());
  Destroy(a);
  engine.Step();
  EXPECT_TRUE(Renderer::Active().empty());
}

}  // namespace
