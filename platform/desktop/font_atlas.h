#pragma once
// One font atlas for the UI and the 3D labels: DejaVu Sans regular and bold, baked once with
// stb_truetype at a large size with oversampling, then drawn at any size by scaling the quads
// (the texture is mipmapped so small text stays smooth).
//
// The CPU side (baking with the texture's smaller levels, measuring, laying out) needs no GL
// context, so an atlas can be made on another thread while the window opens; Upload makes the
// texture.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace desktop {

struct GlyphQuad {
  tv::Vec2 p0, p1;  // bottom-left and top-right, in text units (y up), before scaling
  tv::Vec2 uv0, uv1;
};

class FontAtlas {
 public:
  static constexpr int kAtlasSize = 2048;
  static constexpr float kBakeSize = 64;  // pixel height the glyphs are baked at

  // Reads and bakes both faces; throws std::runtime_error naming the file when one cannot be read.
  FontAtlas(const std::string& regularPath, const std::string& boldPath);
  ~FontAtlas();
  FontAtlas(const FontAtlas&) = delete;
  FontAtlas& operator=(const FontAtlas&) = delete;

  // Width of the widest line and the height of all lines of `text` at pixel size `size`.
  tv::Vec2 Measure(std::string_view text, float size, bool bold) const;
  float LineHeight(float size) const { return size * lineGap_; }
  // Quads for one line starting at the origin on its baseline, y up, at pixel size `size`.
  // Returns the advance. Unknown characters draw as '?'.
  float LayoutLine(std::string_view line, float size, bool bold, std::vector<GlyphQuad>& out) const;
  // Breaks `text` into lines no wider than maxWidth at spaces, into `out` (a word longer than the
  // width keeps a line of its own). Existing line breaks stay; runs of spaces collapse.
  void Wrap(std::string_view text, float size, bool bold, float maxWidth, std::string& out) const;
  // Ascent above the baseline, as a fraction of the size.
  float ascent() const { return ascent_; }

  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Creates the GL texture (needs a current context). Safe to call once.
  void Upload();
  unsigned texture() const { return texture_; }

  // Decodes one UTF-8 code point and advances `i`; malformed bytes read as '?'.
  static uint32_t NextCodePoint(std::string_view s, size_t& i);

 private:
  void BuildMipmaps();

  std::vector<uint8_t> pixels_;  // kAtlasSize², one byte of coverage per pixel
  std::vector<std::vector<uint8_t>> mipmaps_;  // the levels below pixels_, until uploaded
  std::vector<unsigned char> regularFile_, boldFile_;
  struct FaceData;
  FaceData* regular_ = nullptr;
  FaceData* bold_ = nullptr;
  float ascent_ = 0.8f, lineGap_ = 1.2f;
  unsigned texture_ = 0;
};

}  // namespace desktop
