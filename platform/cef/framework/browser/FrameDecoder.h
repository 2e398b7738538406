// Cuts the channel's byte stream into frames: a 4-byte little-endian length,
// then that many bytes (a kind byte and the payload). A length of 0 or past
// the limit poisons the decoder before anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace cef_framework {

struct ChannelFrame {
  uint8_t kind = 0;
  std::string payload;
};

class FrameDecoder {
 public:
  static constexpr uint32_t kMaxFrameBytes = 32u * 1024u * 1024u;

  // False once the stream is malformed; error() says why.
  bool Feed(const char* data, size_t size);
  bool Next(ChannelFrame* frame);
  const std::string& error() const { return error_; }

  // The bytes of one frame.
  static std::string Encode(uint8_t kind, const std::string& payload);

 private:
  bool CutFrames();

  std::string pending_;
  std::deque<ChannelFrame> frames_;
  std::string error_;
};

}  // namespace cef_framework
