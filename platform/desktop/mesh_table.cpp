#include "platform/desktop/mesh_table.h"

#include "platform/desktop/booster_meshes.h"
#include "platform/desktop/model_transforms.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace desktop {
namespace {

using tv::Color;
using tv::Mat4;
using tv::Vec3;

using namespace xf;

Color Shade(const Color& c, float k) { return Color(glm::clamp(Vec3(c) * k, Vec3(0), Vec3(1)), c.w); }

const Color white(0.97f, 0.97f, 0.97f, 1), steel(0.78f, 0.8f, 0.85f, 1), gold(1.0f, 0.78f, 0.15f, 1);

// A small rounded figure in the unit box: feet at y = -0.5, head top at +0.5, facing +Z.
void Figure(const MeshDraw& d, int variant) {
  // Fallen down: the whole figure lies on its back, turned about its feet.
  const Mat4 m = d.pose == Pose::FallDown ? d.m * T(0, -0.5f, 0) * RX(-85) * T(0, 0.5f, 0) : d.m;
  const Color& c = d.c;
  const float phase = d.phase, time = d.time;
  const Pose pose = d.pose;
  auto Part = [&d](Primitive p, const Mat4& mm, const Color& cc) { d.Part(p, mm, cc); };
  float legSwing = 0, armSwing = 0, bob = 0, lean = 0, twist = 0, armSpread = 8;
  float leftLeg = 0, rightLeg = 0, leftArm = 0, rightArm = 0;
  switch (pose) {
    case Pose::Run: {
      float s = std::sin(phase);
      legSwing = 42 * s;
      armSwing = -48 * s;
      bob = 0.03f * std::abs(std::cos(phase));
      lean = 12;
      leftLeg = legSwing;
      rightLeg = -legSwing;
      leftArm = armSwing;
      rightArm = -armSwing;
      break;
    }
    case Pose::Dance: {
      float s = std::sin(phase);
      twist = 25 * s;
      bob = 0.05f * std::abs(s);
      armSpread = 150 + 20 * s;
      leftLeg = 15 * s;
      rightLeg = -15 * s;
      break;
    }
    case Pose::Kick: {
      float k = std::sin(std::clamp(phase / 6.2831853f, 0.0f, 1.0f) * 3.14159265f);
      rightLeg = -95 * k;
      leftArm = 30 * k;
      rightArm = -20 * k;
      lean = -10 * k;
      break;
    }
    case Pose::Punch: {
      float k = std::sin(std::clamp(phase / 6.2831853f, 0.0f, 1.0f) * 3.14159265f);
      rightArm = -90 * k;
      leftArm = 20 * k;
      twist = -20 * k;
      lean = 8 * k;
      break;
    }
    case Pose::FloatFly: {
      // Kicked into the air: limbs flung out and flailing, leaning back.
      float s = std::sin(time * 14.0f + phase);
      armSpread = 160 + 15 * s;
      leftLeg = 30 + 20 * s;
      rightLeg = -30 + 20 * s;
      lean = -30;
      break;
    }
    case Pose::FallDown:
      armSpread = 100;
      leftLeg = 10;
      rightLeg = -10;
      break;
    case Pose::Stand:
      bob = 0.01f * std::sin(time * 2.0f + phase);
      break;
  }
  // The whole figure is one instance of the figure mesh, its joints turned in the vertex shader,
  // so a crowd of a thousand costs a thousand instances of 72 vertices.
  d.sink.Figure(m, c, FigurePose{leftLeg, rightLeg, leftArm, rightArm, bob, lean, twist, armSpread});
  if (variant == 0) return;
  using R = FigureRig;
  const Mat4 body = m * T(0, bob, 0) * T(0, R::kHipY, 0) * RX(lean) * RY(twist) * T(0, -R::kHipY, 0);
  if (variant == 1) {
    // Enemies wear a dark helmet.
    Part(Primitive::Ball, body * T(0, 0.41f, 0) * S(0.3f, 0.18f, 0.3f), Shade(c, 0.45f));
  } else if (variant == 2) {
    // Bosses: horns and a belt.
    Part(Primitive::Cone, body * T(-0.1f, 0.5f, 0) * RZ(20) * S(0.07f, 0.16f, 0.07f), Color(0.95f, 0.92f, 0.8f, 1));
    Part(Primitive::Cone, body * T(0.1f, 0.5f, 0) * RZ(-20) * S(0.07f, 0.16f, 0.07f), Color(0.95f, 0.92f, 0.8f, 1));
    Part(Primitive::Cylinder, body * T(0, -0.02f, 0) * S(0.34f, 0.06f, 0.27f), Color(0.15f, 0.1f, 0.05f, 1));
  }
}

void Cube(const MeshDraw& d) {
  d.Part(Primitive::Cube, d.m, d.c, d.pattern, d.params);
}

void Sphere(const MeshDraw& d) {
  d.Part(Primitive::Sphere, d.m, d.c, d.pattern, d.params);
}

void Cylinder(const MeshDraw& d) {
  d.Part(Primitive::Cylinder, d.m, d.c, d.pattern, d.params);
}

void Plane(const MeshDraw& d) {
  d.Part(Primitive::Plane, d.m, d.c, d.pattern, d.params);
}

void Quad(const MeshDraw& d) {
  d.Part(Primitive::Plane, d.m * RX(-90), d.c, d.pattern, d.params);
}

void Capsule(const MeshDraw& d) {
  d.Part(Primitive::Cylinder, d.m * S(1, 0.5f, 1), d.c, d.pattern, d.params);
  d.Part(Primitive::Sphere, d.m * T(0, 0.25f, 0) * S(1, 0.5f, 1), d.c);
  d.Part(Primitive::Sphere, d.m * T(0, -0.25f, 0) * S(1, 0.5f, 1), d.c);
}

void Runner(const MeshDraw& d) {
  Figure(d, 0);
}

void Enemy(const MeshDraw& d) {
  Figure(d, 1);
}

void Boss(const MeshDraw& d) {
  Figure(d, 2);
}

void Door(const MeshDraw& d) {
  d.Part(Primitive::Cube, d.m * T(-0.46f, 0, 0) * S(0.08f, 1, 0.12f), white);
  d.Part(Primitive::Cube, d.m * T(0.46f, 0, 0) * S(0.08f, 1, 0.12f), white);
  d.Part(Primitive::Cube, d.m * T(0, 0.46f, 0) * S(1.0f, 0.08f, 0.12f), white);
  Color panel = d.c;
  panel.w = std::min(panel.w, 0.55f);
  d.Part(Primitive::Cube, d.m * T(0, -0.04f, 0) * S(0.84f, 0.92f, 0.03f), panel);
}

// A broken obstacle (its material's texture "cracked") shows cracks on its main parts.
Pattern Cracks(const MeshDraw& d) { return d.pattern == Pattern::Cracked ? Pattern::Cracked : Pattern::Plain; }

void Saw(const MeshDraw& d) {
  d.Part(Primitive::Saw, d.m, steel, Cracks(d));
  d.Part(Primitive::Cylinder, d.m * RX(90) * S(0.22f, 0.14f, 0.22f), Shade(d.c, 0.9f));
}

void Spike(const MeshDraw& d) {
  d.Part(Primitive::Cube, d.m * T(0, -0.4f, 0) * S(1, 0.2f, 1), Shade(d.c, 0.85f), Cracks(d));
  for (int i = -1; i <= 1; ++i)
    for (int k = -1; k <= 1; ++k)
      d.Part(Primitive::Cone, d.m * T(0.3f * float(i), -0.05f, 0.3f * float(k)) * S(0.24f, 0.7f, 0.24f), steel, Cracks(d));
}

void Hammer(const MeshDraw& d) {
  // Turns about its axle, which runs along x through the centre of the box; the handle reaches
  // down -y to a barrel head lying across z at the bottom of the box. Round parts are sized in
  // world units, so they stay round however the box is stretched.
  const Vec3 k(1.0f / std::max(1e-4f, glm::length(Vec3(d.m[0]))), 1.0f / std::max(1e-4f, glm::length(Vec3(d.m[1]))),
               1.0f / std::max(1e-4f, glm::length(Vec3(d.m[2]))));
  const Color iron(0.28f, 0.3f, 0.36f, 1), wood(0.55f, 0.35f, 0.2f, 1);
  // The axle is the post the hammer turns on: it stands on a base plate on the road and rises well
  // above the arm to a cap, whichever way up the box was turned (its x axis is the world's up or down).
  const float up = d.m[0].y >= 0 ? 1.0f : -1.0f, rise = 1.3f * k.x;
  const float low = -0.5f * up, high = (0.5f + rise) * up;
  d.Part(Primitive::Cylinder, d.m * T((low + high) * 0.5f, 0, 0) * RZ(90) * S(0.36f * k.y, std::abs(high - low), 0.36f * k.z),
         iron, Pattern::Stripes, tv::Vec4(1, 0, 0, 1));
  d.Part(Primitive::Cylinder, d.m * T(low + 0.06f * k.x * up, 0, 0) * RZ(90) * S(1.1f * k.y, 0.12f * k.x, 1.1f * k.z), iron);
  d.Part(Primitive::Sphere, d.m * T(high, 0, 0) * S(0.5f * k.x, 0.5f * k.y, 0.5f * k.z), Color(0.85f, 0.15f, 0.12f, 1));
  d.Part(Primitive::Sphere, d.m * S(0.46f * k.x, 0.46f * k.y, 0.46f * k.z), iron);  // the hub the arm hangs from
  const float headY = -0.5f + 0.6f * k.y;  // the head is 1.2 deep along the arm
  d.Part(Primitive::Cylinder, d.m * T(0, headY * 0.5f, 0) * S(0.24f * k.x, -headY, 0.24f * k.z), wood);  // handle
  d.Part(Primitive::Cylinder, d.m * T(0, headY, 0) * RX(90) * S(1.0f, 1.0f, 1.2f * k.y), d.c, Pattern::Stripes);
  for (float z : {-0.42f, 0.42f})
    d.Part(Primitive::Cylinder, d.m * T(0, headY, z) * RX(90) * S(1.06f, 0.08f, 1.26f * k.y), iron);  // bands
}

// A spiked drum on an axle, turning about the box's longest side; round parts are sized in world
// units from the box, so the drum stays round however it is stretched. A roller laid along x or z
// rests its axle on two end supports that stand on the road under the drum's ends; they turn with
// the roller's heading but not with its roll. One standing on its y side turns on its axle alone.
void Roller(const MeshDraw& d) {
  const Color iron(0.28f, 0.3f, 0.36f, 1), frame(0.95f, 0.75f, 0.12f, 1);
  const Vec3 c(d.m[3]);
  Vec3 col[3];
  float len[3];
  for (int i = 0; i < 3; ++i) {
    col[i] = Vec3(d.m[i]);
    len[i] = std::max(1e-4f, glm::length(col[i]));
  }
  const int along = len[0] >= len[1] && len[0] >= len[2] ? 0 : len[1] >= len[2] ? 1 : 2;
  const int j = (along + 1) % 3, k = (along + 2) % 3;
  const Vec3 a = col[along] / len[along], u = col[j] / len[j];
  Vec3 v = col[k] / len[k];
  if (glm::dot(glm::cross(u, a), v) < 0) v = -v;  // a right-handed frame keeps the faces outward
  const float length = len[along], radius = 0.5f * std::min(len[j], len[k]);
  // The drum's own frame: its y runs along the axle, x and z turn with the roll.
  const Mat4 f(tv::Vec4(u, 0), tv::Vec4(a, 0), tv::Vec4(v, 0), tv::Vec4(c, 1));
  const float drum = 0.78f * radius, drumLength = 0.9f * length;
  d.Part(Primitive::Cylinder, f * S(2 * drum, drumLength, 2 * drum), d.c, Pattern::Stripes);
  for (float end : {-0.5f, 0.5f})  // steel rims round the drum's ends
    d.Part(Primitive::Cylinder, f * T(0, end * (drumLength - 0.12f), 0) * S(2 * drum + 0.1f, 0.12f, 2 * drum + 0.1f), iron);
  d.Part(Primitive::Cylinder, f * S(0.26f, length + 0.3f, 0.26f), iron);  // the axle, out past both ends
  // Rows of spikes round the drum, every other row turned half a step.
  const int rows = std::max(3, int(drumLength / 1.1f)), around = 6;
  const float spike = std::min(0.34f, radius - drum + 0.18f);
  for (int r = 0; r < rows; ++r) {
    const float y = (float(r) / float(rows - 1) - 0.5f) * (drumLength - 0.5f);
    for (int q = 0; q < around; ++q)
      d.Part(Primitive::Cone,
             f * T(0, y, 0) * RY(360.0f / around * (float(q) + (r % 2 ? 0.5f : 0.0f))) * T(drum + spike * 0.5f, 0, 0) * RZ(-90) *
                 S(0.24f, spike, 0.24f),
             steel);
  }
  if (along == 1 || std::abs(a.y) > 0.3f) return;
  // The end supports: a post from the road up to a bearing round each end of the axle, on a foot.
  const Vec3 up(0, 1, 0), side = glm::normalize(glm::cross(up, a)), flat = glm::cross(side, up);
  const float ground = c.y - radius;
  for (float end : {-0.5f, 0.5f}) {
    const Vec3 e = c + a * (end * (length + 0.1f));
    const float h = std::max(0.05f, e.y - ground);
    auto box = [&](float y, float sx, float sy, float sz) {
      return Mat4(tv::Vec4(flat * sx, 0), tv::Vec4(up * sy, 0), tv::Vec4(side * sz, 0), tv::Vec4(e.x, y, e.z, 1));
    };
    d.Part(Primitive::Cube, box(ground + h * 0.5f, 0.3f, h, 0.42f), frame, Pattern::Stripes, tv::Vec4(0, 0, 0, 1));
    d.Part(Primitive::Cube, box(ground + 0.04f, 0.5f, 0.08f, 0.9f), iron);
    const Mat4 bearing(tv::Vec4(side * 0.5f, 0), tv::Vec4(a * 0.34f, 0), tv::Vec4(up * 0.5f, 0), tv::Vec4(e, 1));
    d.Part(Primitive::Cylinder, bearing, iron);
  }
}

void Hole(const MeshDraw& d) {
  // A pit in the road, its mouth at the centre of the box (the road's top when the piece stands
  // on it): the road cannot be cut, so the pit is painted on it in layers a few centimetres
  // apart. The far inner wall catches the light as a band behind a black depth that grows
  // towards the near edge, which is what makes it read as a hole from behind the squad.
  const float up = 1.0f / std::max(1e-4f, glm::length(Vec3(d.m[1])));  // one world unit, in box units
  auto layer = [&](float lift, float shift, const Color& col) {
    d.Part(Primitive::Disc, d.m * T(0, lift * up, -shift) * S(1 - shift, 1, 1 - 2 * shift), col, Pattern::Unlit);
  };
  d.Part(Primitive::Torus, d.m * T(0, 0.02f * up, 0) * S(1.04f, 0.25f, 1.04f), Color(0.22f, 0.22f, 0.25f, 1));
  layer(0.025f, 0.0f, Color(0.3f, 0.26f, 0.22f, 1));  // the far wall, lit
  layer(0.035f, 0.07f, Color(0.12f, 0.1f, 0.09f, 1));
  layer(0.045f, 0.14f, Shade(d.c, 0.25f));  // the depth
}

void Key(const MeshDraw& d) {
  d.Part(Primitive::Torus, d.m * T(0, 0.25f, 0) * RX(90) * S(0.5f, 1.2f, 0.5f), gold);
  d.Part(Primitive::Cube, d.m * T(0, -0.15f, 0) * S(0.1f, 0.6f, 0.1f), gold);
  d.Part(Primitive::Cube, d.m * T(0.09f, -0.38f, 0) * S(0.14f, 0.07f, 0.1f), gold);
  d.Part(Primitive::Cube, d.m * T(0.08f, -0.25f, 0) * S(0.1f, 0.06f, 0.1f), gold);
}

void Coin(const MeshDraw& d) {
  d.Part(Primitive::Cylinder, d.m * RX(90) * S(0.95f, 0.12f, 0.95f), gold);
  d.Part(Primitive::Cylinder, d.m * RX(90) * S(0.7f, 0.14f, 0.7f), Color(1.0f, 0.88f, 0.35f, 1));
}

void Fortress(const MeshDraw& d) {
  const Color stone = d.c;
  const Color roof(0.86f, 0.2f, 0.22f, 1);
  d.Part(Primitive::Cube, d.m * T(0, -0.2f, 0) * S(0.78f, 0.6f, 0.3f), stone, Pattern::Brick);
  for (int i = -3; i <= 3; ++i)
    d.Part(Primitive::Cube, d.m * T(0.11f * float(i), 0.14f, 0) * S(0.06f, 0.08f, 0.3f), stone);
  for (int side = -1; side <= 1; side += 2) {
    d.Part(Primitive::Cylinder, d.m * T(0.42f * float(side), -0.08f, 0) * S(0.22f, 0.84f, 0.22f), Shade(stone, 1.05f),
         Pattern::Brick);
    d.Part(Primitive::Cone, d.m * T(0.42f * float(side), 0.42f, 0) * S(0.3f, 0.18f, 0.3f), roof);
  }
  d.Part(Primitive::Cube, d.m * T(0, -0.35f, -0.02f) * S(0.26f, 0.3f, 0.3f), Color(0.12f, 0.08f, 0.06f, 1));
}

// The cannon is drawn 2.2 times its box, standing on the box's centre (the road's top where the
// piece stands on it), so it reads from the game camera; its barrel ends near the muzzle the balls
// leave from, a unit up and forward of the piece.
void Cannon(const MeshDraw& d) {
  const Mat4 m = d.m * S(2.2f) * T(0, 0.5f, 0);
  d.Part(Primitive::Cylinder, m * T(0, 0.1f, 0.05f) * RX(75) * S(0.36f, 0.9f, 0.36f), Color(0.25f, 0.25f, 0.3f, 1));
  d.Part(Primitive::Torus, m * T(0, 0.1f, 0.48f) * RX(75) * S(0.42f, 1.2f, 0.42f), Color(0.2f, 0.2f, 0.24f, 1));
  for (int side = -1; side <= 1; side += 2)
    d.Part(Primitive::Cylinder, m * T(0.3f * float(side), -0.28f, -0.1f) * RZ(90) * S(0.44f, 0.1f, 0.44f),
           Color(0.55f, 0.35f, 0.2f, 1));
  d.Part(Primitive::Cube, m * T(0, -0.3f, -0.1f) * S(0.5f, 0.2f, 0.6f), d.c);
}

void Breakable(const MeshDraw& d) {
  d.Part(Primitive::Cube, d.m, d.c, Cracks(d));
  for (int i = -1; i <= 1; i += 2) {
    d.Part(Primitive::Cube, d.m * T(0, 0.42f * float(i), 0) * S(1.02f, 0.12f, 1.02f), Shade(d.c, 0.7f));
    d.Part(Primitive::Cube, d.m * T(0.42f * float(i), 0, 0) * S(0.12f, 1.02f, 1.02f), Shade(d.c, 0.7f));
  }
}

void Gate(const MeshDraw& d) {
  d.Part(Primitive::Cube, d.m, d.c);
  for (int i = -1; i <= 1; ++i)
    d.Part(Primitive::Cube, d.m * T(0, 0.3f * float(i), -0.02f) * S(1.02f, 0.08f, 1.1f), Shade(d.c, 0.6f));
}

void Flag(const MeshDraw& d) {
  d.Part(Primitive::Cylinder, d.m * T(-0.45f, 0, 0) * S(0.05f, 1, 0.05f), white);
  d.Part(Primitive::Sphere, d.m * T(-0.45f, 0.5f, 0) * S(0.08f), gold);
  for (int i = 0; i < 6; ++i) {
    float x = -0.42f + 0.15f * float(i) + 0.075f;
    float wave = 0.05f * std::sin(d.time * 5.0f - float(i) * 0.9f) * (float(i) + 1) / 6.0f;
    d.Part(Primitive::Cube, d.m * T(x, 0.3f, wave) * S(0.16f, 0.36f, 0.02f), d.c);
  }
}

// Projectiles are drawn larger than their box, so they read from the game camera high behind the
// squad: an arrow 1.8 times, a rocket 2 times its size.
void Arrow(const MeshDraw& d) {
  const Mat4 m = d.m * S(1.8f);
  d.Part(Primitive::Cylinder, m * RX(90) * S(0.09f, 0.8f, 0.09f), Color(0.72f, 0.52f, 0.3f, 1));
  d.Part(Primitive::Cone, m * T(0, 0, 0.43f) * RX(90) * S(0.2f, 0.24f, 0.2f), steel);
  const Color feather(0.97f, 0.3f, 0.25f, 1);
  d.Part(Primitive::Cube, m * T(0, 0, -0.36f) * S(0.26f, 0.03f, 0.18f), feather);
  d.Part(Primitive::Cube, m * T(0, 0, -0.36f) * S(0.03f, 0.26f, 0.18f), feather);
}

void Rocket(const MeshDraw& d) {
  const Mat4 m = d.m * S(2.0f);
  d.Part(Primitive::Cylinder, m * RX(90) * S(0.3f, 0.62f, 0.3f), white);
  d.Part(Primitive::Cone, m * T(0, 0, 0.4f) * RX(90) * S(0.3f, 0.2f, 0.3f), d.c);
  d.Part(Primitive::Cylinder, m * T(0, 0, 0.12f) * RX(90) * S(0.31f, 0.08f, 0.31f), d.c);
  d.Part(Primitive::Cube, m * T(0, 0, -0.26f) * S(0.6f, 0.04f, 0.16f), d.c);
  d.Part(Primitive::Cube, m * T(0, 0, -0.26f) * S(0.04f, 0.6f, 0.16f), d.c);
  float flicker = 0.8f + 0.2f * std::sin(d.time * 40.0f + d.phase);
  d.Part(Primitive::Cone, m * T(0, 0, -0.42f) * RX(-90) * S(0.22f, 0.22f * flicker, 0.22f), Color(1, 0.6f, 0.1f, 1),
         Pattern::Unlit);
  d.Part(Primitive::Cone, m * T(0, 0, -0.5f) * RX(-90) * S(0.13f, 0.4f * flicker, 0.13f), Color(1, 0.95f, 0.6f, 1),
         Pattern::Unlit);
  // A trail of smoke puffs behind it, growing and fading, drifting a little with time: the rocket
  // faces where it flies, so the trail lies along the way it came.
  for (int i = 0; i < 9; ++i) {
    const float t = float(i) / 8.0f, w = d.time * 6.0f + float(i) * 1.7f + d.phase;
    const float size = 0.25f + 0.55f * t;
    const Vec3 drift(0.08f * std::sin(w), 0.08f * std::cos(w * 1.3f) + 0.25f * t, 0);
    d.Part(Primitive::Ball, m * T(drift.x, drift.y, -0.7f - 0.42f * float(i)) * S(size),
           Color(0.88f, 0.88f, 0.9f, 0.75f * (1.0f - t)));
  }
}

// Hazard fittings that stay put while the hazard moves: the groove a sliding saw or spike bar runs in
// (or the pit spikes rise from), along the box's longer side; a dark floor between two steel rails.
void Slot(const MeshDraw& d) {
  const bool alongX = glm::length(Vec3(d.m[0])) >= glm::length(Vec3(d.m[2]));
  auto box = [&](float across, float y, float alongSize, float acrossSize, float height) {
    return alongX ? d.m * T(0, y, across) * S(alongSize, height, acrossSize) : d.m * T(across, y, 0) * S(acrossSize, height, alongSize);
  };
  d.Part(Primitive::Cube, box(0, 0, 1, 1, 1), Color(0.06f, 0.06f, 0.08f, 1));
  for (float side : {-0.5f, 0.5f}) d.Part(Primitive::Cube, box(side, 0.1f, 1.02f, 0.14f, 1.2f), steel);
  for (float end : {-0.5f, 0.5f}) {
    const Mat4 cap = alongX ? d.m * T(end, 0.1f, 0) * S(0.02f, 1.2f, 1.1f) : d.m * T(0, 0.1f, end) * S(1.1f, 1.2f, 0.02f);
    d.Part(Primitive::Cube, cap, steel);
  }
}

// A frame over the road that a swinging hazard hangs from: two posts and a striped beam.
void Gantry(const MeshDraw& d) {
  const float kx = 1.0f / std::max(1e-4f, glm::length(Vec3(d.m[0]))), ky = 1.0f / std::max(1e-4f, glm::length(Vec3(d.m[1])));
  for (float side : {-1.0f, 1.0f})
    d.Part(Primitive::Cube, d.m * T(side * (0.5f - 0.2f * kx), 0, 0) * S(0.4f * kx, 1, 1), Shade(d.c, 0.8f));
  d.Part(Primitive::Cube, d.m * T(0, 0.5f - 0.25f * ky, 0) * S(1, 0.5f * ky, 1.2f), d.c, Pattern::Stripes, tv::Vec4(3, 0, 0, 1));
}

// A spiked ball on a rod that turns about the centre of its box (the pivot): the rod reaches four
// units down, an axle runs back to the gantry behind it.
void Pendulum(const MeshDraw& d) {
  const Color iron(0.28f, 0.3f, 0.36f, 1);
  d.Part(Primitive::Sphere, d.m * S(0.55f), iron);
  d.Part(Primitive::Cylinder, d.m * T(0, 0, 0.5f) * RX(90) * S(0.25f, 1.0f, 0.25f), iron);
  d.Part(Primitive::Cylinder, d.m * T(0, -2.0f, 0) * S(0.16f, 4.0f, 0.16f), steel);
  const Mat4 ball = d.m * T(0, -4.0f, 0);
  d.Part(Primitive::Sphere, ball * S(1.3f), d.c);
  for (int i = 0; i < 8; ++i)
    d.Part(Primitive::Cone, ball * RZ(45.0f * float(i) + 22.5f) * T(0, 0.75f, 0) * S(0.32f, 0.5f, 0.32f), steel);
  for (float z : {-1.0f, 1.0f}) d.Part(Primitive::Cone, ball * RX(90 * z) * T(0, 0.75f, 0) * S(0.32f, 0.5f, 0.32f), steel);
}

// Every mesh the window can draw. Add a mesh here, beside its drawing function above.
constexpr std::array kMeshes = {
    MeshKind{"cube", Cube, false, true},
    MeshKind{"sphere", Sphere},
    MeshKind{"cylinder", Cylinder},
    MeshKind{"plane", Plane, false, true},
    MeshKind{"quad", Quad},
    MeshKind{"capsule", Capsule},
    MeshKind{"runner", Runner, true},
    MeshKind{"enemy", Enemy, true},
    MeshKind{"boss", Boss, true},
    MeshKind{"door", Door},
    MeshKind{"saw", Saw},
    MeshKind{"spike", Spike},
    MeshKind{"hammer", Hammer},
    MeshKind{"roller", Roller},
    MeshKind{"hole", Hole},
    MeshKind{"key", Key},
    MeshKind{"coin", Coin},
    MeshKind{"fortress", Fortress, false, true},
    MeshKind{"cannon", Cannon},
    MeshKind{"breakable", Breakable},
    MeshKind{"crate", Breakable},
    MeshKind{"gate", Gate},
    MeshKind{"flag", Flag},
    MeshKind{"arrow", Arrow},
    MeshKind{"rocket", Rocket},
    MeshKind{"shield_dome", ShieldDome},
    MeshKind{"slot", Slot},
    MeshKind{"gantry", Gantry},
    MeshKind{"pendulum", Pendulum},
};

}  // namespace

const MeshKind* FindMeshKind(std::string_view name) {
  for (const MeshKind& k : kMeshes)
    if (k.name == name) return &k;
  return nullptr;
}

std::span<const MeshKind> MeshKinds() { return kMeshes; }

}  // namespace desktop
