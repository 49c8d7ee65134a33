#pragma once
// The host around the game: on-screen toasts, the home-button flag, network reachability and
// opening links. Headless runs record everything; the desktop front-end listens to the events and
// shows toasts in the window.

#include <string>
#include <vector>

#include "platform/engine/event.h"

namespace tv {

class HostBridge {
 public:
  // A short message shown over the game for a moment (a log line when headless).
  static void ShowToast(const std::string& text);
  static const std::vector<std::string>& Toasts();
  static Event<const std::string&>& toastShown();

  // Set when the window is minimised (the phone's home button); the app-resume rules read it.
  static void SetHomeButtonPressed(bool pressed);
  static bool IsHomeButtonPressed();

  // The native host activity. Each call returns false when the host cannot be reached; the call then
  // did nothing and the caller stops. On the desktop the host is the window: minimising it is the
  // home button.
  static bool StartHomeButtonListener();
  static bool homeButtonListenerStarted();
  static bool GetIsHomeButtonPressed(bool& pressed);
  static bool ResetIsHomeButtonPressed();
  static bool Resume();
  static int resumeCalls();
  // Tests: the host class is missing.
  static void SetHostAvailable(bool available);

  static void ResetForTests();
};

enum class NetworkReachability { NotReachable, ReachableViaCarrier, ReachableViaLocalArea };

class Network {
 public:
  static NetworkReachability reachability();
  static bool IsReachable() { return reachability() != NetworkReachability::NotReachable; }
  // Front-ends and scenarios switch the network on and off.
  static void SetReachable(bool reachable);
};

// Opening pages outside the game. Only http, https and market addresses are accepted; the desktop
// opener is started with an argument vector (never through a shell), and headless runs only record.
class Links {
 public:
  enum class Mode { Record, Launch };
  static void SetMode(Mode mode);
  // Returns false (and opens nothing) for an address of any other scheme or with control characters.
  static bool OpenURL(const std::string& url);
  static bool IsAllowed(const std::string& url);
  static const std::vector<std::string>& Opened();
  static void ResetForTests();
};

}  // namespace tv
