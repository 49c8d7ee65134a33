// The data reader's limits: what a damaged or hostile file can do is stop start-up with a clear
// DataError (file, place, what was expected), never crash, wrap a number or print raw escapes.

#include "game/data/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using data::DataError;
using data::JsonReader;

// The message of the DataError `f` throws ("" when it throws nothing).
template <class F>
std::string Refusal(F&& f) {
  try {
    f();
  } catch (const DataError& e) {
    return e.what();
  }
  return "";
}

bool Printable(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return false;
  return s.find("\xc2\x9b") == std::string::npos;
}

TEST(JsonReaderLimits, DeepNestingHugeNumbersAndOversizeTextAreRefusedBeforeParsing) {
  struct Case {
    std::string text;
    const char* expect;
  };
  const Case cases[] = {
      {std::string(200000, '[') + std::string(200000, ']'), "t.json: line 1, column 65: nested deeper than 64"},
      {"{\n  \"a\": [1, 1e400]\n}", "t.json: line 2, column 12: the number 1e400 is too large"},
      {"[-1e400]", "the number -1e400 is too large"},
      {std::string(data::kMaxFileBytes + 1, ' '), "more than the 16777216 a data file may hold"},
      {"{\"a\": }", "t.json: line 1, column 7: not valid JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const std::string why = Refusal([&] { data::ParseJsonText(c.text, "t.json"); });
    EXPECT_NE(why.find(c.expect), std::string::npos) << why;
  }
  // Brackets inside strings do not count, and 64 levels are fine.
  EXPECT_NO_THROW(data::ParseJsonText("[\"" + std::string(1000, '[') + "\"]", "t.json"));
  EXPECT_NO_THROW(data::ParseJsonText(std::string(64, '[') + std::string(64, ']'), "t.json"));
}

TEST(JsonReaderLimits, NumbersAreCheckedAgainstTheFieldsTypeAndRange) {
  const auto doc = data::ParseJsonText(R"({
    "door": {"value": 4294967297}, "enemy": {"amount": 4294967297}, "frame": 4294967306,
    "wide": 18446744073709551617, "negative": -4294967297,
    "pos": [0, 1e308, 0], "scale": [1, 1, 1], "speed": "fast",
    "collider": {"size": [1, -2, 1], "radius": -0.5}, "hitPoints": -3, "length": -1, "offset": -3,
    "ok": 2147483647
  })",
                                       "levels.json");
  const JsonReader r(doc, "levels.json");
  struct Case {
    std::function<void()> read;
    const char* expect;
  };
  const Case cases[] = {
      {[&] { r["door"]["value"].Int(1, 1000); }, "levels.json: /door/value: expected an integer in [1, 1000], found 4294967297"},
      {[&] { r["enemy"]["amount"].Int(1, 500); }, "/enemy/amount: expected an integer in [1, 500], found 4294967297"},
      {[&] { r["frame"].Int(); }, "/frame: expected an integer in [-2147483648, 2147483647], found 4294967306"},
      {[&] { r["wide"].Int(); }, "/wide: expected an integer, found a number"},
      {[&] { r["negative"].Int(); }, "found -4294967297"},
      {[&] { r["pos"][1].Float(); }, "/pos/1: expected a number in [-1000000000, 1000000000], found 1e+308"},
      {[&] { r["speed"].Float(); }, "levels.json: /speed: expected a number, found a string"},
      {[&] { r["speed"].Int(); }, "/speed: expected an integer, found a string"},
      {[&] { r["collider"]["size"][1].Float(); }, "/collider/size/1: expected a number of at least 0, found -2"},
      {[&] { r["collider"]["radius"].Float(); }, "/collider/radius: expected a number of at least 0"},
      {[&] { r["hitPoints"].Int(); }, "/hitPoints: expected a number of at least 0, found -3"},
      {[&] { r.Int("length", 1); }, "/length: expected a number of at least 0"},
  };
  for (const Case& c : cases) {
    const std::string why = Refusal(c.read);
    EXPECT_NE(why.find(c.expect), std::string::npos) << "got: " << why << "\nwanted: " << c.expect;
  }
  EXPECT_EQ(r["ok"].Int(), 2147483647);
  EXPECT_EQ(r["offset"].Int(), -3);  // a plain number may be negative
  EXPECT_EQ(r["scale"][0].Float(), 1.0f);
}

TEST(JsonReaderLimits, MessagesHoldPrintableCharactersOnly) {
  // A key and a value carrying a terminal escape (ESC [ 2 J clears the screen) and a C1 control.
  const auto doc = data::ParseJsonText(
      R"({"name\u001b[2J": {"kind": "spike\u001b]0;title\u0007\u009b31m"}, "a/b~c": {}})", "g\x1b[1m.json");
  const JsonReader r(doc, "g\x1b[1m.json");
  const std::string missing = Refusal([&] { r["name\x1b[2J"]["mesh"]; });
  EXPECT_TRUE(Printable(missing)) << missing;
  EXPECT_NE(missing.find("g\\x1b[1m.json: /name\\x1b[2J/mesh: missing"), std::string::npos) << missing;
  const std::string kind = r["name\x1b[2J"]["kind"].String();
  const std::string bad = Refusal([&] { r["name\x1b[2J"]["kind"].Fail("unknown kind \"" + kind + "\""); });
  EXPECT_TRUE(Printable(bad)) << bad;
  EXPECT_NE(bad.find("spike\\x1b]0;title\\x07\\xc2\\x9b31m"), std::string::npos) << bad;
  // Keys with "/" or "~" stay followable as JSON pointers.
  EXPECT_EQ(r["a/b~c"].path(), "/a~1b~0c");
  EXPECT_NO_THROW(doc.at(nlohmann::json::json_pointer(r["a/b~c"].path())));
  // Text that is already printable, accents included, is left alone.
  EXPECT_EQ(data::Printable("Niveau élevé 10"), "Niveau élevé 10");
  EXPECT_EQ(data::Printable("\xff\xfe"), "\\xff\\xfe");
}

}  // namespace
