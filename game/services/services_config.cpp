/*
 * Turns the "services" section of the game's JSON into settings and hands them to the running
 * modules. ReadServicesConfig starts from the struct defaults and overwrites what the section
 * names, failing at the exact place of a bad value. ConfigureServices then lays the overrides over
 * a copy, configures the modules that exist and stores the result for CurrentServicesConfig, which
 * returns plain defaults until that has happened.
 */
#include "game/services/services_config.h"

#include <filesystem>
#include <stdexcept>

namespace services {
namespace {

ServicesConfig& Current() {
  static ServicesConfig c;
  return c;
}

// Maps a name to its position in the list, so the order of the names is the stored number:
// "fiveMinute" as a first trigger gives 2.
int Enum(const data::JsonReader& r, std::initializer_list<const char*> names) {
  const std::string s = r.String();
  int i = 0;
  for (const char* n : names) {
    if (s == n) return i;
    ++i;
  }
  std::string all;
  for (const char* n : names) all += std::string(all.empty() ? "" : ", ") + n;
  r.Fail("expected one of " + all + ", found '" + s + "'");
  return 0;
}

}  // namespace

// An empty address stays empty instead of turning into the assets folder itself. weakly_canonical
// also accepts a file that does not exist yet.
std::string ResolveConfigUrl(const std::string& url, const std::string& assetsDir) {
  if (url.empty() || url.find("://") != std::string::npos) return url;
  return "file://" + std::filesystem::weakly_canonical(std::filesystem::path(assetsDir) / url).string();
}

ServicesConfig ReadServicesConfig(const data::JsonReader& root, const std::string& assetsDir) {
  ServicesConfig c;
  if (!root.Has("services")) return c;
  data::JsonReader s = root["services"];
  s.OnlyKeys({"remoteConfig", "adShowType", "adNetwork", "notification"});
  if (s.Has("remoteConfig")) {
    data::JsonReader rc = s["remoteConfig"];
    rc.OnlyKeys({"url", "timeoutSeconds", "connectTimeoutSeconds"});
    if (rc.Has("url")) c.remoteConfig.url = ResolveConfigUrl(rc["url"].String(), assetsDir);
    c.remoteConfig.timeoutSeconds = rc.Float("timeoutSeconds", 10);
    c.remoteConfig.connectTimeoutSeconds = rc.Float("connectTimeoutSeconds", 5);
    // Checked after the default is filled in; 0 is refused and 120 still passes.
    if (c.remoteConfig.timeoutSeconds <= 0 || c.remoteConfig.timeoutSeconds > 120)
      rc["timeoutSeconds"].Fail("expected seconds in (0, 120]");
  }
  if (s.Has("adShowType")) c.adShowType = s["adShowType"].Int(0, 1);
  if (s.Has("adNetwork")) {
    try {
      // Parse reports bad text as invalid_argument, which knows nothing of the JSON, so it is
      // turned into a failure at this key.
      c.adNetwork = tv::ads::NetworkSettings::Parse(s["adNetwork"].String(), {});
    } catch (const std::invalid_argument& e) {
      s["adNetwork"].Fail(e.what());
    }
  }
  if (s.Has("notification")) {
    data::JsonReader n = s["notification"];
    n.OnlyKeys({"title", "text", "firstTrigger", "interval", "imageFolder", "packageId"});
    if (n.Has("title")) c.notification.title = n["title"].String();
    if (n.Has("text")) c.notification.text = n["text"].String();
    if (n.Has("firstTrigger")) c.notification.firstTrigger = Enum(n["firstTrigger"], {"thirtyMinutes", "twoMinute", "fiveMinute"});
    if (n.Has("interval")) c.notification.interval = Enum(n["interval"], {"oneDay", "oneMinute", "twoMinute"});
    if (n.Has("imageFolder")) c.notification.imageFolder = n["imageFolder"].String();
    if (n.Has("packageId")) c.notification.packageId = n["packageId"].String();
  }
  return c;
}

void ConfigureServices(const ServicesConfig& config, const ServicesOverrides& o, const std::string& assetsDir) {
  ServicesConfig c = config;
  // The override is optional, so an empty string still counts as given and clears the file's
  // address.
  if (o.remoteConfigUrl) c.remoteConfig.url = ResolveConfigUrl(*o.remoteConfigUrl, assetsDir);
  c.remoteConfig.settleFrames = o.remoteConfigSettleFrames;
  // The file's settings are the base here, so keys missing from the override text keep their
  // values. A parse error leaves before either module is configured.
  if (!o.ads.empty()) c.adNetwork = tv::ads::NetworkSettings::Parse(o.ads, c.adNetwork);
  if (tv::RemoteConfig* rc = tv::RemoteConfig::Find()) rc->Configure(c.remoteConfig);
  if (tv::ads::AdNetwork* net = tv::ads::AdNetwork::Find()) net->Configure(c.adNetwork);
  Current() = std::move(c);
}

const ServicesConfig& CurrentServicesConfig() { return Current(); }

}  // namespace services
