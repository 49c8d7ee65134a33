/*
 * Keeps the state of the simulated host in one function-local object that the toast, home-button,
 * network and link calls share. Setters from front-ends and tests change that state, and the host
 * calls answer from it, refusing without a side effect while the host is marked unavailable.
 * Opening a link first checks the address, then records it, and then launches it if the mode asks
 * for that. Nothing here takes a lock.
 */
#include "platform/services/host_bridge.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <thread>

#include "platform/engine/log.h"

#ifdef __EMSCRIPTEN__
namespace {
// The browser build opens an address in a new tab, cut off from the game's page.
EM_JS(int, tv_open_in_tab, (const char* url), {
  window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  return 1;
});
}  // namespace
#else
// POSIX leaves this declaration to the program; it passes the game's own environment on to the
// opener.
extern char** environ;
#endif

namespace tv {
namespace {

struct State {
  std::vector<std::string> toasts;
  Event<const std::string&> toastShown;
  bool homePressed = false;
  bool hostAvailable = true;
  bool listener = false;
  int resumes = 0;
  bool reachable = true;
  Links::Mode linkMode = Links::Mode::Record;
  std::vector<std::string> opened;
};

// Built on first use, so calls made during another file's static initialisation still find it
// constructed.
State& S() {
  static State s;
  return s;
}

}  // namespace

void HostBridge::ShowToast(const std::string& text) {
  // Stored before the event fires, so a listener that reads Toasts() already finds this text at
  // the end.
  S().toasts.push_back(text);
  Log::Info("toast: {}", text);
  S().toastShown(text);
}
const std::vector<std::string>& HostBridge::Toasts() { return S().toasts; }
Event<const std::string&>& HostBridge::toastShown() { return S().toastShown; }
void HostBridge::SetHomeButtonPressed(bool pressed) { S().homePressed = pressed; }
bool HostBridge::IsHomeButtonPressed() { return S().homePressed; }
bool HostBridge::StartHomeButtonListener() {
  if (!S().hostAvailable) return false;
  S().listener = true;
  return true;
}
bool HostBridge::homeButtonListenerStarted() { return S().listener; }
bool HostBridge::GetIsHomeButtonPressed(bool& pressed) {
  // On failure `pressed` keeps the caller's value, so the return value must be checked first.
  if (!S().hostAvailable) return false;
  pressed = S().homePressed;
  return true;
}
bool HostBridge::ResetIsHomeButtonPressed() {
  if (!S().hostAvailable) return false;
  S().homePressed = false;
  return true;
}
bool HostBridge::Resume() {
  if (!S().hostAvailable) return false;
  ++S().resumes;
  return true;
}
int HostBridge::resumeCalls() { return S().resumes; }
void HostBridge::SetHostAvailable(bool available) { S().hostAvailable = available; }

// Leaves the link mode and the opened addresses alone; Links::ResetForTests clears those.
void HostBridge::ResetForTests() {
  S().toasts.clear();
  S().toastShown.Clear();
  S().homePressed = false;
  S().hostAvailable = true;
  S().listener = false;
  S().resumes = 0;
  S().reachable = true;
}

NetworkReachability Network::reachability() {
  return S().reachable ? NetworkReachability::ReachableViaLocalArea : NetworkReachability::NotReachable;
}
void Network::SetReachable(bool reachable) { S().reachable = reachable; }

void Links::SetMode(Mode mode) { S().linkMode = mode; }

bool Links::IsAllowed(const std::string& url) {
  if (url.empty() || url.size() > 2048) return false;
  if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return false;
  auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // Something must follow the colon: "market:" has 7 characters, not more than 6 + 1, and is
  // refused.
  if (scheme == "market") return url.size() > colon + 1;
  if (scheme == "http" || scheme == "https") return url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
  return false;
}

bool Links::OpenURL(const std::string& url) {
  if (!IsAllowed(url)) {
    Log::Warn("refusing to open '{}': only http, https and market addresses are opened", url);
    return false;
  }
  // Recorded before the launch, so an address whose opener fails to start is still listed in
  // Opened().
  S().opened.push_back(url);
  if (S().linkMode == Mode::Record) return true;
#ifdef __EMSCRIPTEN__
  return tv_open_in_tab(url.c_str()) != 0;
#else
  // The opener gets the address as one argument; no shell ever sees it.
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  // The error comes back as the return value, not in errno. Zero means the opener started, not
  // that a page appeared.
  int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ);
  if (rc != 0) {
    Log::Warn("could not start xdg-open for '{}'", url);
    return false;
  }
  // The opener may run for as long as the browser does; a thread of its own waits for it, so the
  // game never blocks on it and no finished opener is left behind as a zombie.
  std::thread([pid] {
    int status = 0;
    // A signal can interrupt the wait before the child ends, so EINTR tries again; other errors
    // end the thread.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
#endif
}

const std::vector<std::string>& Links::Opened() { return S().opened; }
void Links::ResetForTests() {
  S().opened.clear();
  S().linkMode = Mode::Record;
}

}  // namespace tv
