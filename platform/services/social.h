#pragma once
// The social SDK (initialise, is-initialised, app activations) and the push-messaging client
// (token and message events). Neither talks to anyone on the desktop: the SDK initialises in the
// next dispatcher drain and counts the activations it is told of; nothing ever sends a message.

#include <functional>
#include <string>

#include "platform/engine/event.h"

namespace tv {

class SocialSdk {
 public:
  // `done` runs on the main thread once the SDK is up.
  static void Init(std::function<void()> done);
  static bool IsInitialized();
  static void ActivateApp();
  static int activations();
  static void ResetForTests();
};

class Messaging {
 public:
  // Subscribed from any thread before anything is raised; raised on the main thread.
  static Event<const std::string&>& tokenReceived();
  static Event<const std::string&>& messageReceived();
  static void ResetForTests();
};

}  // namespace tv
