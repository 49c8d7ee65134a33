#pragma once
// Named UI sprites drawn procedurally in the unit square of their frame (see Painter2D::SetFrame):
// key, coin, sound on/off, vibration on/off, rocket, arrow, shield, gift box, wheel, lock, star,
// play, close, settings, heart, the tutorial hand, pills, and plain shapes (circle, ring). An unknown name draws a rounded
// panel in the image's colour, which is what backgrounds and buttons are.

#include <string_view>

#include "platform/desktop/painter2d.h"

namespace desktop {

enum class SpriteKind {
  Panel, Circle, Ring, Key, KeyEmpty, Coin, SoundOn, SoundOff, VibrateOn, VibrateOff, Rocket, Arrow, Shield,
  Gift, Wheel, Lock, Star, Play, Close, Settings, Heart, Bar, Hand, Pill
};

SpriteKind SpriteKindFor(std::string_view spriteName);

// Draws the sprite in the painter's current frame; `tint` multiplies the sprite's own colours (a
// white tint keeps them). `aspect` is the frame's width / height, so round icons stay round.
void DrawSprite(Painter2D& p, SpriteKind kind, const tv::Color& tint, float aspect);

}  // namespace desktop
