// Conversion and drawing of MediaPlayerInstance.
#include <atomic>
#include <cstring>

#include "FrameConversion.h"
#include "LogMessage.h"
#include "MediaPlayerInstance.h"
#include "SharedFrameLayout.h"
#include "SimpleLogger.h"
#include "ppapi/cpp/image_data.h"

namespace {

// Counted in draws, not in time, and shared by both throttled lines in DrawRGB.
const int kDrawLogInterval = 600;

bool NativeIsRgba() {
  return pp::ImageData::GetNativeImageDataFormat() == PP_IMAGEDATAFORMAT_RGBA_PREMUL;
}

// True on the first call and every kDrawLogInterval-th after it.
bool Every600th(std::atomic<unsigned>* counter) {
  // The old count is tested, so 0, 600 and 1200 give true and 1 to 599 give false.
  return (*counter)++ % kDrawLogInterval == 0;
}

}  // namespace

// Converts source_frame_ into display_frame_, the frame DrawRGB later scales. It refuses while the
// source or the view has a zero dimension. The channel order follows the native image format,
// which DrawRGB also asks for, so the two byte orders agree.
bool MediaPlayerInstance::SetDisFrame() {
  if (source_frame_.width == 0 || source_frame_.height == 0 || width_ == 0 || height_ == 0)
    return false;
  return frame_conversion::ConvertI420(source_frame_, shared_frame::kHeaderSize,
                                       shared_frame::kRegionSize, NativeIsRgba(),
                                       &display_frame_);
}

bool MediaPlayerInstance::Create2DContext() {
  const int w = width_;
  const int h = height_;
  VLOG("INFO", "Enter,embed id:%s, width:%d, height:%d", embed_id_.c_str(), w, h);
  graphics_2d_ = pp::Graphics2D(this, pp::Size(w, h), true);
  // Points at the member, so assigning a new context to graphics_2d_ also changes what current_2d_
  // refers to.
  current_2d_ = &graphics_2d_;
  // With a device scale of 2 the factor is 0.5, so a context 800 pixels wide covers 400 units on
  // the page.
  if (device_scale_ > 0) graphics_2d_.SetScale(1.0f / device_scale_);
  VLOG_STREAM() << "Leave, userid:" << embed_id_;
  return true;
}

// Past the first check, every exit clears frame_pending_, so a converted frame is tried once even
// if drawing fails. True means the image was painted and the context bound.
bool MediaPlayerInstance::DrawRGB() {
  static std::atomic<unsigned> draw_lines{0};
  static std::atomic<unsigned> size_lines{0};
  if (!frame_pending_) return false;
  if (display_frame_.width == 0 || display_frame_.height == 0) {
    frame_pending_ = false;
    return false;
  }
  // Raised again when binding fails below, so the next pending frame starts by building a new
  // context.
  if (need_reset_view_) {
    need_reset_view_ = false;
    VLOG_STREAM() << "need reset view,embed id:" << embed_id_;
    Create2DContext();
  }
  if (Every600th(&draw_lines))
    VLOG("INFO", "############# embed id:%s draw here ##############", embed_id_.c_str());
  if (Every600th(&size_lines))
    VLOG("INFO", "width=%d, height=%d.", display_frame_.width, display_frame_.height);
  const int w = width_;
  const int h = height_;
  // The image starts zeroed, so pixels the scaler leaves alone stay zero.
  pp::ImageData image(this, pp::ImageData::GetNativeImageDataFormat(), pp::Size(w, h), true);
  uint8_t* pixels = static_cast<uint8_t*>(image.data());
  // The scaling calls are given no stride and need tightly packed rows: a width of 640 must have a
  // stride of 2560.
  if (!pixels || image.stride() != w * 4) {
    frame_pending_ = false;
    return false;
  }
  SetViewPort(pixels, w, h, display_frame_.data, display_frame_.width, display_frame_.height);
  frame_conversion::DrawBorder(pixels, w, h);
  if (current_2d_) current_2d_->PaintImageData(image, pp::Point(0, 0));
  frame_pending_ = false;
  if (current_2d_ && BindGraphics(*current_2d_)) return true;
  VLOG("ERROR", "Unable to bind 2d context! embed id:%s \n", embed_id_.c_str());
  need_reset_view_ = true;
  // Nothing may paint into the rejected context; Create2DContext sets the pointer again.
  current_2d_ = nullptr;
  return false;
}

void MediaPlayerInstance::SetViewPort(uint8_t* dst, int dw, int dh, const uint8_t* src, int sw,
                                      int sh) {
  if (apply_clip_)
    ScaleToFitWithClip(dst, dw, dh, src, sw, sh);
  else
    ScaleToFit(dst, dw, dh, src, sw, sh);
}

void MediaPlayerInstance::ScaleToFit(uint8_t* dst, int dw, int dh, const uint8_t* src, int sw,
                                     int sh) {
  frame_conversion::ScaleToFit(dst, dw, dh, src, sw, sh);
}

void MediaPlayerInstance::ScaleToFitWithClip(uint8_t* dst, int dw, int dh, const uint8_t* src,
                                             int sw, int sh) {
  // Leaves dst as it was; when called through DrawRGB that is the zeroed image, which then gets
  // only its border.
  if (gl_enabled_) return;
  frame_conversion::ScaleToFitWithClip(dst, dw, dh, src, sw, sh);
}
