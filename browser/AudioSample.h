// Page audio samples as the classroom engine takes them: floats of the
// framework in [-1, 1] to signed 16-bit.
#pragma once

#include <algorithm>
#include <cstdint>

namespace client {

// Clamped in this order so that NaN comes out as -1; the negative side
// reaches -32768, the positive one 32767. The product is truncated.
inline int16_t AudioSampleFromFloat(float x) {
  const float v = std::max(-1.0f, std::min(x, 1.0f));
  return static_cast<int16_t>(v < 0.0f ? v * 32768.0f : v * 32767.0f);
}

// Interleaves `frames` frames of the planes into `out` (channels x frames
// samples, cleared first). Only mono and stereo are converted; any other
// channel count stays silence of the full size.
inline void InterleaveAudioPacket(const float** planes, int channels, int frames, int16_t* out) {
  std::fill(out, out + static_cast<size_t>(channels) * frames, int16_t(0));
  if (channels == 2) {
    const float* left = planes[0];
    const float* right = planes[1];
    for (int i = 0; i < frames; ++i) {
      out[2 * i] = AudioSampleFromFloat(left[i]);
      out[2 * i + 1] = AudioSampleFromFloat(right[i]);
    }
  } else if (channels == 1) {
    const float* mono = planes[0];
    for (int i = 0; i < frames; ++i) out[i] = AudioSampleFromFloat(mono[i]);
  }
}

}  // namespace client
