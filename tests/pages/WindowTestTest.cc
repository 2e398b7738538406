// The window page's position request: its numbers, read safely.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "window_test.h"

namespace {

// Checks with a table of requests how the numbers after the position request's name are read.
TEST(WindowTestTest, PositionNumbersAreReadAfterTheNameAndClamped) {
  struct Case {
    const char* request;
    std::vector<int> numbers;
  };
  // Reading stops at the first part that does not fit: the space after 20 ends the second row at
  // {10, 20}. The character after the name is skipped, so its "-" is no sign, while ":-5" gives
  // -5.
  const Case cases[] = {
      {"WindowTest.Position:10,20,300,400", {10, 20, 300, 400}},
      {"WindowTest.Position- 10, 20 ,300,400", {10, 20}},
      {"WindowTest.Position:-5,0,50,50", {-5, 0, 50, 50}},
      {"WindowTest.Position:1,2,3", {1, 2, 3}},
      {"WindowTest.Position:99999999999999999999,1,2,3", {1000000, 1, 2, 3}},
      {"WindowTest.Position:-99999999999999999999,1,2,3", {-1000000, 1, 2, 3}},
      {"WindowTest.Position:a,1,2,3", {}},
      {"WindowTest.Position:", {}},
      {"WindowTest.Position", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.numbers, client::window_test::ParsePositionNumbers(c.request)) << c.request;
}

}  // namespace
