#pragma once
// UI sprites drawn procedurally in the unit square of their frame (see Painter2D::SetFrame): key,
// coin, sound on/off, vibration on/off, rocket, arrow, shield, gift box, wheel, lock, star, play,
// close, settings, heart, the tutorial hand, retry (a turning arrow), a runner figure, a video
// camera, pills, bars, plain shapes (circle, ring) and rounded
// panels (backgrounds and buttons).
//
// The names the game gives its images (tv::Image::sprite) are the table in sprites.cpp, the one
// place a sprite name is added. An image without a sprite is a plain rectangle in its colour; a
// name that is not in the table is a fault: the painter draws it magenta and logs it once, and the
// tests check every name the game uses against FindSprite.

#include <span>
#include <string_view>

#include "platform/desktop/painter2d.h"

namespace desktop {

enum class SpriteKind {
  Panel, Circle, Ring, Key, KeyEmpty, Coin, SoundOn, SoundOff, VibrateOn, VibrateOff, Rocket, Arrow, Shield,
  Gift, Wheel, Lock, Star, Play, Close, Settings, Heart, Bar, Hand, Pill, Retry, Runner, Video
};

struct SpriteName {
  std::string_view name;
  SpriteKind kind;
  bool grey = false;  // the same picture washed out: a button that cannot be used yet
};

// The table's row for a sprite name (exact, case-sensitive), or nullptr.
const SpriteName* FindSprite(std::string_view name);
std::span<const SpriteName> SpriteNames();

// Draws the sprite in the painter's current frame; `tint` multiplies the sprite's own colours (a
// white tint keeps them). `aspect` is the frame's width / height, so round icons stay round.
void DrawSprite(Painter2D& p, SpriteKind kind, const tv::Color& tint, float aspect);

}  // namespace desktop
