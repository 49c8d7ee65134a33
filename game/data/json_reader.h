#pragma once
// Typed reads from the game's JSON data with the location of every value, so a bad file stops
// start-up with "assets/game.json: /squad/moveSpeed: expected a number, found a string".
//
// Limits. A file is at most kMaxFileBytes long and nests arrays and objects at most kMaxDepth deep
// (checked on the text before it is parsed, so no later step recurses deeper); every number is
// finite. An int field holds a 32-bit value (4294967297 is refused, never wrapped), a float field a
// finite value of at most kMaxMagnitude, and fields that by their name measure something (sizes,
// radii, lengths, widths, amounts, hit points) are never negative. Every refusal is a DataError
// naming the file, the JSON pointer inside it and what was expected; its text holds printable
// characters only (control characters from the data, terminal escapes included, are written as
// \xNN).

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace data {

inline constexpr size_t kMaxFileBytes = 16u << 20;
inline constexpr int kMaxDepth = 64;
inline constexpr double kMaxMagnitude = 1e9;

// `text` with every control character (C0, DEL and C1) and every byte that is not valid UTF-8
// written as \xNN, so it can go into a log line or a terminal as is.
std::string Printable(std::string_view text);

class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& what) : std::runtime_error(Printable(what)) {}
};

// Whether a field of this name can never hold a negative number.
bool IsMeasureField(std::string_view name);

// A position inside one file: the file name and a JSON pointer.
class JsonReader {
 public:
  JsonReader(const nlohmann::json& value, std::string file, std::string path = "")
      : v_(&value), file_(std::move(file)), path_(std::move(path)) {}

  const nlohmann::json& json() const { return *v_; }
  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }
  std::string where() const { return file_ + ": " + (path_.empty() ? "/" : path_); }

  [[noreturn]] void Fail(const std::string& what) const { throw DataError(where() + ": " + what); }

  bool Has(const std::string& key) const { return v_->is_object() && v_->contains(key); }

  JsonReader operator[](const std::string& key) const {
    if (!v_->is_object()) Fail("expected an object, found " + TypeName(*v_));
    auto it = v_->find(key);
    if (it == v_->end()) JsonReader(*v_, file_, path_ + "/" + PointerToken(key)).Fail("missing");
    return JsonReader(*it, file_, path_ + "/" + PointerToken(key));
  }
  JsonReader operator[](size_t i) const {
    if (!v_->is_array()) Fail("expected an array, found " + TypeName(*v_));
    if (i >= v_->size()) Fail("index " + std::to_string(i) + " out of range");
    return JsonReader((*v_)[i], file_, path_ + "/" + std::to_string(i));
  }
  size_t size() const {
    if (!v_->is_array() && !v_->is_object()) Fail("expected an array, found " + TypeName(*v_));
    return v_->size();
  }

  // A finite number (also for an int field, whose value must be whole and fit 32 bits).
  double Number() const {
    if (!v_->is_number()) Fail("expected a number, found " + TypeName(*v_));
    const double d = v_->get<double>();
    if (!std::isfinite(d)) Fail("expected a finite number");
    if (d < 0 && IsMeasureField(FieldName())) Fail("expected a number of at least 0, found " + Fmt(d));
    return d;
  }
  float Float() const { return Float(-kMaxMagnitude, kMaxMagnitude); }
  // Finite number within [lo, hi].
  float Float(double lo, double hi) const {
    double d = Number();
    if (!(d >= lo && d <= hi)) Fail("expected a number in [" + Fmt(lo) + ", " + Fmt(hi) + "], found " + Fmt(d));
    return float(d);
  }
  int Int() const { return Int(INT32_MIN, INT32_MAX); }
  int Int(int lo, int hi) const {
    if (!v_->is_number_integer()) Fail("expected an integer, found " + TypeName(*v_));
    Number();  // the sign of a measure
    // Compared in the type the parser kept, so 4294967297 is refused rather than read as 1.
    bool inRange;
    if (v_->is_number_unsigned()) {
      const uint64_t u = v_->get<uint64_t>();
      inRange = hi >= 0 && u <= uint64_t(hi) && (lo <= 0 || u >= uint64_t(lo));
    } else {
      const int64_t i = v_->get<int64_t>();
      inRange = i >= lo && i <= hi;
    }
    if (!inRange)
      Fail("expected an integer in [" + std::to_string(lo) + ", " + std::to_string(hi) + "], found " + v_->dump());
    return int(v_->get<int64_t>());
  }
  bool Bool() const {
    if (!v_->is_boolean()) Fail("expected true or false, found " + TypeName(*v_));
    return v_->get<bool>();
  }
  std::string String() const {
    if (!v_->is_string()) Fail("expected a string, found " + TypeName(*v_));
    return v_->get<std::string>();
  }
  // The name of the field this value belongs to: the last key of the path (an array element
  // belongs to the array's field: "/collider/size/1" is a "size").
  std::string FieldName() const;

  // Optional fields: the default when absent, a checked value when present.
  float Float(const std::string& key, float def) const { return Has(key) ? (*this)[key].Float() : def; }
  int Int(const std::string& key, int def) const { return Has(key) ? (*this)[key].Int() : def; }
  bool Bool(const std::string& key, bool def) const { return Has(key) ? (*this)[key].Bool() : def; }
  std::string String(const std::string& key, const std::string& def) const {
    return Has(key) ? (*this)[key].String() : def;
  }
  // Fails on any key of an object that is not in `known` (catches typos in data files).
  void OnlyKeys(std::initializer_list<const char*> known) const {
    if (!v_->is_object()) Fail("expected an object, found " + TypeName(*v_));
    for (auto it = v_->begin(); it != v_->end(); ++it) {
      bool ok = false;
      for (const char* k : known) ok = ok || it.key() == k;
      if (!ok) JsonReader(*it, file_, path_ + "/" + PointerToken(it.key())).Fail("unknown field");
    }
  }
  void OnlyKeys(const std::vector<std::string>& known) const {
    if (!v_->is_object()) Fail("expected an object, found " + TypeName(*v_));
    for (auto it = v_->begin(); it != v_->end(); ++it) {
      bool ok = false;
      for (const std::string& k : known) ok = ok || it.key() == k;
      if (!ok) JsonReader(*it, file_, path_ + "/" + PointerToken(it.key())).Fail("unknown field");
    }
  }

  // A key as one step of a JSON pointer ("~" and "/" escaped), so every path can be followed back.
  static std::string PointerToken(const std::string& key);

  static std::string TypeName(const nlohmann::json& j) {
    switch (j.type()) {
      case nlohmann::json::value_t::null: return "null";
      case nlohmann::json::value_t::object: return "an object";
      case nlohmann::json::value_t::array: return "an array";
      case nlohmann::json::value_t::string: return "a string";
      case nlohmann::json::value_t::boolean: return "a boolean";
      case nlohmann::json::value_t::number_integer:
      case nlohmann::json::value_t::number_unsigned: return "an integer";
      case nlohmann::json::value_t::number_float: return "a number";
      default: return "an unsupported value";
    }
  }

 private:
  static std::string Fmt(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", d);
    return buf;
  }
  const nlohmann::json* v_;
  std::string file_;
  std::string path_;
};

// Parses a whole file, or a text that came from `displayName`; a syntax error names the file, line
// and column, and so does a text past the limits above.
nlohmann::json LoadJsonFile(const std::string& path, const std::string& displayName);
nlohmann::json ParseJsonText(std::string_view text, const std::string& displayName);

}  // namespace data
