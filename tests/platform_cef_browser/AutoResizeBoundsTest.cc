// Auto-resize's bounds: each content size the page reports becomes the size
// within the client's bounds, told once.
#include "gtest/gtest.h"
#include "ui/AutoResizeBounds.h"

namespace cef_webkit {
namespace {

TEST(AutoResizeBoundsTest, ContentSizesAreKeptWithinTheBounds) {
  struct Case {
    int width;
    int height;
    CefSize told;
  };
  // The client's extension bounds.
  const CefSize min(20, 20);
  const CefSize max(1000, 1000);
  // Width and height are clamped separately: 5000x10 has its width cut to 1000 and its height
  // raised to 20, so 1000x20 is told. The rows for 20x20 and 1000x1000 show that both limits are
  // themselves allowed sizes.
  const Case cases[] = {
      {400, 300, {400, 300}},   {0, 0, {20, 20}},         {19, 21, {20, 21}},
      {20, 20, {20, 20}},       {1000, 1000, {1000, 1000}}, {1001, 999, {1000, 999}},
      {5000, 10, {1000, 20}},   {10, 5000, {20, 1000}},
  };
  for (const Case& c : cases) {
    // A fresh object for each row, so that a size told for one row cannot silence the next.
    AutoResizeBounds bounds;
    ASSERT_TRUE(bounds.Enable(min, max));
    CefSize size;
    ASSERT_TRUE(bounds.Next(c.width, c.height, &size)) << c.width << "x" << c.height;
    EXPECT_EQ(size, c.told) << c.width << "x" << c.height;
  }
}

TEST(AutoResizeBoundsTest, EachSizeIsToldOnceAndOnlyWhileOn) {
  AutoResizeBounds bounds;
  CefSize size;
  EXPECT_FALSE(bounds.Next(400, 300, &size));
  ASSERT_TRUE(bounds.Enable(CefSize(20, 20), CefSize(1000, 1000)));
  EXPECT_TRUE(bounds.Next(400, 300, &size));
  EXPECT_FALSE(bounds.Next(400, 300, &size));
  // Two reports that clamp alike are one size.
  EXPECT_TRUE(bounds.Next(1200, 300, &size));
  // 1200 and 1300 both clamp to a width of 1000, so the second report is again 1000x300.
  EXPECT_FALSE(bounds.Next(1300, 300, &size));
  // A negative size is dropped, not clamped: clamping would give 20x300, which differs from the
  // last told 1000x300 and would be told.
  EXPECT_FALSE(bounds.Next(-1, 300, &size));
  bounds.Disable();
  EXPECT_FALSE(bounds.Next(500, 500, &size));
  // Enabled again, the page's present size is told again.
  ASSERT_TRUE(bounds.Enable(CefSize(20, 20), CefSize(1000, 1000)));
  // 1000x300 was also the last size told before Disable, so a true here shows that enabling
  // forgets it.
  EXPECT_TRUE(bounds.Next(1000, 300, &size));
  EXPECT_EQ(size, CefSize(1000, 300));
}

TEST(AutoResizeBoundsTest, BoundsThatHoldNoSizeAreRefused) {
  // Each row breaks one rule on one axis: a negative minimum, or a minimum above its maximum.
  const std::pair<CefSize, CefSize> refused[] = {
      {CefSize(-1, 20), CefSize(100, 100)},
      {CefSize(20, -1), CefSize(100, 100)},
      {CefSize(200, 20), CefSize(100, 100)},
      {CefSize(20, 200), CefSize(100, 100)},
  };
  for (const auto& bounds_case : refused) {
    AutoResizeBounds bounds;
    // Good bounds come first, so the refused call has to switch off what was on.
    ASSERT_TRUE(bounds.Enable(CefSize(20, 20), CefSize(100, 100)));
    EXPECT_FALSE(bounds.Enable(bounds_case.first, bounds_case.second));
    EXPECT_FALSE(bounds.enabled());
    CefSize size;
    // 50x50 fits the earlier bounds, so a false shows they are no longer in force.
    EXPECT_FALSE(bounds.Next(50, 50, &size));
  }
  AutoResizeBounds exact;
  // A minimum equal to the maximum is accepted, even at zero: 300x300 then becomes 0x0 and is
  // still told.
  EXPECT_TRUE(exact.Enable(CefSize(0, 0), CefSize(0, 0)));
  CefSize size;
  ASSERT_TRUE(exact.Next(300, 300, &size));
  EXPECT_EQ(size, CefSize(0, 0));
}

}  // namespace
}  // namespace cef_webkit
