// A producer's shared frame: the input's first three bytes pick the view
// (width, height, and whether it is cropped or barred, RGBA or BGRA); the
// rest is the region as the producer writes it, header first. What the
// header lets through is converted and fitted into the view as each draw
// does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FrameConversion.h"
#include "FrameData.h"
#include "SharedFrameLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const int view_width = 1 + data[0] % 160;
  const int view_height = 1 + data[1] % 160;
  const bool crop = data[2] & 1;
  const bool rgba = data[2] & 2;
  std::vector<uint8_t> region(data + 3, data + size);
  if (region.size() < shared_frame::kHeaderSize) region.resize(shared_frame::kHeaderSize);

  const shared_frame::Header header = shared_frame::ReadHeader(region.data());
  shared_frame::PlaneOffsets offsets;
  const bool usable =
      shared_frame::IsUsable(header.width, header.height, header.y_stride, header.u_stride,
                             header.v_stride, region.size(), &offsets);
  if (usable && offsets.end > region.size()) __builtin_trap();

  FrameData source;
  source.owns = false;
  source.data = region.data() + shared_frame::kHeaderSize;
  source.width = header.width;
  source.height = header.height;
  source.y_stride = header.y_stride;
  source.u_stride = header.u_stride;
  source.v_stride = header.v_stride;
  FrameData display;
  const bool converted = frame_conversion::ConvertI420(source, shared_frame::kHeaderSize,
                                                       region.size(), rgba, &display);
  if (converted != usable) __builtin_trap();
  if (!converted) return 0;

  std::vector<uint8_t> view(static_cast<size_t>(view_width) * view_height * 4);
  if (crop) {
    frame_conversion::ScaleToFitWithClip(view.data(), view_width, view_height, display.data,
                                         display.width, display.height);
  } else {
    frame_conversion::ScaleToFit(view.data(), view_width, view_height, display.data,
                                 display.width, display.height);
  }
  frame_conversion::DrawBorder(view.data(), view_width, view_height);
  return 0;
}
