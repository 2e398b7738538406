#include "FrameConversion.h"

#include <libyuv.h>

#include <cstring>
#include <vector>

#include "SharedFrameLayout.h"

namespace frame_conversion {

namespace {

void FillBlack(uint8_t* at, int64_t pixels) {
  for (int64_t i = 0; i < pixels; ++i) std::memcpy(at + i * 4, &kOpaqueBlack, 4);
}

// The box filter rounds its sums so that alpha comes out as 253 in places;
// every frame is opaque. Alpha is the top byte in either layout, and the
// library's vector code writes it from a row of 255s.
void MakeOpaque(uint8_t* dst, int dst_stride, int w, int h) {
  static thread_local std::vector<uint8_t> opaque_row;
  if (opaque_row.size() < size_t(w)) opaque_row.assign(size_t(w), 255);
  libyuv::ARGBCopyYToAlpha(opaque_row.data(), 0, dst, dst_stride, w, h);
}

// Pixels of sw x sh at src, rows src_stride bytes apart.
struct Source {
  const uint8_t* src;
  int src_stride, sw, sh;
};

void LibyuvBox(const Source& from, uint8_t* dst, int dst_stride, int w, int h) {
  libyuv::ARGBScale(from.src, from.src_stride, from.sw, from.sh, dst, dst_stride, w, h,
                    libyuv::kFilterBox);
}

// The same box in two passes, down then across: neither pass has the
// shape that trips the scaler.
void BoxScaleInTwoPasses(const Source& from, uint8_t* dst, int dst_stride, int w, int h) {
  static thread_local std::vector<uint8_t> rows;
  rows.resize(size_t(from.sw) * size_t(h) * 4);
  LibyuvBox(from, rows.data(), from.sw * 4, from.sw, h);
  LibyuvBox({rows.data(), from.sw * 4, from.sw, h}, dst, dst_stride, w, h);
}

void BoxScale(const Source& from, uint8_t* dst, int dst_stride, int w, int h) {
  if (w < 1 || h < 1) return;
  // The box filter at 1:1 is the identity; the library's row copy is slow
  // on some machines, so rows are copied here.
  if (w == from.sw && h == from.sh) {
    for (int r = 0; r < h; ++r)
      std::memcpy(dst + int64_t{r} * dst_stride, from.src + int64_t{r} * from.src_stride,
                  size_t(w) * 4);
    return;
  }
  if (TripsBoxScaler(from.sw, from.sh, w, h))
    BoxScaleInTwoPasses(from, dst, dst_stride, w, h);
  else
    LibyuvBox(from, dst, dst_stride, w, h);
  MakeOpaque(dst, dst_stride, w, h);
}

}  // namespace

bool TripsBoxScaler(int sw, int sh, int w, int h) {
  if (sw < 1 || sh < 1 || w < 1 || h < 1) return false;
  if (int64_t{sw} != 4 * int64_t{w} || sh % h != 0) return false;
  const int ratio = sh / h;
  return ratio > 2 && ratio % 4 == 2;
}

bool ConvertI420(const FrameData& source, uint64_t data_offset, uint64_t region_size, bool rgba,
                 FrameData* display) {
  if (!source.data || !display || data_offset < shared_frame::kHeaderSize) return false;
  shared_frame::PlaneOffsets at;
  // The layout check counts from the region's start; the planes start at the header's end.
  const uint64_t shift = data_offset - shared_frame::kHeaderSize;
  if (region_size < shift ||
      !shared_frame::IsUsable(source.width, source.height, source.y_stride, source.u_stride,
                              source.v_stride, region_size - shift, &at))
    return false;
  const uint64_t bytes = uint64_t(source.width) * uint64_t(source.height) * 4;
  if (!display->Reallocate(source.width, source.height, bytes)) return false;
  const uint8_t* y = source.data;
  const uint8_t* u = y + (at.u - at.y);
  const uint8_t* v = y + (at.v - at.y);
  auto convert = rgba ? libyuv::I420ToABGR : libyuv::I420ToARGB;
  return convert(y, source.y_stride, u, source.u_stride, v, source.v_stride, display->data,
                 source.width * 4, source.width, source.height) == 0;
}

void ScaleToFit(uint8_t* dst, int dw, int dh, const uint8_t* src, int sw, int sh) {
  if (dw < 1 || dh < 1 || sw < 1 || sh < 1) return;
  int w, h, x, y;
  if (int64_t{sw} * dh < int64_t{sh} * dw) {
    w = static_cast<int>(int64_t{sw} * dh / sh);
    h = dh;
    x = (dw - w + 1) / 2;
    y = 0;
  } else {
    w = dw;
    h = static_cast<int>(int64_t{sh} * dw / sw);
    x = 0;
    y = (dh - h + 1) / 2;
  }
  if (!dst || !src) return;
  const int64_t row = int64_t{dw} * 4;
  if (x == 0) {
    FillBlack(dst, int64_t{y} * dw);
    FillBlack(dst + (dh - y) * row, int64_t{y} * dw);
    BoxScale({src, sw * 4, sw, sh}, dst + y * row, dw * 4, w, h);
    return;
  }
  BoxScale({src, sw * 4, sw, sh}, dst + int64_t{x} * 4, dw * 4, w, h);
  for (int r = 0; r < dh; ++r) {
    uint8_t* line = dst + r * row;
    FillBlack(line, x);
    FillBlack(line + int64_t{x + w} * 4, dw - (x + w));
  }
}

void ScaleToFitWithClip(uint8_t* dst, int dw, int dh, const uint8_t* src, int sw, int sh) {
  if (dw < 1 || dh < 1 || sw < 1 || sh < 1 || !dst || !src) return;
  int cw, ch, x, y;
  if (int64_t{dh} * sw < int64_t{dw} * sh) {
    cw = sw;
    ch = static_cast<int>(int64_t{dh} * sw / dw);
    x = 0;
    y = (sh - ch + 1) / 2;
  } else {
    cw = static_cast<int>(int64_t{dw} * sh / dh);
    ch = sh;
    x = (sw - cw + 1) / 2;
    y = 0;
  }
  if (cw < 1 || ch < 1) return;
  // The scaler reads the crop in place, rows of the whole frame apart: the
  // same pixels as a copy of the crop, without the copy.
  BoxScale({src + (int64_t{y} * sw + x) * 4, sw * 4, cw, ch}, dst, dw * 4, dw, dh);
}

void DrawBorder(uint8_t* dst, int dw, int dh) {
  if (!dst || dw < 1 || dh < 1) return;
  const int64_t row = int64_t{dw} * 4;
  FillBlack(dst, dw);
  FillBlack(dst + (dh - 1) * row, dw);
  if (dh <= 2) return;
  for (int r = 1; r < dh - 1; ++r) {
    FillBlack(dst + r * row, 1);
    FillBlack(dst + r * row + (dw - 1) * 4, 1);
  }
}

}  // namespace frame_conversion
