// Page audio streams, browser process, UI thread. A stream's packets all
// hold `frames_per_buffer` frames, one plane of floats per channel.
#pragma once

#include "include/cef_base.h"
#include "include/cef_browser.h"

typedef enum {
  CEF_CHANNEL_LAYOUT_NONE = 0,
  CEF_CHANNEL_LAYOUT_UNSUPPORTED = 1,
  CEF_CHANNEL_LAYOUT_MONO = 2,
  CEF_CHANNEL_LAYOUT_STEREO = 3,
} cef_channel_layout_t;

class CefAudioHandler : public virtual CefBaseRefCounted {
 public:
  typedef cef_channel_layout_t ChannelLayout;

  virtual void OnAudioStreamStarted(CefRefPtr<CefBrowser> /*browser*/, int /*audio_stream_id*/,
                                    int /*channels*/, ChannelLayout /*channel_layout*/,
                                    int /*sample_rate*/, int /*frames_per_buffer*/) {}
  // `data` holds one plane of `frames` floats per channel; `pts` is in
  // milliseconds.
  virtual void OnAudioStreamPacket(CefRefPtr<CefBrowser> /*browser*/, int /*audio_stream_id*/,
                                   const float** /*data*/, int /*frames*/, int64 /*pts*/) {}
  virtual void OnAudioStreamStopped(CefRefPtr<CefBrowser> /*browser*/, int /*audio_stream_id*/) {}
};
