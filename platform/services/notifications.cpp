/*
 * Keeps reminders as a JSON array in the player prefs, and reads and rewrites that array whole for
 * each change instead of holding a copy in memory. Scheduling adds an entry with its next due
 * time; DeliverDue compares those times with the caller's clock value, offers due reminders to the
 * presenter and moves them on. The delivered list, the availability flag and the hide count live
 * in memory and are lost with the process, while the schedule and the badge persist.
 */
#include "platform/services/notifications.h"

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include <limits>

#include "platform/engine/log.h"
#include "platform/store/player_prefs.h"

namespace tv {
namespace {

constexpr const char* kScheduleKey = "tv.notifications.schedule";
constexpr const char* kBadgeKey = "tv.notifications.badge";

struct State {
  int hideAll = 0;
  bool available = true;
  std::vector<DeliveredNotification> delivered;
};
State& S() {
  static State s;
  return s;
}

// The schedule comes from the store, which may be damaged: a field of the wrong type or range
// reads as its default instead of stopping the game.
template <class Int>
Int IntField(const nlohmann::json& e, const char* key) {
  // JSON integers may be held signed or unsigned, so each form is checked in its own type before
  // narrowing. As an int, 3000000000 is above the maximum and reads as 0.
  auto it = e.find(key);
  if (it == e.end() || !it->is_number_integer()) return 0;
  if (it->is_number_unsigned())
    return it->get<uint64_t>() <= uint64_t(std::numeric_limits<Int>::max()) ? Int(it->get<uint64_t>()) : 0;
  const int64_t v = it->get<int64_t>();
  return v >= int64_t(std::numeric_limits<Int>::min()) && v <= int64_t(std::numeric_limits<Int>::max()) ? Int(v) : 0;
}

std::string TextField(const nlohmann::json& e, const char* key) {
  auto it = e.find(key);
  return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<NotificationSchedule> Load() {
  std::vector<NotificationSchedule> out;
  // With exceptions off, an empty or broken text gives a discarded value, which is no array, so
  // the schedule reads as empty.
  nlohmann::json j = nlohmann::json::parse(PlayerPrefs::GetString(kScheduleKey), nullptr, false);
  if (!j.is_array()) return out;
  for (const auto& e : j) {
    if (!e.is_object()) continue;
    NotificationSchedule n;
    // A damaged entry is kept with defaults; if its nextAt reads as 0, DeliverDue passes over it.
    n.id = IntField<int>(e, "id");
    n.title = TextField(e, "title");
    n.text = TextField(e, "text");
    n.profile = TextField(e, "profile");
    n.badge = IntField<int>(e, "badge");
    n.firstAt = IntField<int64_t>(e, "firstAt");
    n.intervalMs = IntField<int64_t>(e, "intervalMs");
    n.nextAt = IntField<int64_t>(e, "nextAt");
    if (auto u = e.find("userData"); u != e.end() && u->is_object())
      for (auto it = u->begin(); it != u->end(); ++it)
        if (it->is_string()) n.userData.emplace_back(it.key(), it->get<std::string>());
    out.push_back(std::move(n));
  }
  return out;
}

void Save(const std::vector<NotificationSchedule>& all) {
  nlohmann::json j = nlohmann::json::array();
  for (const NotificationSchedule& n : all) {
    nlohmann::json u = nlohmann::json::object();
    // Stored as an object, so a repeated key keeps its last value and the pairs come back sorted
    // by key.
    for (const auto& [k, v] : n.userData) u[k] = v;
    j.push_back({{"id", n.id}, {"title", n.title}, {"text", n.text}, {"profile", n.profile}, {"badge", n.badge},
                 {"firstAt", n.firstAt}, {"intervalMs", n.intervalMs}, {"nextAt", n.nextAt}, {"userData", u}});
  }
  PlayerPrefs::SetString(kScheduleKey, j.dump());
}

}  // namespace

std::function<bool(const DeliveredNotification&)> LocalNotifications::presenter;
std::function<void()> LocalNotifications::hider;
std::function<int64_t()> LocalNotifications::clock = [] {
  return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count());
};

void LocalNotifications::HideAll() {
  // Counted even when no hider is set.
  ++S().hideAll;
  if (hider) hider();
}
int LocalNotifications::hideAllCalls() { return S().hideAll; }

// The arguments have no effect; the answer is the flag from SetAvailable.
bool LocalNotifications::Initialize(bool, int, bool) { return S().available; }

int LocalNotifications::GetBadgeNumber() { return PlayerPrefs::GetInt(kBadgeKey); }
void LocalNotifications::SetBadgeNumber(int badge) { PlayerPrefs::SetInt(kBadgeKey, badge); }

void LocalNotifications::ScheduleRepeating(double firstTriggerSeconds, double intervalSeconds,
                                           const std::string& title, const std::string& text, int id,
                                           const std::vector<std::pair<std::string, std::string>>& userData,
                                           const std::string& profile, int badge, const std::vector<std::string>&) {
  std::vector<NotificationSchedule> all = Load();
  all.erase(std::remove_if(all.begin(), all.end(), [&](const NotificationSchedule& n) { return n.id == id; }),
            all.end());
  NotificationSchedule n;
  n.id = id;
  n.title = title;
  n.text = text;
  n.profile = profile;
  n.userData = userData;
  n.badge = badge;
  // Seconds become milliseconds: 2.5 at clock 1000000 gives 1002500. A negative delay counts as 0
  // and is due at once, and a negative interval makes the reminder a single one.
  n.firstAt = clock() + int64_t(std::max(0.0, firstTriggerSeconds) * 1000);
  n.intervalMs = int64_t(std::max(0.0, intervalSeconds) * 1000);
  n.nextAt = n.firstAt;
  all.push_back(std::move(n));
  Save(all);
}

std::vector<NotificationSchedule> LocalNotifications::Scheduled() { return Load(); }

// Handles each due reminder once and moves it past `now` in whole intervals, which keeps its
// original rhythm. With nextAt 1000, interval 500 and now 2300, (1300 / 500 + 1) * 500 = 1500 is
// added, giving 2500.
int LocalNotifications::DeliverDue(int64_t now, bool show) {
  std::vector<NotificationSchedule> all = Load();
  int shown = 0;
  bool changed = false;
  for (NotificationSchedule& n : all) {
    // A nextAt of 0 marks a single reminder that already went out; a time equal to `now` counts as
    // due.
    if (n.nextAt <= 0 || n.nextAt > now) continue;
    DeliveredNotification d{n.id, n.title, n.text, now, false};
    if (show) {
      // Without a presenter the reminder counts as not shown, but it is still recorded and moved
      // on.
      d.shown = presenter && presenter(d);
      if (d.shown) {
        ++shown;
        // When several reminders are shown in one call, the last one's badge stays.
        SetBadgeNumber(n.badge);
      }
      S().delivered.push_back(d);
    }
    // The next reminder after now; a reminder without an interval goes out once.
    n.nextAt = n.intervalMs > 0 ? n.nextAt + ((now - n.nextAt) / n.intervalMs + 1) * n.intervalMs : 0;
    changed = true;
  }
  // The store is rewritten only when a reminder moved, so frequent calls with nothing due cost one
  // read.
  if (changed) Save(all);
  return shown;
}

const std::vector<DeliveredNotification>& LocalNotifications::delivered() { return S().delivered; }

void LocalNotifications::SetAvailable(bool available) { S().available = available; }

// Resets what lives in memory; the stored schedule and badge remain, and so does a replaced clock.
void LocalNotifications::ResetForTests() {
  S() = State{};
  presenter = nullptr;
  hider = nullptr;
}

}  // namespace tv
