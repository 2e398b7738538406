// A video frame's description and, when it owns them, its pixels.
#ifndef PLUGIN_FRAMEDATA_H_
#define PLUGIN_FRAMEDATA_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>

struct FrameData {
  FrameData() = default;
  ~FrameData() { Release(); }
  FrameData(const FrameData&) = delete;
  FrameData& operator=(const FrameData&) = delete;

  // Makes the buffer hold bytes for a width x height frame; reuses it when
  // the size is unchanged. False (and an empty frame) when memory is short.
  bool Reallocate(int32_t w, int32_t h, uint64_t bytes) {
    if (owns && data && w == width && h == height && static_cast<int64_t>(bytes) == length)
      return true;
    Release();
    owns = true;
    if (bytes == 0 || bytes > INT32_MAX) return false;
    data = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
    if (!data) return false;
    length = static_cast<int32_t>(bytes);
    width = w;
    height = h;
    return true;
  }

  void Release() {
    if (owns) std::free(data);
    data = nullptr;
    length = width = height = 0;
  }

  int32_t length = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t y_stride = 0;
  int32_t u_stride = 0;
  int32_t v_stride = 0;
  uint8_t* data = nullptr;
  bool owns = true;
};

#endif  // PLUGIN_FRAMEDATA_H_
