#pragma once
// Shared set-up for the physics tests: a running engine with default physics settings, and helpers
// that place colliders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

namespace tv::test {

class PhysicsTest : public ::testing::Test {
 protected:
  PhysicsTest() {
    Physics::ResetSettings();
    LayerMask::ResetNames();
  }
  ~PhysicsTest() override {
    Physics::ResetSettings();
    LayerMask::ResetNames();
  }

  SphereCollider* Sphere(const std::string& name, Vec3 pos, float radius = 0.5f, int layer = 0) {
    GameObject* go = GameObject::Create(name);
    go->layer = layer;
    go->transform()->SetPosition(pos);
    auto* c = go->AddComponent<SphereCollider>();
    c->radius = radius;
    return c;
  }
  BoxCollider* Box(const std::string& name, Vec3 pos, Vec3 size, int layer = 0) {
    GameObject* go = GameObject::Create(name);
    go->layer = layer;
    go->transform()->SetPosition(pos);
    auto* c = go->AddComponent<BoxCollider>();
    c->size = size;
    return c;
  }

  // Names of the objects an allocating query finds, in result order.
  static std::vector<std::string> Names(const std::vector<Collider*>& hits) {
    std::vector<std::string> out;
    for (Collider* c : hits) out.push_back(c->gameObject()->name);
    return out;
  }
  static std::vector<std::string> Find(Vec3 center, float radius, int mask = kAllLayers,
                                       QueryTriggerInteraction q = QueryTriggerInteraction::Collide) {
    return Names(Physics::OverlapSphere(center, radius, mask, q));
  }

  Engine engine;
};

}  // namespace tv::test
