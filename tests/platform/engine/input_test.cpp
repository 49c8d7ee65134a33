#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"

using namespace tv;

// A quick tap queued as press and release before one frame: the press shows in that frame and the
// release in the next, so code polling down/up sees both.
TEST(Input, PressAndReleaseInOneBatchSpanTwoFrames) {
  Engine e;
  Input::QueuePointerDown({100, 200});
  Input::QueuePointerMove({150, 200});
  Input::QueuePointerUp({150, 200});
  e.Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(150, 200));
  e.Step();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  e.Step();
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST(Input, ReleaseThenNewPressKeepTheirOrderAcrossFrames) {
  Engine e;
  Input::QueuePointerDown({10, 10});
  e.Step();
  Input::QueuePointerUp({10, 10});
  Input::QueuePointerDown({300, 40});
  e.Step();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  e.Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(300, 40));
}

TEST(Input, KeyDownAndUpInOneBatchSpanTwoFrames) {
  Engine e;
  Input::QueueKey(KeyCode::Escape, true);
  Input::QueueKey(KeyCode::Escape, false);
  e.Step();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Escape));
  e.Step();
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
}

// A second finger counts as a touch with the first (even one the window reported as a mouse), leaves
// the primary pointer's position and buttons alone, and still counts in the frame it lifts.
TEST(Input, SecondFingerCountsWithTheFirstAndLeavesItsPointerAlone) {
  Engine e;
  Input::QueuePointerDown({100, 200});
  e.Step();
  EXPECT_EQ(Input::touchCount(), 0);  // a mouse press
  Input::QueueSecondPointerDown({300, 400});
  Input::QueueSecondPointerUp({300, 400});  // lands in the next frame
  e.Step();
  EXPECT_EQ(Input::touchCount(), 2);
  EXPECT_TRUE(Input::secondPointerHeld());
  EXPECT_EQ(Input::secondPointerPosition(), Vec2(300, 400));
  EXPECT_EQ(Input::mousePosition(), Vec2(100, 200));
  EXPECT_TRUE(Input::GetMouseButton(0));
  e.Step();
  EXPECT_FALSE(Input::secondPointerHeld());
  EXPECT_EQ(Input::touchCount(), 2);  // lifted this frame
  e.Step();
  EXPECT_EQ(Input::touchCount(), 0);
  // Alone, the second finger is one touch.
  Input::QueuePointerUp({100, 200});
  Input::QueueSecondPointerDown({10, 10});
  e.Step();
  e.Step();
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_EQ(Input::touchCount(), 1);
}
