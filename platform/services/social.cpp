/*
 * Keeps the social SDK's state in process-wide atomics, set up through a posted main-thread task,
 * and hands out two shared messaging events.
 */
#include "platform/services/social.h"

#include <atomic>

#include "platform/engine/dispatcher.h"

namespace tv {
namespace {
std::atomic<bool> g_initialized{false};
std::atomic<int> g_activations{0};
}  // namespace

void SocialSdk::Init(std::function<void()> done) {
  MainThreadDispatcher::Post([done = std::move(done)] {
    // Set before `done` runs, so a callback that asks IsInitialized() already gets true.
    g_initialized = true;
    if (done) done();
  });
}
bool SocialSdk::IsInitialized() { return g_initialized; }
void SocialSdk::ActivateApp() { ++g_activations; }
int SocialSdk::activations() { return g_activations; }
void SocialSdk::ResetForTests() {
  g_initialized = false;
  g_activations = 0;
}

Event<const std::string&>& Messaging::tokenReceived() {
  // Built on the first call, so static initialisers elsewhere can already subscribe.
  static Event<const std::string&> e;
  return e;
}
Event<const std::string&>& Messaging::messageReceived() {
  static Event<const std::string&> e;
  return e;
}
void Messaging::ResetForTests() {
  // The event objects themselves stay, so references handed out earlier remain valid.
  tokenReceived().Clear();
  messageReceived().Clear();
}

}  // namespace tv
