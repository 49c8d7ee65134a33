#include <gtest/gtest.h>

#include "platform/engine/engine.h"

namespace {

// Every module the game links runs in the order the engine states (module_order in engine.h): the
// physics grid follows moved colliders before the UI routes the frame's pointers, the UI lays out
// canvases before the tweens step, the ad network's callbacks come before remote configuration's.
TEST(EngineModules, TheGameRunsTheEnginesModulesInTheirStatedOrder) {
  EXPECT_EQ(tv::RegisteredModules(),
            (std::vector<std::string>{"physics", "ui", "tweens", "ad network", "remote config"}));
}

}  // namespace
