// Overlap queries on the grid against a naive scan of every collider, and one engine frame of a
// crowd that queries around itself.
//
//   build/<preset>/bench/physics_bench
//
// BM_OverlapQuery/N: one small query (radius 1.5) among N colliders spread along a road at a fixed
// density, so what lies near a query stays the same as N grows. Counters: grid_ns and naive_ns per
// query, naive_over_grid their ratio (how many times faster the grid is).
// BM_CrowdFrame: one engine frame with 1000 moving objects each running 5 small queries in Update.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/time.h"
#include "platform/physics/geometry.h"
#include "platform/physics/physics.h"

using namespace tv;

namespace {

struct Lcg {
  uint32_t s;
  float Next() {
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1 << 24);
  }
};

// Colliders on a road 12 units wide, two per square unit of length: N colliders, N / 2 long.
std::vector<Collider*> BuildRoad(int n, Lcg& rnd) {
  std::vector<Collider*> out;
  float length = float(n) / 2;
  for (int i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("c");
    go->transform()->SetPosition({rnd.Next() * 12 - 6, 0, rnd.Next() * length});
    if (i % 3 == 0) {
      go->AddComponent<BoxCollider>()->size = {0.8f, 1, 0.8f};
      out.push_back(go->GetComponent<BoxCollider>());
    } else {
      go->AddComponent<SphereCollider>()->radius = 0.3f;
      out.push_back(go->GetComponent<SphereCollider>());
    }
  }
  return out;
}

// The scan a world without a broadphase would do: every collider, in creation order, with its
// shape already computed (the cheapest such scan).
int NaiveQuery(const std::vector<Collider*>& all, const std::vector<WorldShape>& shapes, Vec3 c, float r,
               std::span<Ref<Collider>> out) {
  size_t n = 0;
  for (size_t i = 0; i < all.size() && n < out.size(); ++i) {
    const Collider* col = all[i];
    if (!col->enabled() || !col->gameObject()->activeInHierarchy()) continue;
    if (geometry::SphereOverlaps(c, r, shapes[i])) out[n++] = Ref<Collider>(all[i]);
  }
  return int(n);
}

void BM_OverlapQuery(benchmark::State& state) {
  const int n = int(state.range(0));
  Engine engine;
  Lcg rnd{42};
  std::vector<Collider*> all = BuildRoad(n, rnd);
  std::vector<WorldShape> shapes;
  for (Collider* c : all) shapes.push_back(c->ComputeWorldShape());
  engine.Step();

  constexpr int kPoints = 1024;
  std::vector<Vec3> points;
  for (int i = 0; i < kPoints; ++i) points.push_back({rnd.Next() * 12 - 6, 0, rnd.Next() * float(n) / 2});
  std::array<Ref<Collider>, 16> buf;

  int64_t queries = 0, hits = 0;
  auto g0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    hits += Physics::OverlapSphereNonAlloc(points[size_t(queries % kPoints)], 1.5f, buf);
    ++queries;
  }
  auto g1 = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(hits);

  // The same queries with the naive scan, timed outside the measured loop, and checked against
  // the grid's answers.
  int64_t naiveQueries = std::max<int64_t>(std::min<int64_t>(queries, 20000000 / n), kPoints);
  int64_t naiveHits = 0, gridHits = 0;
  auto n0 = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < naiveQueries; ++i) naiveHits += NaiveQuery(all, shapes, points[size_t(i % kPoints)], 1.5f, buf);
  auto n1 = std::chrono::steady_clock::now();
  for (int64_t i = 0; i < naiveQueries; ++i) gridHits += Physics::OverlapSphereNonAlloc(points[size_t(i % kPoints)], 1.5f, buf);
  if (gridHits != naiveHits) state.SkipWithError("grid and naive scan disagree");

  double gridNs = std::chrono::duration<double, std::nano>(g1 - g0).count() / double(std::max<int64_t>(queries, 1));
  double naiveNs = std::chrono::duration<double, std::nano>(n1 - n0).count() / double(naiveQueries);
  state.counters["grid_ns"] = gridNs;
  state.counters["naive_ns"] = naiveNs;
  state.counters["naive_over_grid"] = naiveNs / gridNs;
  state.counters["hits_per_query"] = double(hits) / double(std::max<int64_t>(queries, 1));
}
BENCHMARK(BM_OverlapQuery)->Arg(100)->Arg(1000)->Arg(10000);

struct Prober : Behaviour<Prober> {
  Vec3 home{0};
  float phase = 0;
  int hits = 0;
  std::array<Ref<Collider>, 10> near{};
  std::array<Ref<Collider>, 2> key{};
  std::array<Ref<Collider>, 100> wide{};
  void Update() override {
    phase += Time::deltaTime() * 2 * kPi;
    Vec3 p = home + Vec3(std::cos(phase) * 3, 0, std::sin(phase) * 3);
    transform()->SetPosition(p);
    hits += Physics::OverlapSphereNonAlloc(p, 0.5f, near);
    hits += Physics::OverlapSphereNonAlloc(p, 1.5f, key);
    hits += Physics::OverlapSphereNonAlloc(p, 1.0f, near, kAllLayers, QueryTriggerInteraction::Ignore);
    hits += Physics::OverlapSphereNonAlloc(p, 2.0f, near);
    hits += Physics::OverlapSphereNonAlloc(p, 3.0f, wide);
  }
};

void BM_CrowdFrame(benchmark::State& state) {
  const int n = int(state.range(0));
  Engine engine;
  for (int i = 0; i < n; ++i) {
    GameObject* go = GameObject::Create("runner");
    auto* p = go->AddComponent<Prober>();
    p->home = Vec3(float(i % 40) * 2.5f, 0, float(i / 40) * 2.5f);
    p->phase = float(i) * 0.37f;
    go->AddComponent<SphereCollider>()->radius = 0.3f;
    if (i % 5 == 0) go->AddComponent<Rigidbody>()->isKinematic = true;
  }
  engine.StepFrames(10);
  for (auto _ : state) engine.Step();
  state.counters["queries_per_frame"] = double(n) * 5;
  state.counters["ns_per_query"] =
      benchmark::Counter(double(state.iterations()) * n * 5, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrowdFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
