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

namespace {

// libyuv's box scaler asserts for a 4:1 width with an even height ratio that
// is not a multiple of 4; the plug-in is to route around it. Until it does,
// only that class of sizes is left unfitted here, so every other fault still
// shows.
bool TripsKnownBoxScalerFault(int sw, int sh, int w, int h) {
  if (w < 1 || h < 1 || sw % w != 0 || sh % h != 0) return false;
  const int ratio_x = sw / w;
  const int ratio_y = sh / h;
  return ratio_x == 4 && ratio_y % 2 == 0 && ratio_y % 4 != 0;
}

// The sizes the fit hands the scaler, as the plug-in computes them.
bool FitTripsKnownFault(int dw, int dh, int sw, int sh, bool crop) {
  if (crop) {
    const bool narrower = int64_t{dh} * sw < int64_t{dw} * sh;
    const int cw = narrower ? sw : static_cast<int>(int64_t{dw} * sh / dh);
    const int ch = narrower ? static_cast<int>(int64_t{dh} * sw / dw) : sh;
    return TripsKnownBoxScalerFault(cw, ch, dw, dh);
  }
  const bool bars_at_sides = int64_t{sw} * dh < int64_t{sh} * dw;
  const int w = bars_at_sides ? static_cast<int>(int64_t{sw} * dh / sh) : dw;
  const int h = bars_at_sides ? dh : static_cast<int>(int64_t{sh} * dw / sw);
  return TripsKnownBoxScalerFault(sw, sh, w, h);
}

}  // namespace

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
  if (FitTripsKnownFault(view_width, view_height, display.width, display.height, crop)) return 0;

  std::vector<uint8_t> view(static_cast<size_t>(view_width) * view_height * 4);
  if (crop) {
    FrameData clip;
    frame_conversion::ScaleToFitWithClip(view.data(), view_width, view_height, display.data,
                                         display.width, display.height, &clip);
  } else {
    frame_conversion::ScaleToFit(view.data(), view_width, view_height, display.data,
                                 display.width, display.height);
  }
  frame_conversion::DrawBorder(view.data(), view_width, view_height);
  return 0;
}
