/*
 * Turns each channel message into bytes and back. The fields carry no names or tags, so every Read
 * must take them in exactly the order and types its Write used, and a change to one needs the same
 * change in the other. A Read stops at the first field that fails and returns false, which can
 * leave the message partly filled. Some Reads also check ranges, so their callers need not.
 */
#include "framework/plugin/PluginMessages.h"

namespace cef_framework {

namespace {

// Attribute lists longer than this are refused as malformed.
constexpr uint32_t kMaxAttributes = 4096;

}  // namespace

void PluginCreateMessage::Write(WireWriter& out) const {
  out.I64(key);
  out.I32(browser_id);
  out.Text(element_id);
  out.Text(mime);
  // The count goes ahead of the pairs because Read needs it to know how many follow. The limit is
  // checked in Read only.
  out.U32(static_cast<uint32_t>(attributes.size()));
  for (const auto& attribute : attributes) {
    out.Text(attribute.first);
    out.Text(attribute.second);
  }
  out.I32(width);
  out.I32(height);
  out.Text(url);
  out.Bool(main_frame);
  out.Text(top_origin);
}

bool PluginCreateMessage::Read(WireReader& in) {
  uint32_t count = 0;
  if (!in.I64(&key) || !in.I32(&browser_id) || !in.Text(&element_id) || !in.Text(&mime) ||
      !in.U32(&count) || count > kMaxAttributes) {
    return false;
  }
  // Without this, reading into a used message would add to its old attributes.
  attributes.clear();
  for (uint32_t i = 0; i < count; ++i) {
    std::pair<std::string, std::string> attribute;
    if (!in.Text(&attribute.first) || !in.Text(&attribute.second)) return false;
    attributes.push_back(std::move(attribute));
  }
  return in.I32(&width) && in.I32(&height) && in.Text(&url) && in.Bool(&main_frame) &&
         in.Text(&top_origin);
}

void PluginValueMessage::Write(WireWriter& out) const {
  out.I64(key);
  out.Text(json);
}

bool PluginValueMessage::Read(WireReader& in) { return in.I64(&key) && in.Text(&json); }

void PluginDestroyMessage::Write(WireWriter& out) const { out.I64(key); }

bool PluginDestroyMessage::Read(WireReader& in) { return in.I64(&key); }

void PluginCreatedMessage::Write(WireWriter& out) const {
  out.I64(key);
  out.Bool(ok);
}

bool PluginCreatedMessage::Read(WireReader& in) { return in.I64(&key) && in.Bool(&ok); }

void PluginFrameRequestMessage::Write(WireWriter& out) const {
  out.I64(request_id);
  out.I64(key);
  out.Text(path);
}

bool PluginFrameRequestMessage::Read(WireReader& in) {
  return in.I64(&request_id) && in.I64(&key) && in.Text(&path);
}

// All fields are written even when ok is false, since Read expects each of them either way.
void PluginFrameReplyMessage::Write(WireWriter& out) const {
  out.I64(request_id);
  out.Bool(ok);
  out.I32(width);
  out.I32(height);
  out.I64(flushes);
  out.Text(error);
}

bool PluginFrameReplyMessage::Read(WireReader& in) {
  return in.I64(&request_id) && in.Bool(&ok) && in.I32(&width) && in.I32(&height) &&
         in.I64(&flushes) && in.Text(&error);
}

void PluginBoxMessage::Write(WireWriter& out) const {
  out.I64(key);
  out.I32(x);
  out.I32(y);
  out.I32(width);
  out.I32(height);
  out.I32(scroll_x);
  out.I32(scroll_y);
  out.Double(zoom);
  out.Bool(visible);
}

// The position and scroll offset may be negative, and an empty box is valid; only a negative size
// is refused.
bool PluginBoxMessage::Read(WireReader& in) {
  return in.I64(&key) && in.I32(&x) && in.I32(&y) && in.I32(&width) && in.I32(&height) &&
         in.I32(&scroll_x) && in.I32(&scroll_y) && in.Double(&zoom) && in.Bool(&visible) &&
         width >= 0 && height >= 0;
}

void PluginWatchMessage::Write(WireWriter& out) const { out.I64(key); }

bool PluginWatchMessage::Read(WireReader& in) { return in.I64(&key); }

void PluginViewMessage::Write(WireWriter& out) const {
  out.I64(key);
  out.I32(width);
  out.I32(height);
}

// Stricter than the box: a view needs at least one pixel each way, so 0 x 50 is refused here but
// accepted there.
bool PluginViewMessage::Read(WireReader& in) {
  return in.I64(&key) && in.I32(&width) && in.I32(&height) && width > 0 && height > 0;
}

void PluginFlushedMessage::Write(WireWriter& out) const {
  out.I64(key);
  out.I32(width);
  out.I32(height);
  out.I64(flushes);
  out.Text(pixels);
}

// Negative sizes are refused before the product is formed, as the casts would turn them into huge
// numbers. The 64-bit product cannot overflow, even with both sides at the int32 maximum. A 2 x 3
// image needs exactly 24 bytes, and a size with a zero side needs empty pixels.
bool PluginFlushedMessage::Read(WireReader& in) {
  if (!in.I64(&key) || !in.I32(&width) || !in.I32(&height) || !in.I64(&flushes) ||
      !in.Text(&pixels) || width < 0 || height < 0) {
    return false;
  }
  // The pixels must be the image the sizes name.
  return pixels.size() == static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
}

}  // namespace cef_framework
