// The JSON the services keep in the player's store, read back at start-up: the remote
// configuration's values and the notification schedule. A damaged store can hold anything there;
// reading it must never throw or crash (these readers refuse nothing: bad entries are dropped).

#include <cstdint>
#include <string>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/services/notifications.h"
#include "platform/services/remote_config.h"
#include "platform/store/store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tv::Log::SetCapture([](const std::string&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  tv::Engine engine;
  tv::MemoryStore store;
  engine.SetStore(&store);
  store.SetString("tv.remoteconfig.active", text);
  store.SetString("tv.remoteconfig.fetched", text);
  store.SetString("tv.notifications.schedule", text);
  try {
    tv::RemoteConfig config;
    config.Configure({});
    for (const auto& [key, value] : config.activeValues()) (void)config.GetValue(key);
    (void)tv::LocalNotifications::Scheduled();
  } catch (...) {
    __builtin_trap();  // nothing here may throw
  }
  return 0;
}
