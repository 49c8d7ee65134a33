/*
 * Reads the state of a running game into JSON values for scenario probes, and tests expectations
 * against those values. Two static tables tie a field or property name to its kind and its reader;
 * a reader answers null or a plain default when the component or service it needs is absent.
 * Expectations pass through two stages that must accept the same forms: CheckExpectation validates
 * the shape and collects references to earlier probes, and Meets later compares a value, reading
 * the keys without validating them again. Both lean on Axes, whose order matches the arrays that
 * Vector and Rgba write.
 */
#include "app/scenario_values.h"

#include <algorithm>
#include <cmath>

#include "game/combat/arrow_launch.h"
#include "game/combat/rocket_launch.h"
#include "game/economy/player_manager.h"
#include "game/services/ads_manager.h"
#include "game/squad/runner.h"
#include "game/squad/squad_controller.h"
#include "game/squad/squad_probe.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/media/animator.h"
#include "platform/media/camera.h"
#include "platform/media/renderer.h"
#include "platform/media/text_label_3d.h"
#include "platform/services/ad_network.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace app {

using data::JsonReader;
using nlohmann::json;

// Rounds half away from zero at the fourth decimal, so 1.23456 gives 1.2346. NaN and infinity pass
// through, and nlohmann::json dumps those as null.
double Round4(double v) {
  const double r = std::round(v * 10000.0) / 10000.0;
  // A small negative such as -0.00001 rounds to negative zero, which compares equal to 0, so the
  // literal replaces it and drops the sign.
  return r == 0 ? 0.0 : r;  // no "-0"
}

namespace {

// The element order must stay that of Axes, because Meets finds a part such as "y" by its index.
OJson Vector(const tv::Vec3& v) { return OJson::array({Round4(v.x), Round4(v.y), Round4(v.z)}); }
OJson Rgba(const tv::Color& c) { return OJson::array({Round4(c.x), Round4(c.y), Round4(c.z), Round4(c.w)}); }

// Angles print in [0, 360), so a turn that ends a hair below 360 reads as 0.
OJson Angles(const tv::Vec3& e) {
  OJson out = OJson::array();
  for (int i = 0; i < 3; ++i) {
    // Rounding has to come before the test: 359.99996 rounds to 360 and then wraps to 0, while
    // testing the raw value would let 360 be printed. The lower bound is not enforced here and
    // rests on the angles passed in.
    double a = Round4(e[i]);
    if (a >= 360.0) a -= 360.0;
    // The second rounding clears what the subtraction leaves behind: 370.1 - 360 is
    // 10.100000000000023 in doubles and prints as 10.1.
    out.push_back(Round4(a));
  }
  return out;
}

// Walks GameStateName upwards from 0 until the name matches or "UNKNOWN" marks the end, so no
// second list of states is kept here. State numbers must therefore run without gaps, and Fail must
// throw, since an unmatched name has no other way out of the loop. The text "UNKNOWN" is itself
// refused, because the end marker is tested before the match.
void CheckState(const JsonReader& want) {
  // A comparison object such as {"sameAs": "start"} holds no state name, so it passes here;
  // CheckExpectation deals with the other types.
  if (!want.json().is_string()) return;
  const std::string s = want.String();
  for (int i = 0;; ++i) {
    const std::string name = GameStateName(i);
    if (name == "UNKNOWN") want.Fail("unknown game state \"" + s + "\"");
    if (name == s) return;
  }
}

// The first component of type T on the object, else on its active children (a button's label).
template <class T>
T* OwnOrChild(tv::GameObject& go) {
  // The search runs depth first: the object itself, then the whole subtree of each active child in
  // child order. An inactive child hides everything below it, but the starting object is not
  // tested, so an inactive object still reports its own component.
  if (T* t = go.GetComponent<T>()) return t;
  for (tv::Transform* child : go.transform()->children())
    if (child->gameObject()->activeSelf())
      if (T* t = OwnOrChild<T>(*child->gameObject())) return t;
  return nullptr;
}

// How fast the object moves by its own settings: the squad's run speed, an animator's play speed.
// A component with a speed of its own adds a line here.
OJson Speed(tv::GameObject& go) {
  // An object that carries both components reports the squad's speed, as the first match returns.
  // The null at the end fails a bound or a plain number, because MeetsNumber refuses anything that
  // is not a number.
  if (auto* c = go.GetComponent<SquadController>()) return Round4(c->moveSpeed);
  if (auto* a = go.GetComponent<tv::Animator>()) return Round4(a->speed);
  return nullptr;
}

// The alpha a player sees: a UI graphic's own alpha times the canvas groups above it, a canvas
// group's effective alpha, a world label's or a mesh's colour alpha.
OJson Alpha(tv::GameObject& go) {
  // A graphic with colour alpha 0.5 under groups that come to 0.5 reads 0.25. This test precedes
  // the canvas group's, so an object with both reports the product and not the group's alpha
  // alone.
  if (auto* g = go.GetComponent<tv::Graphic>()) return Round4(g->color.w * tv::CanvasGroup::AlphaOf(&go));
  if (go.GetComponent<tv::CanvasGroup>()) return Round4(tv::CanvasGroup::AlphaOf(&go));
  if (auto* l = go.GetComponent<tv::TextLabel3D>()) return Round4(l->color.w);
  // The search stops at the first renderer it meets; if that one has no material the result is
  // null, and later children are not tried.
  if (auto* r = OwnOrChild<tv::Renderer>(go); r && r->sharedMaterial) return Round4(r->sharedMaterial->color.w);
  return nullptr;
}

// The colour it is drawn in: a UI graphic's, a world label's, a mesh's material (its own, else its
// first drawn child's: a road piece's model).
OJson ColorOf(tv::GameObject& go) {
  // No canvas group is multiplied in here, so an opaque graphic inside a half-faded group keeps 1
  // as its fourth part while its "alpha" reads 0.5.
  if (auto* g = go.GetComponent<tv::Graphic>()) return Rgba(g->color);
  if (auto* l = go.GetComponent<tv::TextLabel3D>()) return Rgba(l->color);
  if (auto* r = OwnOrChild<tv::Renderer>(go); r && r->sharedMaterial) return Rgba(r->sharedMaterial->color);
  return nullptr;
}

// The texture it is drawn with: a mesh material's pattern, a raw image's texture.
OJson Texture(tv::GameObject& go) {
  // A renderer without a material falls through to the raw image, which is looked for on the
  // object itself and not on its children.
  if (auto* r = OwnOrChild<tv::Renderer>(go); r && r->sharedMaterial) return r->sharedMaterial->mainTexture;
  if (auto* i = go.GetComponent<tv::RawImage>()) return i->texture;
  return nullptr;
}

// Where the player sees it, in screen pixels (origin bottom-left): a UI rectangle's centre (depth 0),
// else the object's position through the main camera ([x, y, distance in front]).
OJson ScreenPoint(tv::GameObject& go) {
  if (auto* rt = go.GetComponent<tv::RectTransform>()) {
    const tv::Vec2 c = rt->GetScreenRect().center();
    // The zero depth keeps the three-part shape, so the same [x, y, z] expectations fit UI and
    // world objects.
    return Vector({c.x, c.y, 0});
  }
  const tv::Camera* cam = tv::Camera::main();
  if (!cam) return nullptr;
  return Vector(cam->WorldToScreenPoint(go.transform()->position()));
}

// Whether the player can see it at all: active, and a UI rectangle that is drawn and overlaps the
// screen, or a world object whose position lies in front of the main camera within the screen.
OJson OnScreen(tv::GameObject& go) {
  // Each failing case answers false instead of null, so an expectation of false also holds when
  // there is no camera.
  if (!go.activeInHierarchy()) return false;
  const float w = float(tv::Screen::width()), h = float(tv::Screen::height());
  if (auto* rt = go.GetComponent<tv::RectTransform>()) {
    if (auto* g = go.GetComponent<tv::Graphic>(); g && !g->IsDrawn()) return false;
    const tv::Rect r = rt->GetScreenRect();
    // The comparisons are strict: a rectangle whose xMax is exactly 0 touches the left edge
    // without overlapping the screen, and reads false.
    return r.xMax() > 0 && r.yMax() > 0 && r.xMin() < w && r.yMin() < h;
  }
  const tv::Camera* cam = tv::Camera::main();
  if (!cam) return false;
  const tv::Vec3 p = cam->WorldToScreenPoint(go.transform()->position());
  // Only the object's position counts, not its extent, so a large mesh centred just outside the
  // screen reads false. The depth limits are needed because a point behind the camera can still
  // project to an x and y inside the screen.
  return p.z >= cam->nearClip && p.z <= cam->farClip && p.x >= 0 && p.x <= w && p.y >= 0 && p.y <= h;
}

// Both lookups on the object itself come before the searches through children, so its own text
// wins over a child's label. An empty string is a real value here; null means no label was found
// at all.
OJson Text(tv::GameObject& go) {
  // A world label or a UI text, whichever the object (or its first labelled child) carries.
  if (auto* l = go.GetComponent<tv::TextLabel3D>()) return l->text;
  if (auto* t = go.GetComponent<tv::Text>()) return t->text;
  if (auto* l = OwnOrChild<tv::TextLabel3D>(go)) return l->text;
  if (auto* t = OwnOrChild<tv::Text>(go)) return t->text;
  return nullptr;
}

// Inactive objects still count as live; a pending destruction is what takes an object out of a
// lookup.
bool IsLive(const tv::GameObject& go) { return !go.pendingDestroy(); }

// Without a network the log is an empty list, not null, so {"length": 0} still holds.
OJson AdLog() {
  tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find();
  return net ? OJson(net->LogLines()) : OJson::array();
}

// No network and no ad on screen both read "", so this field cannot tell the two apart.
OJson AdShowing() {
  tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find();
  tv::ads::AdPtr ad = net ? net->showing() : nullptr;
  return ad ? OJson(tv::ads::KindName(ad->kind())) : OJson("");
}

OJson BannerShown() {
  tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find();
  return OJson(net && net->banner() != nullptr);
}

}  // namespace

// The table is built on first use and returned by reference, so pointers into it stay valid while
// the program runs. In these rows the flag after the kind is true exactly where the reader uses
// the snapshot; the others read statics, singletons and services. The last column is an optional
// extra check on the expected value, as CheckState is for "state".
const std::vector<ProbeField>& ProbeFields() {
  using K = ValueKind;
  static const std::vector<ProbeField> f = {
      {"state", K::Text, true, [](const SquadSnapshot& s) { return OJson(s.state); }, CheckState},
      {"runners", K::Number, true, [](const SquadSnapshot& s) { return OJson(s.runners); }, nullptr},
      {"squadX", K::Number, true, [](const SquadSnapshot& s) { return OJson(Round4(s.squadX)); }, nullptr},
      {"squadZ", K::Number, true, [](const SquadSnapshot& s) { return OJson(Round4(s.squadZ)); }, nullptr},
      {"toasts", K::List, true, [](const SquadSnapshot& s) { return OJson(s.toasts); }, nullptr},
      {"sounds", K::List, true, [](const SquadSnapshot& s) { return OJson(s.sounds); }, nullptr},
      {"timeScale", K::Number, false, [](const SquadSnapshot&) { return OJson(Round4(tv::Time::timeScale())); }, nullptr},
      // The simulated ad network: its log ("interstitial show", oldest first), the full-screen ad on
      // screen ("" for none), whether a banner shows, and whether the launch-ad phase is over.
      {"ads", K::List, false, [](const SquadSnapshot&) { return AdLog(); }, nullptr},
      {"adShowing", K::Text, false, [](const SquadSnapshot&) { return AdShowing(); }, nullptr},
      {"banner", K::Bool, false, [](const SquadSnapshot&) { return BannerShown(); }, nullptr},
      {"launchAdShown", K::Bool, false, [](const SquadSnapshot&) { return OJson(AdsManager::isLaunchAdShown); }, nullptr},
      // Boosters and the colour wheel.
      {"shieldOn", K::Bool, false, [](const SquadSnapshot&) { return OJson(Runner::isShieldOn); }, nullptr},
      {"rocketTargets", K::Number, false,
       [](const SquadSnapshot&) {
         // With no instance the count reads 0 instead of null, so {"equals": 0} holds even before
         // the object exists. The singleton-backed fields below follow the same rule.
         RocketLaunch* r = RocketLaunch::instance.get();
         return OJson(r ? int(r->rocketTargets.size()) : 0);
       },
       nullptr},
      {"spottedEnemies", K::Number, false, [](const SquadSnapshot&) { return OJson(int(ArrowLaunch::enemyObjs.size())); },
       nullptr},
      {"arrowsFlying", K::Number, false,
       [](const SquadSnapshot&) {
         ArrowLaunch* a = ArrowLaunch::instance.get();
         return OJson(a ? a->arrowsInFlight() : 0);
       },
       nullptr},
      {"colorSpinning", K::Bool, false,
       [](const SquadSnapshot&) {
         PlayerManager* pm = PlayerManager::instance.get();
         return OJson(pm && pm->isColorSpinning);
       },
       nullptr},
      {"wheelSpins", K::Number, false,
       [](const SquadSnapshot&) {
         PlayerManager* pm = PlayerManager::instance.get();
         return OJson(pm ? pm->spinsMade : 0);
       },
       nullptr},
  };
  return f;
}

// Readers take an object that was already found, which is why "exists" answers true without a
// test; a missing object has to be handled by the caller. The "count" row has no reader, so a
// caller must test for null before calling one.
const std::vector<ObjectProperty>& ObjectProperties() {
  using K = ValueKind;
  using G = tv::GameObject;
  static const std::vector<ObjectProperty> p = {
      {"exists", K::Bool, [](G&) { return OJson(true); }},
      {"active", K::Bool, [](G& go) { return OJson(go.activeInHierarchy()); }},
      {"count", K::Number, nullptr},  // filled in by the probe from the whole set of same-named objects
      {"children", K::Number, [](G& go) { return OJson(go.transform()->childCount()); }},
      {"position", K::Vector, [](G& go) { return Vector(go.transform()->position()); }},
      {"localPosition", K::Vector, [](G& go) { return Vector(go.transform()->localPosition()); }},
      {"rotation", K::Vector, [](G& go) { return Angles(go.transform()->eulerAngles()); }},
      {"localRotation", K::Vector, [](G& go) { return Angles(go.transform()->localEulerAngles()); }},
      {"scale", K::Vector, [](G& go) { return Vector(go.transform()->lossyScale()); }},
      {"localScale", K::Vector, [](G& go) { return Vector(go.transform()->localScale()); }},
      {"screen", K::Vector, ScreenPoint},
      {"onScreen", K::Bool, OnScreen},
      {"text", K::Text, Text},
      {"sprite", K::Text,
       [](G& go) {
         // Only the object's own image is read, here and for "fill", whereas "mesh" and
         // "animation" also search active children.
         auto* i = go.GetComponent<tv::Image>();
         return i ? OJson(i->sprite) : OJson(nullptr);
       }},
      {"fill", K::Number,
       [](G& go) {
         auto* i = go.GetComponent<tv::Image>();
         return i ? OJson(Round4(float(i->fillAmount))) : OJson(nullptr);
       }},
      {"alpha", K::Number, Alpha},
      {"color", K::Color, ColorOf},
      {"mesh", K::Text,
       [](G& go) {
         auto* r = OwnOrChild<tv::Renderer>(go);
         return r ? OJson(r->mesh) : OJson(nullptr);
       }},
      {"texture", K::Text, Texture},
      {"animation", K::Text,
       [](G& go) {
         auto* a = OwnOrChild<tv::Animator>(go);
         return a ? OJson(a->currentState()) : OJson(nullptr);
       }},
      {"speed", K::Number, Speed},
      {"fieldOfView", K::Number,
       [](G& go) {
         auto* c = go.GetComponent<tv::Camera>();
         return c ? OJson(Round4(c->fieldOfView)) : OJson(nullptr);
       }},
  };
  return p;
}

// Matches the exact, case-sensitive name. The result points into the static table and must not be
// freed; null means the name is unknown.
const ProbeField* FindProbeField(const std::string& name) {
  for (const ProbeField& f : ProbeFields())
    if (name == f.name) return &f;
  return nullptr;
}

const ObjectProperty* FindObjectProperty(const std::string& name) {
  for (const ObjectProperty& p : ObjectProperties())
    if (name == p.name) return &p;
  return nullptr;
}

namespace {
// Works for any item type with a `name`. Three items give "a, b or c", two give "a or b", one
// gives "a", and an empty list gives an empty string.
template <class T>
std::string NameList(const std::vector<T>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i)
    out += std::string(i == 0 ? "" : i + 1 == items.size() ? " or " : ", ") + items[i].name;
  return out;
}
}  // namespace

std::string ProbeFieldNames() { return NameList(ProbeFields()); }
std::string ObjectPropertyNames() { return NameList(ObjectProperties()); }

// Nothing is sorted, so the result keeps the order in which ForEachObject visits, and a caller
// that picks by index depends on it. The pointers do not own the objects, so they should not be
// kept across a destruction.
std::vector<tv::GameObject*> ObjectsNamed(const std::string& name, const std::string& within) {
  std::vector<tv::GameObject*> out;
  auto inside = [&](tv::GameObject* go) {
    if (within.empty()) return true;
    // The climb starts at the parent, so an object is not inside itself, and an ancestor at any
    // height counts.
    for (tv::Transform* t = go->transform()->parent(); t; t = t->parent())
      if (t->gameObject()->name == within) return true;
    return false;
  };
  tv::Engine::Get().ForEachObject([&](tv::GameObject* go) {
    if (go->name == name && IsLive(*go) && inside(go)) out.push_back(go);
  });
  return out;
}

// ---- expectations ----

namespace {

// Every kind but Color gets x, y, z, so callers must have narrowed the kind to Vector or Color
// first.
const std::vector<std::string>& Axes(ValueKind kind) {
  static const std::vector<std::string> xyz = {"x", "y", "z"}, rgba = {"r", "g", "b", "a"};
  return kind == ValueKind::Color ? rgba : xyz;
}

// Records the label with the path of the value and the place in the file; whether such a probe
// exists is not checked here.
void Reference(const JsonReader& at, const std::vector<std::string>& value, std::vector<ProbeReference>& refs) {
  const std::string label = at.String();
  if (label.empty()) at.Fail("expected the label of an earlier probe");
  refs.push_back({label, value, at.where()});
}

// {"sameAs": L} or {"differsFrom": L}, alone: true when `want` is one.
bool CheckComparison(const JsonReader& want, const std::vector<std::string>& value, std::vector<ProbeReference>& refs) {
  for (const char* key : {"sameAs", "differsFrom"}) {
    if (!want.Has(key)) continue;
    // Any second key is refused, so {"sameAs": "a", "min": 1} fails, and so do both comparisons
    // together.
    if (want.json().size() != 1) want.Fail(std::string("\"") + key + "\" stands alone");
    Reference(want[key], value, refs);
    return true;
  }
  return false;
}

void CheckNumber(const JsonReader& want, const std::vector<std::string>& value, std::vector<ProbeReference>& refs) {
  if (want.json().is_number()) return;
  if (!want.json().is_object()) want.Fail("expected a number or an object, found " + JsonReader::TypeName(want.json()));
  want.OnlyKeys({"equals", "min", "max", "from", "sameAs", "differsFrom"});
  // This must come before the bounds test, which would refuse a lone comparison for having no
  // bound.
  if (CheckComparison(want, value, refs)) return;
  // "from" alone is refused too: it only turns the value into a change, and something must still
  // say what change is expected.
  if (!want.Has("equals") && !want.Has("min") && !want.Has("max"))
    want.Fail("expected \"equals\", \"min\" and/or \"max\"");
  if (want.Has("equals") && (want.Has("min") || want.Has("max"))) want.Fail("\"equals\" excludes \"min\" and \"max\"");
  // Number() is called for its type check and the result is dropped. Equal bounds pass the next
  // test, so {"min": 3, "max": 3} is accepted.
  for (const char* key : {"equals", "min", "max"})
    if (want.Has(key)) want[key].Number();
  if (want.Has("min") && want.Has("max") && want["min"].Number() > want["max"].Number())
    want["min"].Fail("greater than \"max\"");
  if (want.Has("from")) Reference(want["from"], value, refs);
}

}  // namespace

// A form accepted here needs handling in Meets as well. `value` is recorded whole even when the
// reference sits under a part such as "x" or "length", because Meets fetches the entire earlier
// value and narrows it itself.
void CheckExpectation(const JsonReader& want, ValueKind kind, const std::vector<std::string>& value,
                      std::vector<ProbeReference>& refs) {
  const json& w = want.json();
  if (kind == ValueKind::Number) return CheckNumber(want, value, refs);
  // Numbers have returned by now, since CheckNumber handles comparisons itself. For the other
  // kinds a comparison replaces the usual shape, so it is settled before the switch.
  if (w.is_object() && (w.contains("sameAs") || w.contains("differsFrom"))) {
    want.OnlyKeys({"sameAs", "differsFrom"});
    CheckComparison(want, value, refs);
    return;
  }
  switch (kind) {
    case ValueKind::Number: break;
    case ValueKind::Text:
      if (!w.is_string()) want.Fail("expected a string, found " + JsonReader::TypeName(w));
      break;
    case ValueKind::Bool:
      if (!w.is_boolean()) want.Fail("expected true or false, found " + JsonReader::TypeName(w));
      break;
    case ValueKind::Vector:
    case ValueKind::Color: {
      const std::vector<std::string>& axes = Axes(kind);
      const std::string shape = kind == ValueKind::Vector ? "[x, y, z]" : "[r, g, b, a]";
      if (w.is_array()) {
        if (w.size() != axes.size()) want.Fail("expected " + shape);
        for (size_t i = 0; i < axes.size(); ++i) want[i].Number();
      } else if (w.is_object()) {
        // An empty object names no part, and Meets would find nothing to fail, so it would hold
        // for any vector.
        if (w.empty()) want.Fail("expected one or more of " + shape);
        for (auto it = w.begin(); it != w.end(); ++it) {
          if (std::find(axes.begin(), axes.end(), it.key()) == axes.end()) want[it.key()].Fail("unknown field");
          CheckNumber(want[it.key()], value, refs);
        }
      } else {
        want.Fail("expected " + shape + " or an object of its parts, found " + JsonReader::TypeName(w));
      }
      break;
    }
    case ValueKind::List: {
      auto strings = [](const JsonReader& r) {
        if (!r.json().is_array()) r.Fail("expected an array of strings, found " + JsonReader::TypeName(r.json()));
        for (size_t i = 0; i < r.size(); ++i) r[i].String();
      };
      if (w.is_object()) {
        want.OnlyKeys({"contains", "excludes", "counts", "length"});
        // As with vectors, an empty object would hold for every list.
        if (w.empty()) want.Fail("expected \"contains\", \"excludes\", \"counts\" and/or \"length\"");
        if (want.Has("contains")) strings(want["contains"]);
        if (want.Has("excludes")) strings(want["excludes"]);
        if (want.Has("counts")) {
          const JsonReader counts = want["counts"];
          if (!counts.json().is_object() || counts.json().empty()) counts.Fail("expected an object of entries and their counts");
          // The keys are list entries and the values are number expectations, so {"shot": {"min":
          // 2}} asks for at least two "shot" entries.
          for (auto it = counts.json().begin(); it != counts.json().end(); ++it) CheckNumber(counts[it.key()], value, refs);
        }
        if (want.Has("length")) CheckNumber(want["length"], value, refs);
      } else {
        strings(want);
      }
      break;
    }
  }
}

namespace {

// Numbers compare by value whatever their JSON type, so 3 and 3.0 match, as do 0.5 and 0.50004,
// but not 0.5 and 0.5003. Arrays apply this to each element in order; everything else needs exact
// equality.
bool Same(const OJson& a, const OJson& b) {
  if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) <= 1e-4;
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!Same(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

// Appends its remarks to `why` and never clears it, so the caller decides what stands before them.
// A missing or non-numeric value fails before any earlier probe is looked up.
bool MeetsNumber(const json& want, const OJson* have, const EarlierValue& earlier, std::string& why) {
  if (!have || !have->is_number()) return false;
  double v = have->get<double>();
  if (want.is_number()) return std::abs(v - want.get<double>()) <= 1e-4;
  for (const char* key : {"sameAs", "differsFrom"}) {
    if (!want.contains(key)) continue;
    const std::string label = want[key].get<std::string>();
    const OJson* before = earlier(label);
    if (!before || !before->is_number()) {
      why += " (nothing to compare with in \"" + label + "\")";
      return false;
    }
    why += " (" + before->dump() + " at \"" + label + "\")";
    // One test serves both keys: with 5 now and 5 before the values are close, which makes
    // "sameAs" true and "differsFrom" false.
    return (std::abs(v - before->get<double>()) <= 1e-4) == (std::string(key) == "sameAs");
  }
  if (want.contains("from")) {
    const std::string label = want["from"].get<std::string>();
    const OJson* before = earlier(label);
    if (!before || !before->is_number()) {
      why += " (nothing to compare with in \"" + label + "\")";
      return false;
    }
    // From here on `v` is the change, not the value: 12 now and 10 at the label leaves 2, which
    // satisfies {"from": "start", "min": 2}.
    v -= before->get<double>();
    why += " (" + OJson(Round4(v)).dump() + " from " + before->dump() + " at \"" + label + "\")";
  }
  if (want.contains("equals")) return std::abs(v - want["equals"].get<double>()) <= 1e-4;
  // The small slack absorbs floating-point error: 0.3 - 0.1 comes out a hair under 0.2 and must
  // still meet a "min" of 0.2. An absent bound counts as met.
  return (!want.contains("min") || v >= want["min"].get<double>() - 1e-9) &&
         (!want.contains("max") || v <= want["max"].get<double>() + 1e-9);
}

}  // namespace

// `want` must have passed CheckExpectation for the same kind, as the reads below assume its shape.
// `why` is overwritten first and filled in even when the expectation holds, so only the return
// value tells the outcome.
bool Meets(const json& want, ValueKind kind, const OJson* have, const EarlierValue& earlier, std::string& why) {
  why = have ? have->dump() : "nothing";
  for (const char* key : {"sameAs", "differsFrom"}) {
    if (!want.is_object() || !want.contains(key)) continue;
    const std::string label = want[key].get<std::string>();
    const OJson* before = earlier(label);
    if (!before) {
      why += " (nothing to compare with in \"" + label + "\")";
      return false;
    }
    why += " (" + before->dump() + " at \"" + label + "\")";
    // A missing value fails "differsFrom" as well as "sameAs"; returning after the note lets the
    // message still show the earlier value.
    if (!have) return false;
    return Same(*have, *before) == (std::string(key) == "sameAs");
  }
  if (!have) return false;
  switch (kind) {
    // Whole-value comparisons were settled above, so the ones inside MeetsNumber serve vector
    // parts, counts and lengths.
    case ValueKind::Number: return MeetsNumber(want, have, earlier, why);
    case ValueKind::Text:
    case ValueKind::Bool: return json(*have) == want;
    case ValueKind::Vector:
    case ValueKind::Color: {
      const std::vector<std::string>& axes = Axes(kind);
      if (!have->is_array() || have->size() != axes.size()) return false;
      if (want.is_array()) return Same(*have, OJson(want));
      // The loop does not stop at the first failure, so `why` can gather a note for each failing
      // part. Parts that the expectation does not name are not tested.
      bool ok = true;
      for (size_t i = 0; i < axes.size(); ++i) {
        if (!want.contains(axes[i])) continue;
        // Each part compares with the same part of the earlier value.
        EarlierValue part = [&](const std::string& label) -> const OJson* {
          const OJson* v = earlier(label);
          // An earlier value of another shape becomes null, which MeetsNumber reports as nothing
          // to compare with.
          return v && v->is_array() && v->size() == axes.size() ? &(*v)[i] : nullptr;
        };
        std::string note;
        if (!MeetsNumber(want[axes[i]], &(*have)[i], part, note)) {
          ok = false;
          // Puts the part's name inside the note's bracket: " (1.5 from 2.0 ..." becomes " (x: 1.5
          // from 2.0 ...". A plain bound leaves no note, and the full vector is already in `why`.
          if (note.rfind(" (", 0) == 0) why += " (" + axes[i] + ": " + note.substr(2);
        }
      }
      return ok;
    }
    case ValueKind::List: {
      if (!have->is_array()) return false;
      // A plain array must match the whole list, including order and repeats.
      if (want.is_array()) return json(*have) == want;
      // Presence ignores position and number, so "contains" with the same entry twice is met by a
      // single one; repeats need "counts".
      auto present = [&](const json& item) {
        return std::any_of(have->begin(), have->end(), [&](const OJson& h) { return json(h) == item; });
      };
      if (want.contains("contains"))
        for (const json& item : want["contains"])
          if (!present(item)) return false;
      if (want.contains("excludes"))
        for (const json& item : want["excludes"])
          if (present(item)) return false;
      // Counts and the length compare as numbers; "from" takes them of the earlier list.
      auto measured = [&](const std::string& name, const json& spec, auto measure) {
        const OJson now = measure(*have);
        // Lives outside the lambda because `of` returns its address and MeetsNumber reads through
        // it afterwards. Each call overwrites it, which is enough as one spec looks up at most one
        // label.
        OJson before;
        EarlierValue of = [&](const std::string& label) -> const OJson* {
          const OJson* v = earlier(label);
          if (!v || !v->is_array()) return nullptr;
          before = measure(*v);
          return &before;
        };
        std::string note;
        const bool ok = MeetsNumber(spec, &now, of, note);
        if (!ok) why += " (" + name + ": " + now.dump() + note + ")";
        return ok;
      };
      bool ok = true;
      if (want.contains("counts"))
        for (auto it = want["counts"].begin(); it != want["counts"].end(); ++it) {
          const std::string item = it.key();
          // `measured` stands left of && so that it runs even after an earlier failure and adds
          // its own note; the other way round, the first failure would hide the rest.
          ok = measured(item, it.value(), [&](const OJson& list) {
                 // For the list ["shot", "hit", "shot"] the entry "shot" measures 2, and an entry
                 // that does not occur measures 0, so {"equals": 0} can demand its absence.
                 return OJson(std::count_if(list.begin(), list.end(), [&](const OJson& h) { return h == item; }));
               }) && ok;
        }
      if (want.contains("length"))
        ok = measured("length", want["length"], [](const OJson& list) { return OJson(list.size()); }) && ok;
      return ok;
    }
  }
  return false;
}

}  // namespace app
