/*
 * Cuts the blocks of samples pushed for a stream into equal packets and passes them to the audio
 * handler with timestamps. Open sets up a stream's buffers under the page's key, Push fills them
 * and calls Emit whenever they are full, and Close or CloseAll goes through End, which flushes the
 * rest and reports the stop. A null handler is accepted throughout: the buffers and counters
 * advance the same way, but nobody is told.
 */
#include "ui/PageAudioStreams.h"

#include <glib.h>

#include <algorithm>
#include <string>

#include "framework/FrameworkLog.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;

namespace {

// UI thread only, as every use of the streams.
int g_next_stream_id = 1;

// Only mono and stereo are named. A stream of 3 to 32 channels still opens, but is announced with
// the unsupported layout beside its true channel count.
cef_channel_layout_t LayoutFor(int channels) {
  switch (channels) {
    case 1: return CEF_CHANNEL_LAYOUT_MONO;
    case 2: return CEF_CHANNEL_LAYOUT_STEREO;
    default: return CEF_CHANNEL_LAYOUT_UNSUPPORTED;
  }
}

}  // namespace

// Never returns 0, even for rates below 100 Hz: a packet of no frames would keep the loop in Push
// from advancing.
int PageAudioStreams::FramesPerBuffer(int sample_rate) {
  return sample_rate >= 100 ? sample_rate / 100 : 1;
}

bool PageAudioStreams::Open(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser,
                            int key, int sample_rate, int channels) {
  const int frames = FramesPerBuffer(sample_rate);
  // The rate is tested by itself because FramesPerBuffer turns zero and negative rates into 1. The
  // frame limit lets rates up to 4,800,099 Hz through.
  if (sample_rate < 1 || channels < 1 || channels > kMaxChannels ||
      frames > kMaxFramesPerBuffer) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "page audio stream refused: " + std::to_string(channels) +
                            " channels at " + std::to_string(sample_rate) + " Hz");
    return false;
  }
  // Comes after the checks, so a refused request leaves a stream already open under this key
  // running.
  Close(handler, browser, key);
  Stream& stream = streams_[key];
  stream.id = g_next_stream_id++;
  stream.sample_rate = sample_rate;
  stream.frames_per_buffer = frames;
  stream.planes.assign(channels, std::vector<float>(frames, 0.0f));
  // The pointers are taken once the planes have their final size. Later code only writes into the
  // planes and never resizes them, which keeps these pointers valid.
  for (const auto& plane : stream.planes) stream.plane_pointers.push_back(plane.data());
  stream.start_ms = g_get_monotonic_time() / 1000;
  if (handler) {
    handler->OnAudioStreamStarted(browser, stream.id, channels, LayoutFor(channels), sample_rate,
                                  frames);
  }
  return true;
}

void PageAudioStreams::Push(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser,
                            int key, const float* planar, size_t count) {
  auto found = streams_.find(key);
  if (found == streams_.end() || planar == nullptr) return;
  Stream& stream = found->second;
  const size_t channels = stream.planes.size();
  // Open guarantees at least one channel, so the division is defined. A dropped block leaves the
  // partly filled packet as it was.
  if (count == 0 || count % channels != 0 || count / channels > kMaxBlockFrames) return;
  const int frames = static_cast<int>(count / channels);
  int taken = 0;
  while (taken < frames) {
    // Takes what the block still has or what the packet still lacks, whichever is less. With 480
    // frames per buffer and 400 filled, a block of 1024 frames goes in as 80, 480 and 464,
    // emitting two packets and leaving 464 frames waiting.
    const int step = std::min(frames - taken, stream.frames_per_buffer - stream.filled);
    for (size_t c = 0; c < channels; ++c) {
      // Channel c starts c * frames floats into the block: with 1024 frames, the second channel
      // begins at float 1024.
      const float* from = planar + c * frames + taken;
      std::copy(from, from + step, stream.planes[c].begin() + stream.filled);
    }
    taken += step;
    stream.filled += step;
    if (stream.filled == stream.frames_per_buffer) Emit(handler, browser, stream);
  }
}

void PageAudioStreams::Emit(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser,
                            Stream& stream) {
  // The time of the packet's first frame, counted from frames sent and not from the clock, so
  // uneven delivery does not show in it. Working from the running total keeps rounding from adding
  // up: at 44,100 Hz, after three packets of 441 frames, it is start_ms + 30.
  const int64_t pts = stream.start_ms + stream.frames_sent * 1000 / stream.sample_rate;
  if (handler) {
    handler->OnAudioStreamPacket(browser, stream.id, stream.plane_pointers.data(),
                                 stream.frames_per_buffer, pts);
  }
  stream.frames_sent += stream.frames_per_buffer;
  stream.filled = 0;
}

void PageAudioStreams::End(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser,
                           Stream& stream) {
  if (stream.filled > 0) {
    // The tail still holds samples of the previous packet, which would otherwise be heard again.
    for (auto& plane : stream.planes) std::fill(plane.begin() + stream.filled, plane.end(), 0.0f);
    Emit(handler, browser, stream);
  }
  if (handler) handler->OnAudioStreamStopped(browser, stream.id);
}

void PageAudioStreams::Close(CefRefPtr<CefAudioHandler> handler, CefRefPtr<CefBrowser> browser,
                             int key) {
  auto found = streams_.find(key);
  if (found == streams_.end()) return;
  End(handler, browser, found->second);
  streams_.erase(found);
}

void PageAudioStreams::CloseAll(CefRefPtr<CefAudioHandler> handler,
                                CefRefPtr<CefBrowser> browser) {
  // Taken out first: a handler that reacts by closing again finds nothing.
  std::map<int, Stream> open;
  open.swap(streams_);
  for (auto& entry : open) End(handler, browser, entry.second);
}

}  // namespace cef_webkit
