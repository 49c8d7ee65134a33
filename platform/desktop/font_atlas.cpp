/*
 * Bakes a regular and a bold face into one single-channel atlas and lays text out from the packed
 * metrics. The constructor does all its work in memory, including the mipmaps, so measuring,
 * wrapping and layout need no texture. Upload creates the texture later and needs a current GL
 * context, as does the destructor once a texture exists.
 */
#include "platform/desktop/font_atlas.h"

#include <stb_truetype.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/desktop/gl_api.h"

namespace desktop {

// Latin-1 covers the game's texts (digits, letters, punctuation, ×).
static constexpr int kFirst = 32;
static constexpr int kCount = 256 - 32;

struct FontAtlas::FaceData {
  stbtt_packedchar chars[kCount];
};

namespace {

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("font: cannot read " + path);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

FontAtlas::FontAtlas(const std::string& regularPath, const std::string& boldPath) {
  regularFile_ = ReadFile(regularPath);
  boldFile_ = ReadFile(boldPath);
  pixels_.assign(size_t(kAtlasSize) * kAtlasSize, 0);
  regular_ = new FaceData{};
  bold_ = new FaceData{};

  stbtt_pack_context pc;
  // Two pixels of padding keep linear filtering from picking up a neighbouring glyph's edge.
  if (!stbtt_PackBegin(&pc, pixels_.data(), kAtlasSize, kAtlasSize, 0, 2, nullptr))
    throw std::runtime_error("font: cannot start packing the atlas");
  stbtt_PackSetOversampling(&pc, 1, 1);
  bool ok = stbtt_PackFontRange(&pc, regularFile_.data(), 0, kBakeSize, kFirst, kCount, regular_->chars) &&
            stbtt_PackFontRange(&pc, boldFile_.data(), 0, kBakeSize, kFirst, kCount, bold_->chars);
  // Packing ends before the result is checked, so the packer's working memory is released on
  // failure too.
  stbtt_PackEnd(&pc);
  if (!ok) throw std::runtime_error("font: the glyphs do not fit the atlas (" + regularPath + ")");

  stbtt_fontinfo info;
  if (stbtt_InitFont(&info, regularFile_.data(), 0)) {
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    float s = stbtt_ScaleForPixelHeight(&info, kBakeSize);
    // Both metrics are stored as fractions of the font size, so one bake serves every size. desc
    // is negative, so asc - desc is the full height.
    ascent_ = float(asc) * s / kBakeSize;
    lineGap_ = float(asc - desc + gap) * s / kBakeSize;
  }
  BuildMipmaps();
}

FontAtlas::~FontAtlas() {
  delete regular_;
  delete bold_;
  if (texture_) {
    GLuint t = texture_;
    glDeleteTextures(1, &t);
  }
}

// Decodes one UTF-8 character and moves i past it; i must be inside s. For × (C3 97) the lead byte
// leaves 3 and the next adds 0x17, giving 3 * 64 + 23 = 215. A wrong continuation byte yields '?'
// and is not consumed, so decoding resumes on it.
uint32_t FontAtlas::NextCodePoint(std::string_view s, size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
  if (extra < 0) return '?';
  uint32_t cp = c & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

float FontAtlas::LayoutLine(std::string_view line, float size, bool bold, std::vector<GlyphQuad>& out) const {
  const FaceData& f = bold ? *bold_ : *regular_;
  const float k = size / kBakeSize;
  float x = 0, y = 0;
  size_t i = 0;
  while (i < line.size()) {
    uint32_t cp = NextCodePoint(line, i);
    // A newline also becomes '?' here, so the text must already be split into lines.
    if (cp < uint32_t(kFirst) || cp >= uint32_t(kFirst + kCount)) cp = '?';
    stbtt_aligned_quad q;
    float bx = 0, by = 0;
    // bx starts at 0 for each glyph, so it comes back as that glyph's advance at bake size.
    stbtt_GetPackedQuad(f.chars, kAtlasSize, kAtlasSize, int(cp) - kFirst, &bx, &by, &q, 0);
    // stb lays out y down; flip to y up around the baseline.
    if (cp != ' ')
      out.push_back(GlyphQuad{{x + q.x0 * k, y - q.y1 * k}, {x + q.x1 * k, y - q.y0 * k}, {q.s0, q.t1}, {q.s1, q.t0}});
    x += bx * k;
  }
  return x;
}

// Empty text still measures one line high, and a trailing newline adds another line.
tv::Vec2 FontAtlas::Measure(std::string_view text, float size, bool bold) const {
  const FaceData& f = bold ? *bold_ : *regular_;
  const float k = size / kBakeSize;
  float widest = 0, width = 0;
  int lines = 1;
  size_t i = 0;
  while (i < text.size()) {
    uint32_t cp = NextCodePoint(text, i);
    if (cp == '\n') {
      widest = std::max(widest, width);
      width = 0;
      ++lines;
      continue;
    }
    if (cp < uint32_t(kFirst) || cp >= uint32_t(kFirst + kCount)) cp = '?';
    width += f.chars[cp - kFirst].xadvance * k;
  }
  widest = std::max(widest, width);
  return {widest, LineHeight(size) * float(lines)};
}

// Greedy wrapping: with maxWidth 100, a line of 60, a space of 5 and a word of 40 make 105, so the
// word starts a new line. A word wider than maxWidth is never split. text must not view out, which
// is cleared first.
void FontAtlas::Wrap(std::string_view text, float size, bool bold, float maxWidth, std::string& out) const {
  out.clear();
  size_t lineStart = 0;  // in out
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\n') ++end;
    std::string_view word = text.substr(i, end - i);
    bool lineEmpty = out.size() == lineStart;
    if (!lineEmpty) {
      // This view points into out, so it must be measured before anything is appended.
      std::string_view candidate(out.data() + lineStart, out.size() - lineStart);
      float width = Measure(candidate, size, bold).x + Measure(" ", size, bold).x +
                    Measure(word, size, bold).x;
      if (width > maxWidth) {
        out += '\n';
        lineStart = out.size();
      } else {
        out += ' ';
      }
    }
    out.append(word);
    if (end < text.size() && text[end] == '\n') {
      out += '\n';
      lineStart = out.size();
    }
    i = end + 1;
    // Runs of spaces collapse into one break point.
    while (i < text.size() && text[i] == ' ') ++i;
  }
}

void FontAtlas::BuildMipmaps() {
  // The smaller levels are averaged here rather than by glGenerateMipmap: a software renderer does
  // that with a draw of its own, whose shader it first has to compile, and start-up waits for it.
  mipmaps_.clear();
  const std::vector<uint8_t>* level = &pixels_;
  for (int size = kAtlasSize; size > 1; size /= 2) {
    const int half = size / 2;
    std::vector<uint8_t> next(size_t(half) * size_t(half));
    for (int y = 0; y < half; ++y) {
      const uint8_t* a = &(*level)[size_t(2 * y) * size_t(size)];
      const uint8_t* b = a + size;
      uint8_t* out = &next[size_t(y) * size_t(half)];
      // Adding 2 before dividing rounds to nearest: a sum of 10 gives 3, not 2.
      for (int x = 0; x < half; ++x)
        out[x] = uint8_t((unsigned(a[2 * x]) + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 2) / 4);
    }
    mipmaps_.push_back(std::move(next));
    // push_back may move the vectors, so level is taken afresh from the stored one.
    level = &mipmaps_.back();
  }
}

void FontAtlas::Upload() {
  if (texture_) return;
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  // Rows are tightly packed bytes; the default alignment of 4 would misread the levels 2 and 1
  // pixels wide.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kAtlasSize, kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
  int size = kAtlasSize;
  for (size_t l = 0; l < mipmaps_.size(); ++l) {
    size /= 2;
    // The chain must reach 1x1, or the texture is incomplete for the mipmapped filter set below.
    glTexImage2D(GL_TEXTURE_2D, GLint(l + 1), GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, mipmaps_[l].data());
  }
  // The driver holds its own copy now.
  mipmaps_.clear();
  mipmaps_.shrink_to_fit();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  texture_ = t;
}

}  // namespace desktop
