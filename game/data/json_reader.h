#pragma once
// Typed reads from the game's JSON data with the location of every value, so a bad file stops
// start-up with "assets/game.json: /squad/moveSpeed: expected a number, found a string".

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace data {

class DataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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
    if (it == v_->end()) JsonReader(*v_, file_, path_ + "/" + key).Fail("missing");
    return JsonReader(*it, file_, path_ + "/" + key);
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

  double Number() const {
    if (!v_->is_number()) Fail("expected a number, found " + TypeName(*v_));
    return v_->get<double>();
  }
  float Float() const { return float(Number()); }
  // Finite number within [lo, hi].
  float Float(double lo, double hi) const {
    double d = Number();
    if (!(d >= lo && d <= hi)) Fail("expected a number in [" + Fmt(lo) + ", " + Fmt(hi) + "], found " + Fmt(d));
    return float(d);
  }
  int Int() const {
    if (!v_->is_number_integer()) Fail("expected an integer, found " + TypeName(*v_));
    return v_->get<int>();
  }
  int Int(int lo, int hi) const {
    int i = Int();
    if (i < lo || i > hi) Fail("expected an integer in [" + std::to_string(lo) + ", " + std::to_string(hi) + "], found " + std::to_string(i));
    return i;
  }
  bool Bool() const {
    if (!v_->is_boolean()) Fail("expected true or false, found " + TypeName(*v_));
    return v_->get<bool>();
  }
  std::string String() const {
    if (!v_->is_string()) Fail("expected a string, found " + TypeName(*v_));
    return v_->get<std::string>();
  }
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
      if (!ok) JsonReader(*it, file_, path_ + "/" + it.key()).Fail("unknown field");
    }
  }
  void OnlyKeys(const std::vector<std::string>& known) const {
    if (!v_->is_object()) Fail("expected an object, found " + TypeName(*v_));
    for (auto it = v_->begin(); it != v_->end(); ++it) {
      bool ok = false;
      for (const std::string& k : known) ok = ok || it.key() == k;
      if (!ok) JsonReader(*it, file_, path_ + "/" + it.key()).Fail("unknown field");
    }
  }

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
    std::string s = std::to_string(d);
    while (s.size() > 1 && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  const nlohmann::json* v_;
  std::string file_;
  std::string path_;
};

// Parses a whole file; a syntax error names the file, line and column.
nlohmann::json LoadJsonFile(const std::string& path, const std::string& displayName);

}  // namespace data
