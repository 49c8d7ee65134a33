// The crowd frame's contact work side by side in the project's physics world and in Bullet, on the
// same objects with the same motion, with every hit set compared.
//
//   build/<preset>/bench/bullet_bench        (built only where Bullet is installed: libbullet-dev)
//
// The frame: N runner spheres in a disc that runs forward and sways left and right, 300 enemy
// boxes in groups of 20 ahead of them (some turned) walking towards the runners, 60 static hazards
// (obstacles and holes), a key and a gate. Every runner asks five questions a frame, as the game's
// runners do: what touches a 0.1 sphere on the obstacle, hole and gate layers, a 1.5 sphere on the
// key layer, and a 40 sphere on the enemy layer.
//
// Project: the objects move by their transforms, and each question is asked for the whole crowd at
// once (CrowdOverlap: one batched query per question, every runner's answer exactly its own query's
// hit set; the runners' centres are sorted into tiles once for the five questions). The same questions asked one OverlapSphere query at a time are timed too.
// Bullet 3.24: one btDbvt tree per layer (the tree btDbvtBroadphase keeps), moved leaves updated
// with Bullet's fattened bounds, each question one aabbTest on its layer's tree (collideTV) and the
// exact sphere test on every candidate it returns (the project's own test on the same shapes, so
// the hit sets compare exactly; see BulletWorld::Touches).
//
// Counters: project_us (crowd queries, with the frame's move and collider sync before them, also
// printed alone as project_move_us and project_sync_us), project_query_us (one query per question)
// and bullet_us per frame, bullet_over_project (how many times faster the project's crowd queries
// are than Bullet), bullet_over_query (the same for the one-query path), hits per frame, and
// mismatches: frames where any question's hit set differed, on either project path (the run fails
// when there is one).

#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/crowd_overlap.h"
#include "platform/physics/geometry.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"

namespace {

using Clock = std::chrono::steady_clock;

enum Layer : int { kRunner = 8, kObstacle = 9, kHole = 10, kKey = 11, kGate = 12, kEnemy = 13 };
constexpr int kLayers = 6;  // kRunner..kEnemy
struct Question {
  int layer;
  float radius;
};
constexpr std::array<Question, 5> kQuestions = {
    {{kObstacle, 0.1f}, {kKey, 1.5f}, {kHole, 0.1f}, {kGate, 0.1f}, {kEnemy, 40.0f}}};

struct Body {
  int layer = 0;
  bool box = false;
  tv::Vec3 size{0};  // box size
  float radius = 0;  // sphere radius
  tv::Vec3 position{0};
  float yaw = 0;  // degrees, boxes only
  bool moves = false;
};

// The scene both worlds are built from; Move() advances it one frame.
struct Scene {
  std::vector<Body> bodies;
  std::vector<tv::Vec3> offsets;  // runner i: its place in the disc
  std::vector<int> runners, enemies;
  int frame = 0;

  explicit Scene(int n) {
    for (int i = 0; i < n; ++i) {
      const float a = float(i) * 2.39996f, r = 0.3f * std::sqrt(float(i + 1));
      offsets.emplace_back(r * std::cos(a), 0.0f, r * std::sin(a));
      runners.push_back(Add({kRunner, false, {}, 0.3f, offsets.back(), 0, true}));
    }
    for (int i = 0; i < 300; ++i) {
      const int g = i / 20, k = i % 20;
      const tv::Vec3 p(float(k % 5) - 2 + float(g % 3 - 1) * 4, 0.5f, 40.0f + float(g) * 3 + float(k / 5) * 0.7f);
      enemies.push_back(Add({kEnemy, true, {0.8f, 1, 0.8f}, 0, p, i % 4 == 0 ? float(i * 7 % 90) : 0.0f, true}));
    }
    for (int i = 0; i < 30; ++i) {
      Add({kObstacle, true, {1.5f, 1, 1}, 0, {float(i % 3) * 3 - 3, 0.5f, 6.0f + 2 * float(i)}, 0, false});
      Add({kHole, true, {3, 0.6f, 2}, 0, {float(i % 2) * 4 - 2, 0, 7.0f + 2 * float(i)}, 0, false});
    }
    Add({kKey, false, {}, 0.5f, {0, 0.5f, 25}, 0, false});
    Add({kGate, true, {6, 3, 0.5f}, 0, {0, 1.5f, 55}, 0, false});
  }
  int Add(const Body& b) {
    bodies.push_back(b);
    return int(bodies.size()) - 1;
  }
  // The squad runs forward and sways; the enemies walk towards it. Every 300 frames all start over.
  void Move() {
    ++frame;
    const int f = frame % 300;
    const tv::Vec3 centre(3.0f * std::sin(float(f) / 30.0f), 0, 0.1f * float(f));
    for (size_t i = 0; i < runners.size(); ++i) {
      const float wobble = 0.05f * std::sin(float(frame) * 0.2f + float(i));
      bodies[size_t(runners[i])].position = centre + offsets[i] + tv::Vec3(wobble, 0, 0);
    }
    for (size_t i = 0; i < enemies.size(); ++i) {
      const int g = int(i) / 20, k = int(i) % 20;
      bodies[size_t(enemies[i])].position = tv::Vec3(float(k % 5) - 2 + float(g % 3 - 1) * 4, 0.5f,
                                                     40.0f + float(g) * 3 + float(k / 5) * 0.7f - 0.05f * float(f));
    }
  }
};

// ---- the project ----

struct ProjectWorld {
  tv::Engine engine;
  std::vector<tv::GameObject*> objects;
  std::vector<tv::Collider*> colliders;
  explicit ProjectWorld(const Scene& s) {
    for (const Body& b : s.bodies) {
      tv::GameObject* go = tv::GameObject::Create("body");
      go->layer = b.layer;
      go->transform()->SetPosition(b.position);
      go->transform()->SetRotation(tv::EulerToQuat({0, b.yaw, 0}));
      if (b.box) {
        auto* c = go->AddComponent<tv::BoxCollider>();
        c->size = b.size;
        colliders.push_back(c);
      } else {
        auto* c = go->AddComponent<tv::SphereCollider>();
        c->radius = b.radius;
        colliders.push_back(c);
      }
      objects.push_back(go);
    }
    engine.Step();
  }
  void Move(const Scene& s) {
    for (size_t i = 0; i < s.bodies.size(); ++i)
      if (s.bodies[i].moves) objects[i]->transform()->SetPosition(s.bodies[i].position);
  }
};

// ---- Bullet ----

struct BulletWorld {
  std::array<btDbvt, kLayers> trees;
  std::vector<btDbvtNode*> leaves;
  std::vector<btTransform> poses;
  const Scene* scene;
  static constexpr btScalar kMargin = 0.05f;  // btDbvtBroadphase's fattening of moved bounds

  static btDbvtVolume Volume(const Body& b) {
    btVector3 lo, hi;
    if (b.box) {
      btBoxShape shape(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f);
      btTransform t = Pose(b);
      shape.getAabb(t, lo, hi);
    } else {
      const btVector3 c(b.position.x, b.position.y, b.position.z);
      lo = c - btVector3(b.radius, b.radius, b.radius);
      hi = c + btVector3(b.radius, b.radius, b.radius);
    }
    return btDbvtVolume::FromMM(lo, hi);
  }
  static btTransform Pose(const Body& b) {
    btQuaternion q(btVector3(0, 1, 0), btRadians(b.yaw));
    return btTransform(q, btVector3(b.position.x, b.position.y, b.position.z));
  }
  explicit BulletWorld(const Scene& s) : scene(&s), shapes(s.bodies.size()) {
    for (size_t i = 0; i < s.bodies.size(); ++i) {
      const Body& b = s.bodies[i];
      leaves.push_back(trees[size_t(b.layer - kRunner)].insert(Volume(b), reinterpret_cast<void*>(i)));
      poses.push_back(Pose(b));
    }
  }
  void Move(const Scene& s) {
    for (size_t i = 0; i < s.bodies.size(); ++i) {
      const Body& b = s.bodies[i];
      if (!b.moves) continue;
      poses[i] = Pose(b);
      btDbvtVolume v = Volume(b);
      trees[size_t(b.layer - kRunner)].update(leaves[i], v, btVector3(0, 0, 0), kMargin);
    }
  }
  // The exact test is the project's own sphere test on the same world shapes (the project's
  // colliders', taken untimed each frame), so the two sides differ in their broadphase and query
  // path only and their hit sets can be required identical to the last bit. Bullet's bounds are
  // its own, from its own poses.
  std::vector<tv::WorldShape> shapes;
  bool Touches(size_t i, const btVector3& c, btScalar r) const {
    return tv::geometry::SphereOverlaps(tv::Vec3(c.x(), c.y(), c.z()), r, shapes[i]);
  }
  struct Collect : btDbvt::ICollide {
    const BulletWorld* world;
    btVector3 centre;
    btScalar radius;
    std::vector<int>* out;
    void Process(const btDbvtNode* leaf) override {
      const size_t i = reinterpret_cast<size_t>(leaf->data);
      if (world->Touches(i, centre, radius)) out->push_back(int(i));
    }
  };
  void Query(const tv::Vec3& c, const Question& q, std::vector<int>& out) const {
    Collect collect;
    collect.world = this;
    collect.centre = btVector3(c.x, c.y, c.z);
    collect.radius = q.radius;
    collect.out = &out;
    const btVector3 e(q.radius, q.radius, q.radius);
    const btDbvtVolume area = btDbvtVolume::FromMM(collect.centre - e, collect.centre + e);
    const btDbvt& tree = trees[size_t(q.layer - kRunner)];
    tree.collideTV(tree.m_root, area, collect);
  }
};

// Per frame: both worlds move and answer every runner's five questions, timed apart; then, untimed,
// the project's answers are asked again and compared with Bullet's, question by question.
void BM_ContactsSideBySide(benchmark::State& state) {
  const int n = int(state.range(0));
  Scene scene(n);
  ProjectWorld project(scene);
  BulletWorld bullet(scene);
  std::unordered_map<const tv::Collider*, int> idOf;
  for (size_t i = 0; i < project.colliders.size(); ++i) idOf[project.colliders[i]] = int(i);
  std::vector<int> bulletHits, projectCounts, queryCounts, bulletCounts, a, b, c;
  std::array<std::unique_ptr<tv::CrowdOverlap>, kQuestions.size()> crowds;
  for (auto& crowd : crowds) crowd = std::make_unique<tv::CrowdOverlap>();
  tv::CrowdTiles tiles;  // the runners' centres, sorted once for the five questions
  std::array<bool, kQuestions.size()> answered{};
  queryCounts.reserve(size_t(n) * kQuestions.size());
  bulletHits.reserve(size_t(n) * 400);
  projectCounts.reserve(size_t(n) * kQuestions.size());
  bulletCounts.reserve(size_t(n) * kQuestions.size());
  std::vector<tv::Ref<tv::Collider>> buffer(1024);
  std::vector<tv::Vec3> at(static_cast<size_t>(n));
  double projectNs = 0, queryNs = 0, bulletNs = 0, moveNs = 0, syncNs = 0;
  int64_t frames = 0, hits = 0, mismatches = 0;
  for (auto _ : state) {
    scene.Move();
    for (int i = 0; i < n; ++i) at[size_t(i)] = scene.bodies[size_t(scene.runners[size_t(i)])].position;
    projectCounts.clear();
    queryCounts.clear();
    bulletCounts.clear();
    bulletHits.clear();

    const auto p0 = Clock::now();
    project.Move(scene);
    const auto s0 = Clock::now();
    tv::PhysicsWorld::Get().Sync(false);
    const auto s1 = Clock::now();
    tiles.Bin(at);
    for (size_t k = 0; k < kQuestions.size(); ++k)
      answered[k] = crowds[k]->Ask(tv::PhysicsWorld::Get(), tiles, kQuestions[k].radius, 1 << kQuestions[k].layer,
                                   tv::QueryTriggerInteraction::Collide);
    const auto p1 = Clock::now();
    for (int i = 0; i < n; ++i)
      for (size_t k = 0; k < kQuestions.size(); ++k)
        projectCounts.push_back(answered[k] ? crowds[k]->HitCount(size_t(i)) : -1);
    // The one-query path, on the same poses (nothing moved since).
    const auto q0 = Clock::now();
    for (int i = 0; i < n; ++i)
      for (const Question& q : kQuestions)
        queryCounts.push_back(
            tv::Physics::OverlapSphereNonAlloc(at[size_t(i)], q.radius, buffer, tv::LayerMask(1 << q.layer)));
    const auto q1 = Clock::now();
    state.PauseTiming();
    for (size_t i = 0; i < project.colliders.size(); ++i) bullet.shapes[i] = project.colliders[i]->ComputeWorldShape();
    state.ResumeTiming();

    const auto b0 = Clock::now();
    bullet.Move(scene);
    for (int i = 0; i < n; ++i)
      for (const Question& q : kQuestions) {
        const size_t before = bulletHits.size();
        bullet.Query(at[size_t(i)], q, bulletHits);
        bulletCounts.push_back(int(bulletHits.size() - before));
      }
    const auto b1 = Clock::now();

    projectNs += std::chrono::duration<double, std::nano>(p1 - p0).count();
    moveNs += std::chrono::duration<double, std::nano>(s0 - p0).count();
    syncNs += std::chrono::duration<double, std::nano>(s1 - s0).count();
    queryNs += std::chrono::duration<double, std::nano>(q1 - q0).count();
    bulletNs += std::chrono::duration<double, std::nano>(b1 - b0).count();
    ++frames;
    hits += int64_t(bulletHits.size());

    state.PauseTiming();
    bool same = projectCounts == bulletCounts && queryCounts == bulletCounts;
    if (!same && std::getenv("BULLET_BENCH_DEBUG"))
      for (size_t j = 0; j < projectCounts.size(); ++j)
        if (projectCounts[j] != bulletCounts[j]) {
          std::fprintf(stderr, "frame %lld question %zu (runner %zu, check %zu): project %d bullet %d\n", (long long)frames, j,
                       j / kQuestions.size(), j % kQuestions.size(), projectCounts[j], bulletCounts[j]);
          break;
        }
    size_t bi = 0;
    for (int i = 0; i < n && same; ++i)
      for (size_t qi = 0; qi < kQuestions.size(); ++qi) {
        const Question& q = kQuestions[qi];
        const int k = tv::Physics::OverlapSphereNonAlloc(at[size_t(i)], q.radius, buffer, tv::LayerMask(1 << q.layer));
        a.clear();
        b.clear();
        c.clear();
        for (int j = 0; j < k; ++j) a.push_back(idOf.at(buffer[size_t(j)].get()));
        crowds[qi]->ForEachHit(size_t(i), [&](int j) { c.push_back(idOf.at(crowds[qi]->candidate(j).get())); });
        b.assign(bulletHits.begin() + long(bi), bulletHits.begin() + long(bi) + k);
        bi += size_t(k);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        std::sort(c.begin(), c.end());
        if (a != b || c != b) {
          if (std::getenv("BULLET_BENCH_DEBUG")) {
            std::fprintf(stderr, "frame %lld runner %d layer %d r %g: project", (long long)frames, i, q.layer, q.radius);
            for (int x : a) std::fprintf(stderr, " %d", x);
            std::fprintf(stderr, " | bullet");
            for (int x : b) std::fprintf(stderr, " %d", x);
            std::fprintf(stderr, "\n");
          }
          same = false;
          break;
        }
      }
    if (!same) ++mismatches;
    state.ResumeTiming();
  }
  if (mismatches) state.SkipWithError("the project and Bullet found different hit sets");
  const double f = double(std::max<int64_t>(frames, 1));
  state.counters["runners"] = n;
  state.counters["hits"] = double(hits) / f;
  state.counters["project_us"] = projectNs / 1000.0 / f;
  state.counters["project_move_us"] = moveNs / 1000.0 / f;
  state.counters["project_sync_us"] = syncNs / 1000.0 / f;
  state.counters["bullet_us"] = bulletNs / 1000.0 / f;
  state.counters["project_query_us"] = queryNs / 1000.0 / f;
  state.counters["bullet_over_project"] = bulletNs / std::max(projectNs, 1.0);
  state.counters["bullet_over_query"] = bulletNs / std::max(queryNs, 1.0);
  state.counters["mismatches"] = double(mismatches);
}
BENCHMARK(BM_ContactsSideBySide)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(200);

// The project's crowd path alone (the frame's move, the sync of the moved colliders, the five
// crowd questions), for profiles: nothing else runs between frames. Counters per frame: sync_us,
// bin_us (the runners' centres sorted into tiles, once for the five questions) and each question's
// crowd query (q0_us .. q4_us, in the order of kQuestions).
void BM_CrowdPath(benchmark::State& state) {
  const int n = int(state.range(0));
  Scene scene(n);
  ProjectWorld project(scene);
  std::array<std::unique_ptr<tv::CrowdOverlap>, kQuestions.size()> crowds;
  for (auto& crowd : crowds) crowd = std::make_unique<tv::CrowdOverlap>();
  std::vector<tv::Vec3> at(static_cast<size_t>(n));
  tv::CrowdTiles tiles;
  std::array<double, kQuestions.size()> askNs{};
  double syncNs = 0, binNs = 0;
  int64_t frames = 0, hits = 0;
  for (auto _ : state) {
    scene.Move();
    for (int i = 0; i < n; ++i) at[size_t(i)] = scene.bodies[size_t(scene.runners[size_t(i)])].position;
    project.Move(scene);
    auto t = Clock::now();
    tv::PhysicsWorld::Get().Sync(false);
    auto u = Clock::now();
    syncNs += std::chrono::duration<double, std::nano>(u - t).count();
    tiles.Bin(at);
    t = u;
    u = Clock::now();
    binNs += std::chrono::duration<double, std::nano>(u - t).count();
    for (size_t k = 0; k < kQuestions.size(); ++k) {
      t = u;
      if (!crowds[k]->Ask(tv::PhysicsWorld::Get(), tiles, kQuestions[k].radius, 1 << kQuestions[k].layer,
                          tv::QueryTriggerInteraction::Collide))
        state.SkipWithError("a crowd question was not answered");
      u = Clock::now();
      askNs[k] += std::chrono::duration<double, std::nano>(u - t).count();
    }
    ++frames;
    hits += crowds[4]->HitCount(0);
  }
  benchmark::DoNotOptimize(hits);
  const double f = double(std::max<int64_t>(frames, 1));
  state.counters["q4_candidates"] = crowds[4]->candidates();
  state.counters["q4_member_tests"] = double(crowds[4]->memberTests());
  state.counters["sync_us"] = syncNs / 1000.0 / f;
  state.counters["bin_us"] = binNs / 1000.0 / f;
  for (size_t k = 0; k < kQuestions.size(); ++k)
    state.counters["q" + std::to_string(k) + "_us"] = askNs[k] / 1000.0 / f;
}
BENCHMARK(BM_CrowdPath)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
