#pragma once
// What a scenario probe can read, and how an expectation on it is written and checked.
//
// Every readable value is one entry of a table: the game-wide fields (`FindProbeField`, "state",
// "runners", …) and the properties of a named object (`FindObjectProperty`, "position", "text", …).
// Each entry has a kind, and the kind alone decides which expectations are accepted:
//
//   number   5 | {"equals": 5} | {"min": 1, "max": 9}, optionally with "from": LABEL (then the
//            value compared is this value minus the one the probe LABEL read)
//   text     "GAME"          bool   true
//   vector   [x, y, z] | {"x": <number>, "z": <number>}   (each axis a number expectation)
//   colour   [r, g, b, a] | {"r": <number>, "a": <number>}  (likewise)
//   list     ["a", "b"] (exactly) | {"contains": [...], "excludes": [...]}
//   any kind {"sameAs": LABEL} | {"differsFrom": LABEL}: equal to / different from the value the
//            earlier probe LABEL read
//
// Numbers match to 1e-4. A LABEL must name one earlier probe that read the same value.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/data/json_reader.h"

namespace tv {
class GameObject;
}
struct SquadSnapshot;

namespace app {

using OJson = nlohmann::ordered_json;

enum class ValueKind { Number, Text, Bool, Vector, Color, List };

// A game-wide value a probe lists in "fields", read from the squad's snapshot and the engine.
struct ProbeField {
  const char* name;
  ValueKind kind;
  bool byDefault;  // read by a probe that lists no fields
  OJson (*read)(const SquadSnapshot& squad);
  // Extra check of a literal expectation (the state names); may be null.
  void (*checkLiteral)(const data::JsonReader& want);
};
const std::vector<ProbeField>& ProbeFields();
const ProbeField* FindProbeField(const std::string& name);
// "state, runners, … or sounds" for error messages.
std::string ProbeFieldNames();

// A property of one object. `read` returns null where the object has nothing to read (a text of an
// object with no text); those print as null.
struct ObjectProperty {
  const char* name;
  ValueKind kind;
  OJson (*read)(tv::GameObject& go);
};
const std::vector<ObjectProperty>& ObjectProperties();
const ObjectProperty* FindObjectProperty(const std::string& name);
std::string ObjectPropertyNames();

// The live objects (active or not, none about to be destroyed) carrying `name`, oldest first; with
// `within`, only those below an object of that name.
std::vector<tv::GameObject*> ObjectsNamed(const std::string& name, const std::string& within = "");

// Where an expectation refers to an earlier probe: the label, the value it must have read (a path
// of keys into a probe line, e.g. {"objects", "Squad", "position"}) and the place in the file.
struct ProbeReference {
  std::string label;
  std::vector<std::string> value;
  std::string where;
};

// Checks the expectation `want` on a value of `kind` at `value` (its path in the probe line) and
// adds the references it makes to `refs`. Throws data::DataError at the bad place.
void CheckExpectation(const data::JsonReader& want, ValueKind kind, const std::vector<std::string>& value,
                      std::vector<ProbeReference>& refs);

// The earlier value an expectation refers to by label (null when that probe did not print it).
using EarlierValue = std::function<const OJson*(const std::string& label)>;

// Whether `have` (null: nothing printed) meets `want`; on failure `why` says what was found.
bool Meets(const nlohmann::json& want, ValueKind kind, const OJson* have, const EarlierValue& earlier,
           std::string& why);

// Rounds to 1e-4, so printed values do not depend on the last bits of a float.
double Round4(double v);

}  // namespace app
