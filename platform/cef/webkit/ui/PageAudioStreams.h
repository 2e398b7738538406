// The audio a browser's page plays, as the audio handler hears it. The web
// process sends each stream's samples in blocks of whatever size its tap
// delivers; here they are re-blocked into packets of the stream's fixed
// frames per buffer (10 ms), one plane of floats per channel. UI thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "include/cef_audio_handler.h"

namespace cef_webkit {

class PageAudioStreams {
 public:
  static constexpr int kMaxChannels = 32;
  static constexpr int kMaxFramesPerBuffer = 48000;
  // A block from the page is at most this many frames per channel.
  static constexpr int kMaxBlockFrames = 16384;

  // 10 ms of frames: 480 at 48,000 Hz, 441 at 44,100 Hz.
  static int FramesPerBuffer(int sample_rate);

  // The page's stream `key` started: refused (false, logged) when its sizes
  // are out of bounds. A key already open is ended first. Stream ids are
  // unique among all browsers: the engine hears every browser's stream ends
  // and must never end one stream for another.
  bool Open(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser, int key,
            int sample_rate, int channels);
  // `planar` holds the block's channels one after the other, `count` floats
  // in all; blocks of unknown streams or of a size that does not divide into
  // the stream's channels are dropped.
  void Push(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser, int key,
            const float* planar, size_t count);
  // The stream ended: a last partial packet is filled up with silence.
  void Close(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser, int key);
  // The page went away (new document, ended web process, closed browser).
  void CloseAll(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser);

  size_t open_streams() const { return streams_.size(); }

 private:
  struct Stream {
    int id = 0;
    int sample_rate = 0;
    int frames_per_buffer = 0;
    std::vector<std::vector<float>> planes;  // each frames_per_buffer long
    std::vector<const float*> plane_pointers;
    int filled = 0;
    int64_t start_ms = 0;
    int64_t frames_sent = 0;
  };

  void Emit(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser, Stream& stream);
  void End(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser, Stream& stream);

  std::map<int, Stream> streams_;  // by the page's key
};

}  // namespace cef_webkit
