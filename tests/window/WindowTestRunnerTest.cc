// The window runner's fitting of requested bounds into the work area.
#include "WindowTestRunner.h"
#include "gtest/gtest.h"

namespace window_test {
namespace {

TEST(WindowTestRunnerTest, BoundsAreFittedIntoTheWorkArea) {
  // A work area below a 22-point menu bar.
  const CefRect display(0, 22, 1440, 878);
  const struct {
    CefRect requested;
    CefRect fitted;
  } cases[] = {
      {CefRect(0, 0, 800, 600), CefRect(0, 22, 800, 600)},        // top-left of the area
      {CefRect(10, 10, 50, 40), CefRect(10, 32, 100, 100)},       // the 100 minimum
      {CefRect(300, 0, 2000, 600), CefRect(0, 22, 1440, 600)},    // wider than the area
      {CefRect(1000, 0, 800, 600), CefRect(640, 22, 800, 600)},   // moved left to end there
      {CefRect(-50, -50, 800, 600), CefRect(0, 22, 800, 600)},    // clamped origin
      {CefRect(0, 500, 800, 600), CefRect(0, 300, 800, 600)},     // moved up to end there
  };
  for (const auto& c : cases) {
    CefRect window = c.requested;
    client::window_test::WindowTestRunner::ModifyBounds(display, window);
    EXPECT_EQ(c.fitted, window) << c.requested.x << "," << c.requested.y << " "
                                << c.requested.width << "x" << c.requested.height;
  }
}

}  // namespace
}  // namespace window_test
