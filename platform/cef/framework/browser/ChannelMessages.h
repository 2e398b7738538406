// The messages between the browser process (B) and a renderer (R). Each has
// its kind byte and reads and writes its own payload; Read fails on any
// malformed or trailing byte.
#pragma once

#include <cstdint>
#include <string>

#include "framework/browser/WireBuffer.h"
#include "include/cef_values.h"

namespace cef_framework {

enum class MessageKind : uint8_t {
  // B -> R
  kStart = 1,
  kCommit,
  kFetchResult,
  kExecute,
  kEval,
  kFocus,
  // Both ways.
  kProcessMessage = 20,
  // R -> B
  kConsole = 40,
  kTitle,
  kCreateFrame,
  kFetch,
  kNavigate,
  kFrameLoaded,
  kEvalResult,
  kFocusedFrame,
};

// B -> R, first: the renderer's browser.
struct StartMessage {
  static constexpr MessageKind kKind = MessageKind::kStart;
  int32_t browser_id = 0;
  bool is_popup = false;
  CefRefPtr<CefListValue> extra_info;
  CefRefPtr<CefDictionaryValue> browser_extra_info;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// B -> R: a frame's new document. `parent_frame_id` 0 for the main frame,
// else `token` is the renderer's create-frame token.
struct CommitMessage {
  static constexpr MessageKind kKind = MessageKind::kCommit;
  int64_t frame_id = 0;
  int64_t parent_frame_id = 0;
  int64_t token = 0;
  std::string url;
  int32_t http_status = 0;
  int32_t error_code = 0;
  std::string body;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// B -> R: a sub-resource (a script's src).
struct FetchResultMessage {
  static constexpr MessageKind kKind = MessageKind::kFetchResult;
  int64_t request_id = 0;
  int32_t error_code = 0;
  int32_t http_status = 0;
  std::string body;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

struct ExecuteMessage {
  static constexpr MessageKind kKind = MessageKind::kExecute;
  int64_t frame_id = 0;
  std::string code;
  std::string script_url;
  int32_t start_line = 0;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// B -> R: evaluates in the main frame, or in the sub-frame of the iframe
// element with id `frame_element_id` when not empty.
struct EvalMessage {
  static constexpr MessageKind kKind = MessageKind::kEval;
  int64_t request_id = 0;
  std::string frame_element_id;
  std::string script;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// B -> R: focus the element with this id, or no element.
struct FocusMessage {
  static constexpr MessageKind kKind = MessageKind::kFocus;
  bool has_element = false;
  std::string element_id;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

struct ProcessMessageMessage {
  static constexpr MessageKind kKind = MessageKind::kProcessMessage;
  std::string name;
  CefRefPtr<CefListValue> arguments;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

struct ConsoleMessage {
  static constexpr MessageKind kKind = MessageKind::kConsole;
  int64_t frame_id = 0;
  int32_t level = 0;
  std::string message;
  std::string source;
  int32_t line = 0;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

struct TitleMessage {
  static constexpr MessageKind kKind = MessageKind::kTitle;
  int64_t frame_id = 0;
  std::string title;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// R -> B: an iframe element asks for its frame.
struct CreateFrameMessage {
  static constexpr MessageKind kKind = MessageKind::kCreateFrame;
  int64_t parent_frame_id = 0;
  int64_t token = 0;
  std::string name;
  std::string url;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

struct FetchMessage {
  static constexpr MessageKind kKind = MessageKind::kFetch;
  int64_t request_id = 0;
  int64_t frame_id = 0;
  std::string url;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// R -> B: the page navigates a frame (location.href).
struct NavigateMessage {
  static constexpr MessageKind kKind = MessageKind::kNavigate;
  int64_t frame_id = 0;
  std::string url;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// R -> B: the frame's scripts ran and its sub-frames loaded.
struct FrameLoadedMessage {
  static constexpr MessageKind kKind = MessageKind::kFrameLoaded;
  int64_t frame_id = 0;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

struct EvalResultMessage {
  static constexpr MessageKind kKind = MessageKind::kEvalResult;
  int64_t request_id = 0;
  bool ok = false;
  // The value as JSON, or the exception's text.
  std::string text;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

struct FocusedFrameMessage {
  static constexpr MessageKind kKind = MessageKind::kFocusedFrame;
  int64_t frame_id = 0;
  void Write(WireWriter& out) const;
  bool Read(WireReader& in);
};

// The payload of `message`.
template <typename Message>
std::string EncodePayload(const Message& message) {
  WireWriter out;
  message.Write(out);
  return out.Take();
}

// False unless the payload is exactly one well-formed message.
template <typename Message>
bool DecodePayload(const std::string& payload, Message* message) {
  WireReader in(payload);
  return message->Read(in) && in.AtEnd();
}

}  // namespace cef_framework
