// Fitting frames into views at awkward ratios: every pixel opaque, and the
// sizes that trip libyuv's box scaler drawn without it stopping the process.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FrameConversion.h"
#include "gtest/gtest.h"

namespace {

// Opaque pixels that vary, as a converted frame has them (B, G, R, A).
std::vector<uint8_t> OpaqueFrame(int w, int h) {
  std::vector<uint8_t> pixels(size_t(w) * h * 4);
  for (size_t i = 0; i < pixels.size() / 4; ++i) {
    pixels[i * 4] = static_cast<uint8_t>(i * 7);
    pixels[i * 4 + 1] = static_cast<uint8_t>(i * 13 + 40);
    pixels[i * 4 + 2] = static_cast<uint8_t>(200 - i % 150);
    pixels[i * 4 + 3] = 255;
  }
  return pixels;
}

// The view as the drawing makes it: zeroed, then fitted.
std::vector<uint8_t> Fit(const std::vector<uint8_t>& frame, int sw, int sh, int dw, int dh,
                         bool clip) {
  std::vector<uint8_t> view(size_t(dw) * dh * 4, 0);
  if (clip)
    frame_conversion::ScaleToFitWithClip(view.data(), dw, dh, frame.data(), sw, sh);
  else
    frame_conversion::ScaleToFit(view.data(), dw, dh, frame.data(), sw, sh);
  return view;
}

struct RatioCase {
  const char* name;
  int sw, sh, dw, dh;
  bool clip;
};

const RatioCase kRatioCases[] = {
    // 4:1 across and 6:1 down once fitted: the shapes that trip the scaler.
    {"quarter_across_sixth_down", 56, 6, 14, 30, false},
    {"wide_strip_in_a_square", 400, 6, 100, 100, false},
    {"one_pixel_result", 4, 6, 1, 9, false},
    // Rounded box sums.
    {"down_by_1_6", 64, 36, 40, 22, false},
    {"down_by_3_3", 100, 100, 33, 33, false},
    {"down_by_4_3", 30, 30, 7, 7, false},
    {"up_by_2", 64, 36, 128, 72, false},
    {"up_by_1_3_with_bars", 32, 24, 41, 24, false},
    {"column_into_a_row", 3, 300, 300, 3, false},
    {"row_into_a_column", 300, 3, 7, 300, false},
    {"clip_square", 64, 36, 20, 20, true},
    {"clip_odd", 33, 17, 5, 29, true},
    {"clip_up", 16, 9, 50, 50, true},
};

class FrameScalingTest : public ::testing::TestWithParam<RatioCase> {};

TEST_P(FrameScalingTest, EveryPixelIsOpaque) {
  const RatioCase& c = GetParam();
  const std::vector<uint8_t> view =
      Fit(OpaqueFrame(c.sw, c.sh), c.sw, c.sh, c.dw, c.dh, c.clip);
  for (size_t i = 0; i < view.size() / 4; ++i) {
    ASSERT_EQ(view[i * 4 + 3], 255) << "pixel " << i % c.dw << ", " << i / c.dw;
  }
}

INSTANTIATE_TEST_SUITE_P(Ratios, FrameScalingTest, ::testing::ValuesIn(kRatioCases),
                         [](const ::testing::TestParamInfo<RatioCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(BoxScalerTripTest, OnlyQuarterWidthWithOddHalfRatiosDown) {
  struct Case {
    int sw, sh, w, h;
    bool trips;
  };
  const Case cases[] = {
      {56, 6, 14, 1, true},    {400, 6, 100, 1, true}, {8, 20, 2, 2, true},
      {4, 14, 1, 1, true},     {8, 2, 2, 1, false},    {8, 4, 2, 1, false},
      {8, 12, 2, 3, false},    {8, 8, 2, 1, false},    {9, 6, 2, 1, false},
      {8, 7, 2, 1, false},     {6, 8, 1, 1, false},    {56, 6, 14, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " +
                 std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(frame_conversion::TripsBoxScaler(c.sw, c.sh, c.w, c.h), c.trips);
  }
}

// The detour still averages boxes: on smooth ramps each view pixel of a
// 4:1, 6:1 fit is the mean of its 4 x 6 block of the frame.
TEST(BoxScalerTripTest, DetourAveragesTheSameBoxes) {
  const int sw = 56, sh = 6, dw = 14, dh = 30;
  std::vector<uint8_t> frame(size_t(sw) * sh * 4);
  for (int r = 0; r < sh; ++r)
    for (int c = 0; c < sw; ++c) {
      uint8_t* pixel = &frame[(size_t(r) * sw + c) * 4];
      pixel[0] = static_cast<uint8_t>(10 + c * 4);
      pixel[1] = static_cast<uint8_t>(20 + r * 30);
      pixel[2] = static_cast<uint8_t>(250 - c * 2 - r * 5);
      pixel[3] = 255;
    }
  const std::vector<uint8_t> view = Fit(frame, sw, sh, dw, dh, false);
  const int y = dh / 2;  // the one scaled row, centred
  for (int x = 0; x < dw; ++x)
    for (int channel = 0; channel < 3; ++channel) {
      int sum = 0;
      for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c) sum += frame[(size_t(r) * sw + x * 4 + c) * 4 + channel];
      EXPECT_NEAR(view[(size_t(y) * dw + x) * 4 + channel], sum / 24.0, 2.0)
          << "x " << x << ", channel " << channel;
    }
}

}  // namespace
