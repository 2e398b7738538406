/*
 * Collects channel bytes however they were split on arrival and cuts them into whole frames. Feed
 * appends the bytes and queues each complete frame, and Next hands the frames out in order. After
 * an error Feed refuses more input, but frames queued earlier can still be taken.
 */
#include "framework/browser/FrameDecoder.h"

namespace cef_framework {

constexpr uint32_t FrameDecoder::kMaxFrameBytes;

bool FrameDecoder::Feed(const char* data, size_t size) {
  if (!error_.empty()) return false;
  pending_.append(data, size);
  return CutFrames();
}

bool FrameDecoder::CutFrames() {
  size_t offset = 0;
  while (pending_.size() - offset >= 4) {
    uint32_t length = 0;
    for (int i = 3; i >= 0; --i) {
      // Goes from the last byte to the first: 05 00 00 00 gives 5.
      length = (length << 8) | static_cast<uint8_t>(pending_[offset + static_cast<size_t>(i)]);
    }
    if (length == 0 || length > kMaxFrameBytes) {
      error_ = "frame length " + std::to_string(length) + " out of range";
      pending_.clear();
      return false;
    }
    // The frame is incomplete; offset still points at its length bytes, so the next Feed starts
    // over from there.
    if (pending_.size() - offset - 4 < length) break;
    ChannelFrame frame;
    frame.kind = static_cast<uint8_t>(pending_[offset + 4]);
    // The length counts the kind byte, so a length of 1 means an empty payload.
    frame.payload.assign(pending_, offset + 5, length - 1);
    frames_.push_back(std::move(frame));
    offset += 4 + length;
  }
  pending_.erase(0, offset);
  return true;
}

bool FrameDecoder::Next(ChannelFrame* frame) {
  if (frames_.empty()) return false;
  *frame = std::move(frames_.front());
  frames_.pop_front();
  return true;
}

std::string FrameDecoder::Encode(uint8_t kind, const std::string& payload) {
  const uint32_t length = static_cast<uint32_t>(payload.size() + 1);
  std::string bytes;
  bytes.reserve(payload.size() + 5);
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(length >> shift));
  bytes.push_back(static_cast<char>(kind));
  bytes.append(payload);
  return bytes;
}

}  // namespace cef_framework
