// Images and 2D contexts share and reuse pixel memory: a full-size paint
// takes the image's memory over, and freed memory serves later images.
// What a program sees must stay as if every paint copied.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "PixelBuffer.h"
#include "Runtime.h"
#include "gtest/gtest.h"
#include "ppapi/cpp/graphics_2d.h"
#include "ppapi/cpp/image_data.h"

namespace {

const pp::Size kSize(64, 32);

pp::ImageData FilledImage(const pp::Size& size, uint8_t value) {
  pp::ImageData image(pp::InstanceHandle(1), PP_IMAGEDATAFORMAT_BGRA_PREMUL, size, true);
  if (!image.is_null())
    std::memset(image.data(), value, size_t(image.stride()) * size.height());
  return image;
}

bool AllBytes(const pp::ImageData& image, uint8_t value) {
  const uint8_t* at = static_cast<const uint8_t*>(image.data());
  const size_t bytes = size_t(image.stride()) * image.size().height();
  return std::all_of(at, at + bytes, [value](uint8_t b) { return b == value; });
}

TEST(PixelMemoryTest, ZeroedImagesAreZeroWhenTheirMemoryIsReused) {
  pp::Graphics2D context(pp::InstanceHandle(1), kSize, true);
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE(frame);
    pp::ImageData image(pp::InstanceHandle(1), PP_IMAGEDATAFORMAT_BGRA_PREMUL, kSize, true);
    ASSERT_FALSE(image.is_null());
    EXPECT_TRUE(AllBytes(image, 0));
    std::memset(image.data(), 0xab, size_t(image.stride()) * kSize.height());
    // The context takes this memory and lets go of the previous frame's.
    context.PaintImageData(image, pp::Point(0, 0));
  }
}

TEST(PixelMemoryTest, LaterPaintsLeaveATakenImageAlone) {
  pp::Graphics2D context(pp::InstanceHandle(1), kSize, true);
  struct Later {
    const char* name;
    pp::Size size;
    pp::Point at;
  };
  const Later cases[] = {
      {"part of the context", pp::Size(8, 8), pp::Point(4, 4)},
      {"whole context again", kSize, pp::Point(0, 0)},
      {"shifted full size", kSize, pp::Point(1, 0)},
  };
  for (const Later& later : cases) {
    SCOPED_TRACE(later.name);
    pp::ImageData first = FilledImage(kSize, 0x11);
    context.PaintImageData(first, pp::Point(0, 0));
    pp::ImageData second = FilledImage(later.size, 0x22);
    context.PaintImageData(second, later.at);
    EXPECT_TRUE(AllBytes(first, 0x11));
  }
}

TEST(PixelMemoryTest, FlushStopsFollowingAnImageThatLivesOn) {
  pp::internal::Surface2D surface;
  std::shared_ptr<pp::internal::PixelBuffer> image = pp::internal::PixelBuffer::Zeroed(64);
  std::memset(image->data(), 0x33, 64);
  surface.pixels = image;
  surface.borrowed = true;
  surface.Settle();
  ASSERT_NE(surface.pixels, image);
  std::memset(image->data(), 0x44, 64);
  EXPECT_EQ(surface.pixels->data()[0], 0x33);

  // Without another holder there is nothing to copy.
  surface.borrowed = true;
  const pp::internal::PixelBuffer* own = surface.pixels.get();
  surface.Settle();
  EXPECT_EQ(surface.pixels.get(), own);
}

}  // namespace
