/*
 * Checks the table that ties layer names to indices and bit masks. The table is static and shared
 * by the whole process, so the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include "platform/physics/layer_mask.h"

using namespace tv;

namespace {

struct LayerNames : ::testing::Test {
  LayerNames() { LayerMask::ResetNames(); }
  ~LayerNames() override { LayerMask::ResetNames(); }
};

TEST_F(LayerNames, NamesMapToIndicesAndMasks) {
  EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
  EXPECT_EQ(LayerMask::LayerToName(0), "Default");
  LayerMask::SetLayerName(8, "Runner");
  LayerMask::SetLayerName(31, "Top");
  EXPECT_EQ(LayerMask::NameToLayer("Runner"), 8);
  EXPECT_EQ(LayerMask::LayerToName(31), "Top");
  EXPECT_EQ(LayerMask::GetMask({"Runner", "Default"}), (1 << 8) | 1);
  // Layer 31 is the sign bit, so the shift is done unsigned and the mask is negative as an int.
  EXPECT_EQ(LayerMask::GetMask({"Top"}), int(1u << 31));
  // An unknown name adds no bit and does not spoil the others.
  EXPECT_EQ(LayerMask::GetMask({"Nowhere", "Runner"}), 1 << 8);
  EXPECT_EQ(LayerMask::GetMask({}), 0);
  EXPECT_EQ(LayerMask::NameToLayer("Nowhere"), -1);
  EXPECT_EQ(LayerMask::NameToLayer(""), -1) << "unnamed layers are not found by an empty name";
  EXPECT_EQ(LayerMask::LayerToName(32), "");
  EXPECT_EQ(LayerMask::LayerToName(-1), "");

  // An empty name frees the layer, and its old name is no longer found.
  LayerMask::SetLayerName(8, "");
  EXPECT_EQ(LayerMask::NameToLayer("Runner"), -1);
  LayerMask m = LayerMask::GetMask({"Top"});
  EXPECT_EQ(int(m), int(1u << 31));
}

TEST_F(LayerNames, BadNamesAreRefused) {
  EXPECT_THROW(LayerMask::SetLayerName(32, "x"), std::out_of_range);
  EXPECT_THROW(LayerMask::SetLayerName(-1, "x"), std::out_of_range);
  EXPECT_THROW(LayerMask::SetLayerName(0, "Ground"), std::invalid_argument);
  LayerMask::SetLayerName(5, "Door");
  // Two layers may not share a name, as NameToLayer can return only one index.
  EXPECT_THROW(LayerMask::SetLayerName(6, "Door"), std::invalid_argument);
  LayerMask::SetLayerName(5, "Door");  // naming a layer again with its own name is fine
  EXPECT_EQ(LayerMask::NameToLayer("Door"), 5);
}

}  // namespace
