#pragma once
// Small helpers that lay out the gameplay scene's screens in reference units (1080 × 1920,
// portrait). Positions are anchored positions from the given anchor; sizes are width × height.

#include <functional>
#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace scene::ui {

// Anchor points of the parent rectangle.
inline const tv::Vec2 kCenter{0.5f, 0.5f};
inline const tv::Vec2 kTop{0.5f, 1.0f};
inline const tv::Vec2 kBottom{0.5f, 0.0f};
inline const tv::Vec2 kTopLeft{0.0f, 1.0f};
inline const tv::Vec2 kTopRight{1.0f, 1.0f};
inline const tv::Vec2 kBottomLeft{0.0f, 0.0f};
inline const tv::Vec2 kBottomRight{1.0f, 0.0f};

// A root canvas scaled with the screen (the whole reference area in view) at the given sorting order.
tv::GameObject* MakeCanvas(const std::string& name, int sortingOrder, tv::Transform* parent = nullptr);
// A rectangle filling its parent (a full-screen panel or backdrop); with alpha 0 it draws nothing.
tv::GameObject* MakeFill(const std::string& name, tv::Transform* parent, tv::Color color, bool raycastTarget = false);
// A plain rectangle at `pos` from `anchor`.
tv::GameObject* MakeRect(const std::string& name, tv::Transform* parent, tv::Vec2 anchor, tv::Vec2 pos, tv::Vec2 size);
tv::Image* MakeImage(const std::string& name, tv::Transform* parent, tv::Vec2 anchor, tv::Vec2 pos, tv::Vec2 size,
                     const std::string& sprite, tv::Color color = tv::Colors::White);
tv::Text* MakeText(const std::string& name, tv::Transform* parent, tv::Vec2 anchor, tv::Vec2 pos, tv::Vec2 size,
                   const std::string& text, int fontSize, tv::Color color = tv::Colors::White, bool bold = false);
// A button with a background image and a centred label (the label is the button's child 0).
tv::Button* MakeButton(const std::string& name, tv::Transform* parent, tv::Vec2 anchor, tv::Vec2 pos, tv::Vec2 size,
                       const std::string& label, tv::Color color, std::function<void()> onClick,
                       const std::string& sprite = "button", int fontSize = 56);

}  // namespace scene::ui
