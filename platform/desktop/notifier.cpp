/*
 * Passes title and body pairs to a worker thread that shows them through libnotify. Callers only
 * change shared state under mutex_ and signal wake_; Run takes one request per pass and calls the
 * library with the lock released.
 */
#include "platform/desktop/notifier.h"

#include <libnotify/notify.h>

#include <cstdlib>
#include <vector>

#include "platform/engine/log.h"

namespace desktop {

Notifier::Notifier() {
  // No session bus: asking would start one (or wait for it); there is simply no service.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  available_ = bus && *bus;
  if (!available_) {
    tv::Log::Info("notifications: no session bus, reminders are not shown on this desktop");
    return;
  }
  // Started last, once available_ has its final value, which is why that flag is read without the
  // lock.
  thread_ = std::thread([this] { Run(); });
}

Notifier::~Notifier() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // No thread was started without a bus, hence the check.
  if (thread_.joinable()) thread_.join();
}

// True means queued; only shown_ counts what the service accepted.
bool Notifier::Show(const std::string& title, const std::string& body) {
  if (!available_) return false;
  {
    std::lock_guard lock(mutex_);
    queue_.emplace_back(title, body);
  }
  wake_.notify_all();
  return true;
}

void Notifier::HideAll() {
  if (!available_) return;
  {
    std::lock_guard lock(mutex_);
    hide_ = true;
  }
  wake_.notify_all();
}

int Notifier::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

void Notifier::Run() {
  if (!notify_init("Tarnvale")) {
    tv::Log::Info("notifications: the notification library could not start");
    return;
  }
  std::vector<NotifyNotification*> open;
  bool warned = false;
  for (;;) {
    std::pair<std::string, std::string> next;
    bool hide = false;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || hide_ || !queue_.empty(); });
      // Stopping leaves the loop at once, without showing what is still queued.
      if (stop_) break;
      hide = hide_;
      hide_ = false;
      // Hiding goes first and takes a pass of its own; queued messages wait for the next one.
      if (!hide) {
        next = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (hide) {
      for (NotifyNotification* n : open) {
        notify_notification_close(n, nullptr);
        g_object_unref(n);
      }
      open.clear();
      continue;
    }
    NotifyNotification* n = notify_notification_new(next.first.c_str(), next.second.c_str(), "applications-games");
    GError* error = nullptr;
    if (notify_notification_show(n, &error)) {
      // The worker keeps its reference so that a later hide can close this notification.
      open.push_back(n);
      std::lock_guard lock(mutex_);
      ++shown_;
    } else {
      if (!warned) tv::Log::Info("notifications: no notification service ({})", error ? error->message : "unknown");
      warned = true;
      if (error) g_error_free(error);
      g_object_unref(n);
    }
  }
  // Only the references are dropped here; nothing is closed.
  for (NotifyNotification* n : open) g_object_unref(n);
  notify_uninit();
}

}  // namespace desktop
