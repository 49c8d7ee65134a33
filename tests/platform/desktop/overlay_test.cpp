/*
 * Checks how OverlayStack takes pointer input, closes overlays and times its toast. Pointer phases
 * are 0 for press, 1 for move and 2 for release, and a close needs both press and release on the
 * close control. While an overlay is open HandlePointer returns true, which keeps the event from
 * the game.
 */
#include <gtest/gtest.h>

#include "platform/desktop/overlay.h"

namespace desktop {
namespace {

constexpr int kW = 540, kH = 960;

tv::Vec2 CloseCentre() {
  tv::Vec2 mn, mx;
  OverlayStack::CloseRect(kW, kH, mn, mx);
  return (mn + mx) * 0.5f;
}

TEST(OverlayStack, TakesEveryPointerEventAndClosesOnATapOfItsCloseControl) {
  OverlayStack s;
  EXPECT_FALSE(s.HandlePointer(0, {10, 10}, kW, kH)) << "nothing open: the game gets the pointer";
  int closed = 0;
  s.Show(Overlay{.title = "Interstitial", .body = "A test creative", .onClose = [&] { ++closed; }});
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.top()->badge, "TEST AD");

  // A press elsewhere and a release on the close control is no tap on it.
  EXPECT_TRUE(s.HandlePointer(0, {10, 900}, kW, kH));
  EXPECT_TRUE(s.HandlePointer(2, CloseCentre(), kW, kH));
  EXPECT_EQ(closed, 0);
  EXPECT_FALSE(s.empty());

  // Press and release on it closes, once.
  EXPECT_TRUE(s.HandlePointer(0, CloseCentre(), kW, kH));
  EXPECT_TRUE(s.HandlePointer(1, CloseCentre() + tv::Vec2(3, 0), kW, kH));
  EXPECT_TRUE(s.HandlePointer(2, CloseCentre(), kW, kH));
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(s.empty());
  EXPECT_FALSE(s.HandlePointer(2, CloseCentre(), kW, kH));
  EXPECT_EQ(closed, 1);
}

TEST(OverlayStack, ClosesTheTopOverlayFirstAndByIdOnRequest) {
  OverlayStack s;
  std::string order;
  // The id is kept so that A can be closed directly later; Close runs onClose just as a tap does.
  int a = s.Show(Overlay{.title = "A", .body = "", .onClose = [&] { order += "A"; }});
  s.Show(Overlay{.title = "B", .body = "", .onClose = [&] { order += "B"; }});
  EXPECT_EQ(s.top()->title, "B");
  s.HandlePointer(0, CloseCentre(), kW, kH);
  s.HandlePointer(2, CloseCentre(), kW, kH);
  EXPECT_EQ(order, "B");
  EXPECT_TRUE(s.Close(a));
  EXPECT_FALSE(s.Close(a)) << "already closed";
  EXPECT_EQ(order, "BA");
}

TEST(OverlayStack, ToastsShowForTheirTimeAndANewOneReplacesTheOld) {
  OverlayStack s;
  s.ShowToast("No internet connection", 1.0f);
  EXPECT_TRUE(s.toastVisible());
  s.Advance(0.6f);
  s.ShowToast("Not enough coins", 1.0f);
  EXPECT_EQ(s.toastText(), "Not enough coins");
  // The first toast would have run out here, at 1.2 s. The second has 0.4 s left, which the 0.5 s
  // step below uses up.
  s.Advance(0.6f);
  EXPECT_TRUE(s.toastVisible()) << "the new toast has its own time";
  s.Advance(0.5f);
  EXPECT_FALSE(s.toastVisible());
}

}  // namespace
}  // namespace desktop
