/*
 * Turns JSON text into a parsed document or a DataError that names the source and the reason, and
 * holds the helpers JsonReader needs for names, paths and printable messages. LoadJsonFile reads
 * the bytes and hands them to ParseJsonText, which checks size, then nesting and numbers through
 * CheckLimits, and only then runs the parser. Errors tied to an offset go through FailAt, which
 * turns it into a line and column. Because the DataError constructor passes its text through
 * Printable, code here may put raw file content into a message.
 */
#include "game/data/json_reader.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace data {

namespace {

// Writes one byte as four characters: 0x1b gives the digits 1 and b, so \x1b.
void AppendHex(std::string& out, unsigned char c) {
  static const char* kHex = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// The length of the valid UTF-8 sequence at `s[i]` that is not a C1 control, or 0.
size_t PrintableSequence(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
  // A sequence cut off by the end of the text counts as invalid. This test must come before the
  // loop, which reads up to n - 1 bytes further on.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xc0) != 0x80) return 0;
  if (n == 2 && c == 0xc2 && b(i + 1) < 0xa0) return 0;         // U+0080..U+009F: C1 controls
  if (n == 3 && c == 0xe0 && b(i + 1) < 0xa0) return 0;         // overlong
  if (n == 3 && c == 0xed && b(i + 1) >= 0xa0) return 0;        // surrogates
  if (n == 4 && c == 0xf0 && b(i + 1) < 0x90) return 0;         // overlong
  if (n == 4 && c == 0xf4 && b(i + 1) >= 0x90) return 0;        // beyond U+10FFFF
  return n;
}

[[noreturn]] void FailAt(const std::string& displayName, std::string_view text, size_t offset,
                         const std::string& what) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  throw DataError(displayName + ": line " + std::to_string(line) + ", column " + std::to_string(col) + ": " + what);
}

// One pass over the text before the parser sees it: nesting depth and numbers that would not be
// finite. Strings are skipped with their escapes; everything else is left to the parser.
void CheckLimits(std::string_view text, const std::string& displayName) {
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '[' || c == '{') {
      // Depth 64 still passes and the 65th open bracket fails, before the parser has built
      // anything.
      if (++depth > kMaxDepth)
        FailAt(displayName, text, i, "nested deeper than " + std::to_string(kMaxDepth) + " arrays and objects");
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      size_t end = i;
      while (end < text.size() && std::string_view("0123456789+-.eE").find(text[end]) != std::string_view::npos) ++end;
      const std::string token(text.substr(i, end - i));
      // strtod returns infinity for a value beyond double, so 1e999 is refused here with its
      // position. A malformed token such as 1-2 passes, because strtod stops at the first
      // character it can't use and the parser judges the syntax.
      const double d = std::strtod(token.c_str(), nullptr);
      if (!std::isfinite(d)) FailAt(displayName, text, i, "the number " + token.substr(0, 40) + " is too large");
      // Steps back one because the loop's own ++i moves on to the character after the number.
      i = end - 1;
    }
  }
}

// Names match exactly, including case. The array size must equal the number of entries: a larger
// one would leave null pointers for IsMeasureField to compare.
constexpr std::array<const char*, 7> kMeasureFields = {"size", "radius", "length", "width", "amount", "hitPoints",
                                                       "count"};

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
      ++i;
    } else if (size_t n = c >= 0x80 ? PrintableSequence(text, i) : 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Only the current byte is escaped and scanning resumes at the next one, so a bad lead byte
      // doesn't swallow readable text after it. The C1 pair c2 9b comes out as \xc2\x9b in two
      // rounds.
      AppendHex(out, c);
      ++i;
    }
  }
  return out;
}

bool IsMeasureField(std::string_view name) {
  for (const char* f : kMeasureFields)
    if (name == f) return true;
  return false;
}

// Walks the path from its end and skips tokens made only of digits. For "/collider/size/1" it
// drops "1" and returns "size"; for "/3" nothing is left and the result is empty. A key is
// returned in its escaped pointer form.
std::string JsonReader::FieldName() const {
  std::string_view p = path_;
  while (!p.empty()) {
    const size_t slash = p.rfind('/');
    const std::string_view token = slash == std::string_view::npos ? p : p.substr(slash + 1);
    const bool index = !token.empty() && token.find_first_not_of("0123456789") == std::string_view::npos;
    if (!index) return std::string(token);
    if (slash == std::string_view::npos) break;
    p = p.substr(0, slash);
  }
  return {};
}

std::string JsonReader::PointerToken(const std::string& key) {
  if (key.find_first_of("~/") == std::string::npos) return key;
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

nlohmann::json ParseJsonText(std::string_view text, const std::string& displayName) {
  if (text.size() > kMaxFileBytes)
    throw DataError(displayName + ": " + std::to_string(text.size()) + " bytes, more than the " +
                    std::to_string(kMaxFileBytes) + " a data file may hold");
  CheckLimits(text, displayName);
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    // The parser counts bytes from 1 and FailAt from 0, hence the subtraction; 0 stays 0 so that
    // the unsigned value can't wrap.
    FailAt(displayName, text, e.byte == 0 ? 0 : e.byte - 1, "not valid JSON");
  } catch (const nlohmann::json::exception& e) {
    // Anything else the parser refuses (a number beyond every type it has).
    throw DataError(displayName + ": not valid JSON (" + e.what() + ")");
  }
}

nlohmann::json LoadJsonFile(const std::string& path, const std::string& displayName) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::ifstream probe(path);
    if (!probe) throw DataError(displayName + ": cannot be opened");
  } else if (uint64_t(st.st_size) > kMaxFileBytes) {
    throw DataError(displayName + ": " + std::to_string(st.st_size) + " bytes, more than the " +
                    std::to_string(kMaxFileBytes) + " a data file may hold");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DataError(displayName + ": cannot be opened");
  std::string text;
  // Read at most one byte past the limit, so a file that grows (or a pipe) is still bounded.
  std::array<char, 65536> buf;
  // The size is tested before each read of up to 65536 bytes, so the text can end at most one
  // buffer past the limit, and ParseJsonText then refuses it. The last read is usually short,
  // which is why gcount and not the buffer size decides what is appended.
  while (in && text.size() <= kMaxFileBytes) {
    in.read(buf.data(), std::streamsize(buf.size()));
    text.append(buf.data(), size_t(in.gcount()));
  }
  return ParseJsonText(text, displayName);
}

}  // namespace data
