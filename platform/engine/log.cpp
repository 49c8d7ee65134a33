/*
 * Holds the on/off switch and makes a stderr logger spdlog's default during static initialisation.
 * SetCapture swaps that default for one that feeds a callback, and an empty function puts the
 * earlier logger back.
 */
#include "platform/engine/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <mutex>

namespace tv::Log {
namespace {

bool g_enabled = true;

// Log lines go to stderr, so a program's report on stdout (JSON probes, bot results) stays clean.
[[maybe_unused]] const bool g_stderrDefault = [] {
  auto logger = spdlog::stderr_color_mt("tarnvale");
  spdlog::set_default_logger(logger);
  return true;
}();

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  explicit CaptureSink(std::function<void(const std::string&)> fn) : fn_(std::move(fn)) {}

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // Passes the bare message without pattern text; base_sink's mutex is held here, so fn_ must
    // not log back into this sink.
    fn_(std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}

 private:
  std::function<void(const std::string&)> fn_;
};

}  // namespace

void SetEnabled(bool enabled) { g_enabled = enabled; }
bool Enabled() { return g_enabled; }

void SetCapture(std::function<void(const std::string&)> sink) {
  // Taken once, on the first call, so repeated captures cannot replace what gets restored.
  static std::shared_ptr<spdlog::logger> original = spdlog::default_logger();
  if (sink) {
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("capture", std::make_shared<CaptureSink>(std::move(sink))));
  } else {
    spdlog::set_default_logger(original);
  }
}

}  // namespace tv::Log
