/*
 * Checks that modules are created from registered factories sorted by order value, then by name,
 * and that one phase runs through all of them before the next begins. The factories register
 * during static initialisation, and their modules write to one shared log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"

using namespace tv;

namespace {

// Built on first use, so it doesn't depend on static initialisation order.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// N is never read; it only gives each registration its own module type.
template <int N>
struct Named : EngineModule {
  explicit Named(const char* n) : name(n) {}
  const char* name;
  void OnInput() override { Log().push_back(std::string(name) + ".input"); }
  void OnTweens(float, float) override { Log().push_back(std::string(name) + ".tweens"); }
};

// Registered against the order of their order values (two share a value and go by name), as static
// initialisers in different files may run.
const bool kLate = RegisterModuleFactory(20, "test late", [](Engine& e) { e.AddModule<Named<1>>("late"); });
const bool kTieB = RegisterModuleFactory(15, "test tie b", [](Engine& e) { e.AddModule<Named<2>>("b"); });
const bool kTieA = RegisterModuleFactory(15, "test tie a", [](Engine& e) { e.AddModule<Named<3>>("a"); });
const bool kEarly = RegisterModuleFactory(10, "test early", [](Engine& e) { e.AddModule<Named<4>>("early"); });

TEST(ModuleOrder, ModulesRunByTheirOrderValueNotByRegistration) {
  const std::vector<std::string> names = RegisteredModules();
  EXPECT_EQ(names, (std::vector<std::string>{"test early", "test tie a", "test tie b", "test late"}));
  Log().clear();
  Engine engine;
  engine.Step();
  EXPECT_EQ(Log(), (std::vector<std::string>{"early.input", "a.input", "b.input", "late.input", "early.tweens",
                                             "a.tweens", "b.tweens", "late.tweens"}));
}

TEST(ModuleOrder, ANameIsRegisteredOnce) {
  // The name alone decides: order 1 differs from the earlier 20, yet the call still throws.
  EXPECT_THROW(RegisterModuleFactory(1, "test late", [](Engine&) {}), std::logic_error);
}

}  // namespace
