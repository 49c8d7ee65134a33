/*
 * Stateless display helpers: one groups coin amounts with spaces, one replaces chosen components
 * of a vector, and one sizes a raw image to its parent from the texture's aspect ratio.
 */
#include "game/flow/utils.h"

#include <cmath>

#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace Corvane {

std::string Utils::FormatAmountString(int amount) {
  std::string digits = std::to_string(amount);
  if (amount <= 999) return digits;
  // The tail is cut from the text, not computed as a remainder, so its zeros survive: 1005 gives
  // "1" and "005".
  if (amount <= 999999) return std::to_string(amount / 1000) + " " + digits.substr(digits.size() - 3);
  // Past a million: group every three digits from the right.
  std::string out;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    // A space goes in wherever a multiple of three digits remains: for 1234567, before i = 1 and i
    // = 4.
    if (i > 0 && (n - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

}  // namespace Corvane

namespace Corvane {

tv::Vec3 VectorExtension::With(tv::Vec3 v, std::optional<float> x, std::optional<float> y, std::optional<float> z) {
  return tv::Vec3(x.value_or(v.x), y.value_or(v.y), z.value_or(v.z));
}

}  // namespace Corvane

tv::Vec2 CanvasExtensions::SizeToParent(tv::RawImage* image, float margin) {
  auto* rt = image->gameObject()->GetComponent<tv::RectTransform>();
  if (!rt) return tv::Vec2(0);
  using Axis = tv::RectTransform::Axis;
  if (!image->hasTexture()) {
    rt->SetSizeWithCurrentAnchors(Axis::Horizontal, 0);
    rt->SetSizeWithCurrentAnchors(Axis::Vertical, 0);
    return rt->rect().size();
  }
  tv::Transform* parent = image->transform()->parent();
  auto* prt = parent ? parent->gameObject()->GetComponent<tv::RectTransform>() : nullptr;
  if (!prt) return rt->rect().size();
  float pw = prt->rect().width, ph = prt->rect().height;
  const long turn = std::lround(image->transform()->localEulerAngles().z);
  // Adding 180 before the second remainder lifts negative angles: -90 gives 90, as does 270.
  if (((turn % 180) + 180) % 180 == 90) std::swap(pw, ph);
  const float ratio = float(image->textureWidth) / float(image->textureHeight);
  const float f = 1.0f - margin;
  float h = f * ph;
  float w = ratio * h;
  // Height is tried first: with no margin, a 4:1 picture in a 200 by 100 parent would be 400 wide,
  // so width decides and it becomes 200 by 50.
  if (w > f * pw) {
    w = f * pw;
    h = w / ratio;
  }
  rt->SetSizeWithCurrentAnchors(Axis::Horizontal, w);
  rt->SetSizeWithCurrentAnchors(Axis::Vertical, h);
  return rt->rect().size();
}
