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
  kWatchFlushes,
  kView,
  // R -> B
  kBox = 10,
  // P -> B, B -> R
  kMessage = 20,
  // P -> B
  kCreated,
  kFrameReply,
  kFlushed,
};

// One embed element. `browser_id`, `element_id`, `mime` and where the
// element is (`url`, `main_frame`, `top_origin`) matter to the broker only;
// the plug-in process gets the attributes and the view size.
struct PluginCreateMessage {
  int64_t key = 0;
  int32_t browser_id = 0;
  std::string element_id;
  std::string mime;
  std::vector<std::pair<std::string, std::string>> attributes;
  int32_t width = 0;
  int32_t height = 0;
  // The plug-in's content address (src or data, resolved), maybe empty.
  std::string url;
  bool main_frame = false;
  // The origin of the page's top document ("https://host:port/"), maybe
  // empty.
  std::string top_origin;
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

// R -> B: where the embed element is, in CSS pixels of the top document's
// viewport, with the page's scroll offset and zoom (device pixels per CSS
// pixel). Not visible: not in a document, or not rendered.
struct PluginBoxMessage {
  int64_t key = 0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t scroll_x = 0;
  int32_t scroll_y = 0;
  double zoom = 1.0;
  bool visible = false;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// B -> P: send every image the instance flushes from now on.
struct PluginWatchMessage {
  int64_t key = 0;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// B -> P: the element's new size.
struct PluginViewMessage {
  int64_t key = 0;
  int32_t width = 0;
  int32_t height = 0;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// P -> B: one flushed image of a watched instance; rows of width x 4 bytes,
// top row first, B, G, R, A premultiplied.
struct PluginFlushedMessage {
  int64_t key = 0;
  int32_t width = 0;
  int32_t height = 0;
  int64_t flushes = 0;
  std::string pixels;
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
