// Where the planes of a header lie, and which headers are refused.
#include "SharedFrameLayout.h"
#include "gtest/gtest.h"

namespace {

using shared_frame::IsUsable;
using shared_frame::kRegionSize;
using shared_frame::PlaneOffsets;

TEST(FrameLayoutTest, PlanesOfAVgaFrame) {
  PlaneOffsets at;
  ASSERT_TRUE(IsUsable(640, 480, 640, 320, 320, kRegionSize, &at));
  EXPECT_EQ(at.y, 36u);
  EXPECT_EQ(at.u, 307236u);
  EXPECT_EQ(at.v, 384036u);
  EXPECT_EQ(at.end, 460836u);
}

TEST(FrameLayoutTest, FrameEndingExactlyAtTheRegionEndIsUsable) {
  // Width 2, so each chroma row is one byte; the V plane's last byte is the
  // region's last byte when the Y stride takes up the rest.
  const int32_t height = 2;
  // end = 36 + 2 * ys + (2 * 1) / 2 + 1 = 38 + 2 * ys  ->  ys = (size - 38) / 2
  const int32_t y_stride = static_cast<int32_t>((kRegionSize - 38) / 2);
  PlaneOffsets at;
  ASSERT_TRUE(IsUsable(2, height, y_stride, 1, 1, kRegionSize, &at));
  EXPECT_EQ(at.end, kRegionSize);
  EXPECT_FALSE(IsUsable(2, height, y_stride + 1, 1, 1, kRegionSize));
}

TEST(FrameLayoutTest, RefusedHeaders) {
  struct Case {
    const char* name;
    int32_t w, h, ys, us, vs;
  };
  const Case cases[] = {
      {"zero width", 0, 480, 640, 320, 320},
      {"zero height", 640, 0, 640, 320, 320},
      {"negative width", -640, 480, 640, 320, 320},
      {"negative height", 640, -480, 640, 320, 320},
      {"Y stride below width", 640, 480, 639, 320, 320},
      {"U stride below half width, odd width", 641, 480, 641, 320, 321},
      {"V stride below half width, odd width", 641, 480, 641, 321, 320},
      {"negative strides", 640, 480, -640, -320, -320},
      {"planes past the region", 4096, 2048, 4096, 2048, 2048},
      {"products past 32 bits", 2, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff},
      {"largest values", 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff},
  };
  for (const Case& c : cases)
    EXPECT_FALSE(IsUsable(c.w, c.h, c.ys, c.us, c.vs, kRegionSize)) << c.name;
}

TEST(FrameLayoutTest, UserNumbersThatNameFiles) {
  const char* accepted[] = {"", "1001", "ab-CD_9"};
  const char* refused[] = {"a/b", "..", "a b", "a.b", "a\\b", "\xc3\xa9", "a\nb"};
  for (const char* user : accepted) EXPECT_TRUE(shared_frame::IsAcceptableUserNumber(user)) << user;
  for (const char* user : refused) EXPECT_FALSE(shared_frame::IsAcceptableUserNumber(user)) << user;
}

}  // namespace
