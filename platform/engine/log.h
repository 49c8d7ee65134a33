#pragma once
// The engine log. Game code writes debug lines here; start-up can switch it off as a whole.

#include <spdlog/spdlog.h>

namespace tv::Log {

void SetEnabled(bool enabled);
bool Enabled();
// Routes log lines to stderr (default) or drops them; tests may capture them with a callback.
void SetCapture(std::function<void(const std::string&)> sink);

template <class... A>
void Info(spdlog::format_string_t<A...> fmt, A&&... args) {
  if (Enabled()) spdlog::info(fmt, std::forward<A>(args)...);
}
template <class... A>
void Warn(spdlog::format_string_t<A...> fmt, A&&... args) {
  if (Enabled()) spdlog::warn(fmt, std::forward<A>(args)...);
}
// Errors are reported even with the log switched off: they are for the person running the game.
template <class... A>
void Error(spdlog::format_string_t<A...> fmt, A&&... args) {
  spdlog::error(fmt, std::forward<A>(args)...);
}

}  // namespace tv::Log
