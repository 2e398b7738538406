// The messages of the plug-in channels: renderer (R) <-> broker in the
// browser process (B) <-> plug-in process (P). Instances are named by a key
// that the sender of the create chose; page values travel as JSON text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/browser/WireBuffer.h"

namespace cef_framework {

enum class PluginMessageKind : uint8_t {
  // R -> B, B -> P
  kCreate = 1,
  kPost,
  kDestroy,
  // B -> P
  kFrameRequest,
  // P -> B, B -> R
  kMessage = 20,
  // P -> B
  kCreated,
  kFrameReply,
};

// One embed element. `browser_id`, `element_id` and `mime` matter to the
// broker only; the plug-in process gets the attributes and the view size.
struct PluginCreateMessage {
  int64_t key = 0;
  int32_t browser_id = 0;
  std::string element_id;
  std::string mime;
  std::vector<std::pair<std::string, std::string>> attributes;
  int32_t width = 0;
  int32_t height = 0;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// A page value for the instance (B/P) or from it (kMessage).
struct PluginValueMessage {
  int64_t key = 0;
  std::string json;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

struct PluginDestroyMessage {
  int64_t key = 0;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// P -> B: whether the instance's Init succeeded.
struct PluginCreatedMessage {
  int64_t key = 0;
  bool ok = false;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// B -> P: write the instance's last flushed image to `path`.
struct PluginFrameRequestMessage {
  int64_t request_id = 0;
  int64_t key = 0;
  std::string path;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

struct PluginFrameReplyMessage {
  int64_t request_id = 0;
  bool ok = false;
  int32_t width = 0;
  int32_t height = 0;
  int64_t flushes = 0;
  // Why not, when not ok.
  std::string error;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

template <typename Message>
std::string EncodePluginPayload(const Message& message) {
  WireWriter out;
  message.Write(out);
  return out.Take();
}

template <typename Message>
bool DecodePluginPayload(const std::string& payload, Message* message) {
  WireReader in(payload);
  return message->Read(in) && in.AtEnd();
}

}  // namespace cef_framework
