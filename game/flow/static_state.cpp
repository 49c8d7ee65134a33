#include "game/flow/static_state.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace game {
namespace {
// Keyed by owner, so the resets run in name order whatever the order of static initialisation.
std::map<std::string, void (*)()>& Registry() {
  static std::map<std::string, void (*)()> r;
  return r;
}
}  // namespace

bool RegisterStaticReset(const char* owner, void (*reset)()) {
  if (!reset) throw std::logic_error(std::string("static reset without a function: ") + owner);
  if (!Registry().emplace(owner, reset).second)
    throw std::logic_error(std::string("static reset registered twice: ") + owner);
  return true;
}

void ResetStatics() {
  for (const auto& [owner, reset] : Registry()) reset();
}

std::vector<std::string> StaticResetOwners() {
  std::vector<std::string> out;
  for (const auto& [owner, reset] : Registry()) out.push_back(owner);
  return out;
}

}  // namespace game
