/*
 * Turns a sprite name into a small vector picture. A name is looked up in one constant table,
 * which gives the kind of picture, and the drawing routine then emits that picture as coloured
 * triangles into the frame the caller has already set on the painter. Most icons are laid out in a
 * unit square with y pointing up, and small local helpers fit that square into the middle of the
 * frame, whatever its proportions. Shapes are layered back to front, so the order of the calls
 * within a picture matters. Nothing is kept between calls.
 */
#include "platform/desktop/sprites.h"

#include <cctype>
#include <cmath>
#include <string>

namespace desktop {
namespace {

using tv::Color;
using tv::Vec2;

// Works per component, alpha included, so a half transparent tint also fades parts that have their
// own alpha: 0.5 on the empty key's 0.55 gives 0.275.
Color Mul(const Color& a, const Color& b) { return a * b; }

// Every sprite name the window knows. Add a name here.
constexpr SpriteName kSprites[] = {
    {"panel", SpriteKind::Panel},
    {"button", SpriteKind::Panel},
    {"upgrade", SpriteKind::Panel},
    {"upgrade_gray", SpriteKind::Panel, true},
    {"circle", SpriteKind::Circle},
    {"round_button", SpriteKind::Circle},
    {"ring", SpriteKind::Ring},
    {"key", SpriteKind::Key},
    {"key_collected", SpriteKind::Key},
    {"key_empty", SpriteKind::KeyEmpty},
    {"coin", SpriteKind::Coin},
    {"sound_on", SpriteKind::SoundOn},
    {"sound_off", SpriteKind::SoundOff},
    {"vibrate_on", SpriteKind::VibrateOn},
    {"vibrate_off", SpriteKind::VibrateOff},
    {"rocket", SpriteKind::Rocket},
    {"arrow", SpriteKind::Arrow},
    {"shield", SpriteKind::Shield},
    {"gift", SpriteKind::Gift},
    {"wheel", SpriteKind::Wheel},
    {"lock", SpriteKind::Lock},
    {"star", SpriteKind::Star},
    {"play", SpriteKind::Play},
    {"close", SpriteKind::Close},
    {"gear", SpriteKind::Settings},
    {"heart", SpriteKind::Heart},
    {"hand", SpriteKind::Hand},
    {"pill", SpriteKind::Pill},
    {"bar", SpriteKind::Bar},
    {"retry", SpriteKind::Retry},
    {"runner", SpriteKind::Runner},
    {"video", SpriteKind::Video},
};

}  // namespace

// The pointer leads into the constant table, so it stays valid for the whole run. The caller has
// to act on the row's grey flag itself, as PaintUI does, because DrawSprite is handed only the
// kind.
const SpriteName* FindSprite(std::string_view name) {
  // A plain scan from the top: were a name entered twice, the first row would win.
  for (const SpriteName& s : kSprites)
    if (s.name == name) return &s;
  return nullptr;
}

// A view of the table itself, not a copy, so it can be kept as long as the program runs.
std::span<const SpriteName> SpriteNames() { return kSprites; }


// The caller sets the frame first and passes that frame's own width / height; with another value
// the icons come out stretched. The switch has no default, so a new kind draws nothing until it
// gets a case here.
void DrawSprite(Painter2D& p, SpriteKind kind, const Color& tint, float aspect) {
  // Icons are drawn in a centred square of the frame so they keep their shape.
  auto sq = [&](float x, float y) -> Vec2 {
    // In a wide frame x is squeezed towards the middle and y is left alone: with aspect 2, x from
    // 0 to 1 lands on 0.25 to 0.75, which is as many pixels across as the frame is high.
    if (aspect >= 1) return {0.5f + (x - 0.5f) / aspect, y};
    // In a tall frame y is squeezed instead: with aspect 0.5, y from 0 to 1 lands on 0.25 to 0.75.
    return {x, 0.5f + (y - 0.5f) * aspect};
  };
  const Color white(1, 1, 1, 1), dark(0.15f, 0.15f, 0.22f, 1), gold(1.0f, 0.8f, 0.15f, 1),
      goldDark(0.85f, 0.55f, 0.05f, 1), red(0.92f, 0.25f, 0.25f, 1);
  // Round shapes: circles in the square; the frame's axes are unit vectors of the rectangle, so a
  // circle needs its x radius divided by the aspect.
  auto circle = [&](float cx, float cy, float r, const Color& c, float inner = -1) {
    // Only the centre goes through sq; the rim offsets are added afterwards with radii already
    // scaled, so they must not be mapped a second time.
    Vec2 centre = sq(cx, cy);
    const int n = 36;
    float rx = aspect >= 1 ? r / aspect : r, ry = aspect >= 1 ? r : r * aspect;
    for (int i = 0; i < n; ++i) {
      float a0 = float(i) / n * 6.2831853f, a1 = float(i + 1) / n * 6.2831853f;
      Vec2 o0(std::cos(a0) * rx, std::sin(a0) * ry), o1(std::cos(a1) * rx, std::sin(a1) * ry);
      // A negative `inner` means a filled disc, drawn as a fan around the centre. Otherwise each
      // of the 36 steps is a four-sided piece of a ring, cut into two triangles.
      if (inner < 0) {
        p.Triangle(centre, centre + o0, centre + o1, Mul(c, tint));
      } else {
        // `inner` is in the same units as r, so the ratio shrinks both axes alike: a ring of 0.5
        // with a hole of 0.4 uses 0.8 times the outer offsets.
        float k = inner / r;
        p.Triangle(centre + o0 * k, centre + o0, centre + o1, Mul(c, tint));
        p.Triangle(centre + o0 * k, centre + o1, centre + o1 * k, Mul(c, tint));
      }
    }
  };
  auto rect = [&](float x0, float y0, float x1, float y1, const Color& c) {
    p.Triangle(sq(x0, y0), sq(x1, y0), sq(x1, y1), Mul(c, tint));
    p.Triangle(sq(x0, y0), sq(x1, y1), sq(x0, y1), Mul(c, tint));
  };
  // Takes points of the centred square, unlike p.Triangle, which takes points of the frame.
  auto tri = [&](Vec2 a, Vec2 b, Vec2 c, const Color& col) { p.Triangle(sq(a.x, a.y), sq(b.x, b.y), sq(c.x, c.y), Mul(col, tint)); };
  // A strip of width w, cut square exactly at a and b. The two points must differ, since a zero
  // length cannot be normalized. The sideways offset is worked out in the square, before the
  // mapping, so slanted strips keep their width in any frame.
  auto line = [&](Vec2 a, Vec2 b, float w, const Color& c) {
    Vec2 d = glm::normalize(b - a);
    Vec2 n(-d.y * w * 0.5f, d.x * w * 0.5f);
    tri(a - n, b - n, b + n, c);
    tri(a - n, b + n, a + n, c);
  };
  auto speaker = [&](const Color& c) {
    rect(0.18f, 0.38f, 0.34f, 0.62f, c);
    tri({0.3f, 0.38f}, {0.55f, 0.18f}, {0.55f, 0.82f}, c);
    tri({0.3f, 0.38f}, {0.55f, 0.82f}, {0.3f, 0.62f}, c);
  };
  // Only the body takes the given colour; the screen stays blue, so the phone still reads as one
  // when its body is drawn grey. The tint applies to both.
  auto phone = [&](const Color& c) {
    rect(0.36f, 0.16f, 0.64f, 0.84f, c);
    rect(0.4f, 0.26f, 0.6f, 0.74f, Color(0.3f, 0.55f, 0.9f, 1));
  };

  switch (kind) {
    // Panel, Bar and Pill use the frame's own coordinates and stretch with it; the other kinds
    // keep to the centred square.
    case SpriteKind::Panel:
      p.RoundedRect({0, 0}, {1, 1}, 0.0f, tint);
      break;
    case SpriteKind::Bar:
      p.Rect({0, 0}, {1, 1}, tint);
      break;
    case SpriteKind::Circle:
      circle(0.5f, 0.5f, 0.5f, white);
      break;
    case SpriteKind::Ring:
      circle(0.5f, 0.5f, 0.5f, white, 0.4f);
      break;
    case SpriteKind::Coin:
      // The face is smaller than the dark disc and sits 0.02 higher, so the rim is 0.08 thick at
      // the bottom and 0.04 at the top, which gives the coin some depth.
      circle(0.5f, 0.5f, 0.48f, goldDark);
      circle(0.5f, 0.52f, 0.42f, gold);
      circle(0.5f, 0.52f, 0.3f, goldDark, 0.26f);
      rect(0.46f, 0.36f, 0.54f, 0.68f, goldDark);
      break;
    case SpriteKind::KeyEmpty: {
      // Same shapes as the full key below, in a translucent dark colour, so a key drawn in the
      // same frame covers its slot exactly. Change the outline in both cases together.
      const Color slot(0.2f, 0.22f, 0.3f, 0.55f);
      circle(0.32f, 0.62f, 0.2f, slot, 0.1f);
      line({0.45f, 0.52f}, {0.82f, 0.22f}, 0.1f, slot);
      line({0.7f, 0.32f}, {0.78f, 0.4f}, 0.08f, slot);
      line({0.78f, 0.25f}, {0.86f, 0.33f}, 0.08f, slot);
      break;
    }
    case SpriteKind::Key:
      circle(0.32f, 0.62f, 0.2f, gold, 0.1f);
      line({0.45f, 0.52f}, {0.82f, 0.22f}, 0.1f, gold);
      line({0.7f, 0.32f}, {0.78f, 0.4f}, 0.08f, gold);
      line({0.78f, 0.25f}, {0.86f, 0.33f}, 0.08f, gold);
      break;
    case SpriteKind::SoundOn:
      speaker(white);
      // Two sound waves of radius 0.14 and 0.28 around a point at the speaker's mouth. Each is
      // eight short strips from -0.9 to 0.9 radians, so it opens to the right and ends at about
      // 0.89 with the strip's width, still inside the square.
      for (int arc = 0; arc < 2; ++arc) {
        float r = 0.14f + 0.14f * float(arc);
        for (int i = 0; i < 8; ++i) {
          float a0 = -0.9f + 1.8f * float(i) / 8.0f, a1 = -0.9f + 1.8f * float(i + 1) / 8.0f;
          line({0.58f + std::cos(a0) * r, 0.5f + std::sin(a0) * r}, {0.58f + std::cos(a1) * r, 0.5f + std::sin(a1) * r},
               0.06f, white);
        }
      }
      break;
    case SpriteKind::SoundOff:
      speaker(white);
      line({0.62f, 0.35f}, {0.86f, 0.65f}, 0.08f, red);
      line({0.62f, 0.65f}, {0.86f, 0.35f}, 0.08f, red);
      break;
    case SpriteKind::VibrateOn:
      phone(white);
      line({0.24f, 0.35f}, {0.24f, 0.65f}, 0.05f, white);
      line({0.76f, 0.35f}, {0.76f, 0.65f}, 0.05f, white);
      line({0.14f, 0.4f}, {0.14f, 0.6f}, 0.05f, white);
      line({0.86f, 0.4f}, {0.86f, 0.6f}, 0.05f, white);
      break;
    case SpriteKind::VibrateOff:
      phone(Color(0.8f, 0.8f, 0.8f, 1));
      line({0.2f, 0.2f}, {0.8f, 0.8f}, 0.08f, red);
      break;
    case SpriteKind::Rocket:
      rect(0.42f, 0.28f, 0.58f, 0.7f, white);
      tri({0.42f, 0.7f}, {0.58f, 0.7f}, {0.5f, 0.9f}, red);
      tri({0.42f, 0.28f}, {0.42f, 0.46f}, {0.3f, 0.22f}, red);
      tri({0.58f, 0.28f}, {0.7f, 0.22f}, {0.58f, 0.46f}, red);
      tri({0.44f, 0.26f}, {0.56f, 0.26f}, {0.5f, 0.08f}, Color(1, 0.65f, 0.1f, 1));
      circle(0.5f, 0.56f, 0.05f, Color(0.3f, 0.6f, 0.95f, 1));
      break;
    case SpriteKind::Arrow:
      line({0.2f, 0.2f}, {0.72f, 0.72f}, 0.07f, Color(0.65f, 0.45f, 0.25f, 1));
      tri({0.84f, 0.84f}, {0.62f, 0.76f}, {0.76f, 0.62f}, Color(0.8f, 0.82f, 0.88f, 1));
      tri({0.2f, 0.2f}, {0.16f, 0.36f}, {0.3f, 0.3f}, red);
      tri({0.2f, 0.2f}, {0.36f, 0.16f}, {0.3f, 0.3f}, red);
      break;
    case SpriteKind::Shield: {
      Color blue(0.25f, 0.55f, 0.95f, 1), light(0.55f, 0.78f, 1.0f, 1);
      Vec2 pts[] = {{0.5f, 0.1f}, {0.82f, 0.35f}, {0.82f, 0.82f}, {0.5f, 0.9f}, {0.18f, 0.82f}, {0.18f, 0.35f}};
      // A fan from the bottom tip: six corners give four triangles. This fills the outline
      // correctly only while it stays convex.
      for (int i = 1; i + 1 < 6; ++i) tri(pts[0], pts[i], pts[i + 1], blue);
      Vec2 in[] = {{0.5f, 0.2f}, {0.72f, 0.39f}, {0.72f, 0.76f}, {0.5f, 0.82f}};
      tri(in[0], in[1], in[2], light);
      tri(in[0], in[2], in[3], light);
      break;
    }
    case SpriteKind::Gift: {
      Color box(0.95f, 0.3f, 0.45f, 1), ribbon(1.0f, 0.85f, 0.2f, 1);
      rect(0.16f, 0.12f, 0.84f, 0.6f, box);
      rect(0.1f, 0.6f, 0.9f, 0.74f, Color(0.82f, 0.2f, 0.34f, 1));
      // Drawn after the box and the lid because it runs over both, from 0.12 up to 0.74, where the
      // bow's two loops meet it.
      rect(0.44f, 0.12f, 0.56f, 0.74f, ribbon);
      tri({0.5f, 0.74f}, {0.28f, 0.92f}, {0.26f, 0.76f}, ribbon);
      tri({0.5f, 0.74f}, {0.74f, 0.76f}, {0.72f, 0.92f}, ribbon);
      break;
    }
    case SpriteKind::Wheel: {
      // The squad colours in the order of the menu's colour wheel, the first at the top.
      auto rgb = [](int r, int g, int b) { return Color(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f, 1); };
      const Color segs[] = {rgb(126, 188, 10), rgb(34, 82, 240),  rgb(220, 71, 121), rgb(233, 152, 24),
                            rgb(1, 125, 221),  rgb(188, 0, 159), rgb(144, 55, 223), rgb(0, 147, 69)};
      // The sectors go straight to p.Triangle, so the centre is mapped and the radii are scaled
      // here by hand, just as in `circle`.
      Vec2 c = sq(0.5f, 0.5f);
      float rx = aspect >= 1 ? 0.48f / aspect : 0.48f, ry = aspect >= 1 ? 0.48f : 0.48f * aspect;
      for (int s = 0; s < 8; ++s)
        for (int k = 0; k < 6; ++k) {
          // The half step back centres the first colour on the top: it covers 67.5 to 112.5
          // degrees, in six slices of 7.5 degrees. Growing angles run anticlockwise, so the second
          // colour is centred at 135 degrees, up on the left.
          float a0 = 1.5707963f + (float(s) - 0.5f + float(k) / 6.0f) / 8.0f * 6.2831853f;
          float a1 = 1.5707963f + (float(s) - 0.5f + float(k + 1) / 6.0f) / 8.0f * 6.2831853f;
          p.Triangle(c, c + Vec2(std::cos(a0) * rx, std::sin(a0) * ry), c + Vec2(std::cos(a1) * rx, std::sin(a1) * ry),
                     Mul(segs[s], tint));
        }
      // Drawn last: the white ring from 0.46 to 0.5 covers the sectors' outer edge at 0.48, and
      // the hub covers the point where they meet.
      circle(0.5f, 0.5f, 0.5f, white, 0.46f);
      circle(0.5f, 0.5f, 0.08f, white);
      break;
    }
    case SpriteKind::Lock:
      // A full ring, but the body drawn next hides it below 0.56, so only the arch of the shackle
      // shows.
      circle(0.5f, 0.6f, 0.2f, Color(0.75f, 0.75f, 0.8f, 1), 0.13f);
      rect(0.26f, 0.14f, 0.74f, 0.56f, gold);
      rect(0.47f, 0.26f, 0.53f, 0.42f, goldDark);
      break;
    case SpriteKind::Star: {
      Vec2 pts[10];
      // Ten corners 36 degrees apart, starting at the top; even ones are the tips at 0.46, odd
      // ones the notches at 0.2.
      for (int i = 0; i < 10; ++i) {
        float a = 1.5707963f + float(i) * 0.6283185f;
        float r = (i % 2 == 0) ? 0.46f : 0.2f;
        pts[i] = {0.5f + std::cos(a) * r, 0.48f + std::sin(a) * r};
      }
      // The outline has notches, so the fan starts from the centre and not from a corner. The
      // modulo joins the last corner to the first.
      for (int i = 0; i < 10; ++i) tri({0.5f, 0.48f}, pts[i], pts[(i + 1) % 10], gold);
      break;
    }
    case SpriteKind::Play:
      tri({0.3f, 0.18f}, {0.82f, 0.5f}, {0.3f, 0.82f}, white);
      break;
    case SpriteKind::Close:
      line({0.25f, 0.25f}, {0.75f, 0.75f}, 0.14f, white);
      line({0.25f, 0.75f}, {0.75f, 0.25f}, 0.14f, white);
      break;
    case SpriteKind::Settings:
      circle(0.5f, 0.5f, 0.3f, white, 0.14f);
      for (int i = 0; i < 8; ++i) {
        float a = float(i) / 8.0f * 6.2831853f;
        Vec2 d(std::cos(a), std::sin(a));
        // The teeth start at 0.26, inside the ring's outer radius of 0.3, so no gap shows between
        // ring and tooth.
        line(Vec2(0.5f) + d * 0.26f, Vec2(0.5f) + d * 0.44f, 0.12f, white);
      }
      break;
    case SpriteKind::Hand: {
      // A pointing hand: palm, index finger up, thumb, with a soft outline.
      Color skin(1.0f, 0.86f, 0.72f, 1), edge(0.35f, 0.25f, 0.2f, 0.9f);
      // The whole hand is drawn first in the edge colour, grown by 0.03, and then again in skin
      // colour on top. Outlining part by part would leave dark seams where palm, finger and thumb
      // overlap. Sides that end inside another part, such as the finger's lower end, are not
      // grown.
      for (int pass = 0; pass < 2; ++pass) {
        float g = pass ? 0.0f : 0.03f;
        Color col = pass ? skin : edge;
        rect(0.3f - g, 0.12f - g, 0.74f + g, 0.5f + g, col);
        circle(0.52f, 0.5f, 0.22f + g, col);
        rect(0.42f - g, 0.5f, 0.56f + g, 0.86f + g, col);
        circle(0.49f, 0.86f, 0.07f + g, col);
        rect(0.2f - g, 0.3f - g, 0.34f, 0.46f + g, col);
      }
      break;
    }
    case SpriteKind::Pill: {
      float r = 0.5f;
      // A capsule across the frame: round ends in pixels come from the aspect.
      float rx = aspect >= 1 ? r / aspect : r;
      // With aspect 3, rx is 0.167 and the middle runs from 0.167 to 0.833. In a square or tall
      // frame rx is 0.5, so the middle has no width and the two ends alone form a circle or an
      // ellipse filling the frame.
      p.Rect({rx, 0}, {1 - rx, 1}, tint);
      const int n = 16;
      for (int side = 0; side < 2; ++side) {
        Vec2 centre(side ? 1 - rx : rx, 0.5f);
        for (int i = 0; i < n; ++i) {
          // The left end sweeps from 90 to 270 degrees and the right one from -90 to 90, so both
          // bulge outwards from the middle.
          float a0 = (side ? -1.5707963f : 1.5707963f) + float(i) / n * 3.14159265f;
          float a1 = (side ? -1.5707963f : 1.5707963f) + float(i + 1) / n * 3.14159265f;
          p.Triangle(centre, centre + Vec2(std::cos(a0) * rx, std::sin(a0) * 0.5f),
                     centre + Vec2(std::cos(a1) * rx, std::sin(a1) * 0.5f), tint);
        }
      }
      break;
    }
    case SpriteKind::Retry: {
      // Three quarters of a ring turning clockwise, its arrow head at the open end.
      const int n = 20;
      const float r0 = 0.22f, r1 = 0.34f;
      for (int i = 0; i < n; ++i) {
        // The angle falls from 2.2 to -2.4 radians, about 264 degrees in 20 steps, which leaves a
        // gap on the left side.
        const float a0 = 2.2f - float(i) / n * 4.6f, a1 = 2.2f - float(i + 1) / n * 4.6f;
        const Vec2 c(0.5f, 0.5f);
        Vec2 i0 = c + Vec2(std::cos(a0), std::sin(a0)) * r0, o0 = c + Vec2(std::cos(a0), std::sin(a0)) * r1;
        Vec2 i1 = c + Vec2(std::cos(a1), std::sin(a1)) * r0, o1 = c + Vec2(std::cos(a1), std::sin(a1)) * r1;
        tri(i0, o0, o1, white);
        tri(i0, o1, i1, white);
      }
      const float a = 2.2f;
      const Vec2 d(std::cos(a), std::sin(a)), t(std::sin(a), -std::cos(a));  // outwards, and along the turn
      // 0.28 is the middle of the band between 0.22 and 0.34. The head reaches 0.16 to either
      // side, so it stands out 0.1 beyond the band on both edges, and its tip lies 0.17 into the
      // gap.
      const Vec2 base = Vec2(0.5f) + d * 0.28f;
      tri(base + d * 0.16f, base - d * 0.16f, base - t * 0.17f, white);
      break;
    }
    case SpriteKind::Runner:
      // A little running figure: head, body leaning forward, arms and legs in stride.
      circle(0.56f, 0.8f, 0.1f, white);
      // Strips that belong together share an end point, such as the hip at (0.44, 0.4) and each
      // knee; move a joint in every strip that uses it, or the limb comes apart.
      line({0.52f, 0.66f}, {0.44f, 0.4f}, 0.13f, white);
      line({0.5f, 0.6f}, {0.72f, 0.5f}, 0.08f, white);
      line({0.5f, 0.6f}, {0.3f, 0.52f}, 0.08f, white);
      line({0.44f, 0.4f}, {0.62f, 0.22f}, 0.09f, white);
      line({0.62f, 0.22f}, {0.7f, 0.08f}, 0.08f, white);
      line({0.44f, 0.4f}, {0.3f, 0.24f}, 0.09f, white);
      line({0.3f, 0.24f}, {0.16f, 0.22f}, 0.08f, white);
      break;
    case SpriteKind::Video:
      // A film camera: body and lens hood, for controls that play a rewarded video.
      rect(0.12f, 0.28f, 0.66f, 0.72f, white);
      tri({0.66f, 0.5f}, {0.9f, 0.28f}, {0.9f, 0.72f}, white);
      tri({0.3f, 0.38f}, {0.5f, 0.5f}, {0.3f, 0.62f}, Color(0.2f, 0.4f, 0.85f, 1));
      break;
    case SpriteKind::Heart:
      // The two discs overlap in the middle, and the triangle's upper corners at 0.19 and 0.81 lie
      // just inside their outer edges at that height, so the three pieces join without a gap or a
      // step.
      circle(0.36f, 0.6f, 0.18f, red);
      circle(0.64f, 0.6f, 0.18f, red);
      tri({0.19f, 0.56f}, {0.81f, 0.56f}, {0.5f, 0.16f}, red);
      break;
  }
}

}  // namespace desktop
