#pragma once
// Reminders on the desktop: due local notifications go to the freedesktop notification service
// (libnotify) from a worker thread of their own, so a slow or absent service never holds the
// window. Without a session bus or a service, nothing fails: the reminder is reported as not
// shown and one log line says why.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace desktop {

class Notifier {
 public:
  Notifier();
  ~Notifier();
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  // Whether a session bus is there to ask (checked once).
  bool available() const { return available_; }
  // Queues a notification; false when no service can take it.
  bool Show(const std::string& title, const std::string& body);
  // Closes the notifications this process showed.
  void HideAll();
  int shown() const;

 private:
  void Run();
  bool available_ = false;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<std::string, std::string>> queue_;
  bool hide_ = false, stop_ = false;
  int shown_ = 0;
  std::thread thread_;
};

}  // namespace desktop
