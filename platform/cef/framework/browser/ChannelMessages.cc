/*
 * Turns each channel message into payload bytes and back, with one Write and Read pair per message
 * struct. EncodePayload runs Write on a fresh WireWriter; DecodePayload runs Read and then
 * requires the reader to be at its end. No field names are passed, so a Read must take the same
 * types in the same order as its Write. Reads are chained and stop at the first failure, which can
 * leave a message half filled, so it is usable only when Read returns true.
 */
#include "framework/browser/ChannelMessages.h"

#include "framework/browser/ValueWire.h"

namespace cef_framework {

void StartMessage::Write(WireWriter& out) const {
  out.I32(browser_id);
  out.Bool(is_popup);
  ValueWire::WriteList(out, extra_info);
  // The dictionary may be null, so a flag goes ahead of it to tell Read whether one follows.
  out.Bool(browser_extra_info != nullptr);
  if (browser_extra_info) ValueWire::WriteDictionary(out, browser_extra_info);
}

bool StartMessage::Read(WireReader& in) {
  bool has_dictionary = false;
  if (!in.I32(&browser_id) || !in.Bool(&is_popup)) return false;
  extra_info = ValueWire::ReadList(in);
  // The list has no such flag: it is required, and a null result counts as malformed input.
  if (!extra_info || !in.Bool(&has_dictionary)) return false;
  // This leaves browser_extra_info untouched, which is null in a freshly made message.
  if (!has_dictionary) return true;
  browser_extra_info = ValueWire::ReadDictionary(in);
  return browser_extra_info != nullptr;
}

void CommitMessage::Write(WireWriter& out) const {
  out.I64(frame_id);
  out.I64(parent_frame_id);
  out.I64(token);
  out.Text(url);
  out.I32(http_status);
  out.I32(error_code);
  out.Text(body);
}

bool CommitMessage::Read(WireReader& in) {
  // The three ids are all 64-bit, so swapping two of them on one side would still decode but mix
  // up the frames.
  return in.I64(&frame_id) && in.I64(&parent_frame_id) && in.I64(&token) && in.Text(&url) &&
         in.I32(&http_status) && in.I32(&error_code) && in.Text(&body);
}

void FetchResultMessage::Write(WireWriter& out) const {
  out.I64(request_id);
  // Error code comes before HTTP status here, the reverse of CommitMessage. Both are 32-bit, so a
  // mismatch with Read would not show up as a decoding failure.
  out.I32(error_code);
  out.I32(http_status);
  out.Text(body);
}

bool FetchResultMessage::Read(WireReader& in) {
  return in.I64(&request_id) && in.I32(&error_code) && in.I32(&http_status) && in.Text(&body);
}

void ExecuteMessage::Write(WireWriter& out) const {
  out.I64(frame_id);
  out.Text(code);
  out.Text(script_url);
  out.I32(start_line);
}

bool ExecuteMessage::Read(WireReader& in) {
  return in.I64(&frame_id) && in.Text(&code) && in.Text(&script_url) && in.I32(&start_line);
}

void EvalMessage::Write(WireWriter& out) const {
  out.I64(request_id);
  out.Text(frame_element_id);
  out.Text(script);
}

bool EvalMessage::Read(WireReader& in) {
  return in.I64(&request_id) && in.Text(&frame_element_id) && in.Text(&script);
}

void FocusMessage::Write(WireWriter& out) const {
  out.Bool(has_element);
  // Written even when has_element is false, because Read takes both fields unconditionally.
  out.Text(element_id);
}

bool FocusMessage::Read(WireReader& in) { return in.Bool(&has_element) && in.Text(&element_id); }

void ProcessMessageMessage::Write(WireWriter& out) const {
  out.Text(name);
  ValueWire::WriteList(out, arguments);
}

bool ProcessMessageMessage::Read(WireReader& in) {
  // Only the reading side refuses an empty name; Write encodes one without complaint, and the
  // receiver then rejects the message.
  if (!in.Text(&name) || name.empty()) return false;
  arguments = ValueWire::ReadList(in);
  return arguments != nullptr;
}

void ConsoleMessage::Write(WireWriter& out) const {
  out.I64(frame_id);
  out.I32(level);
  out.Text(message);
  out.Text(source);
  out.I32(line);
}

bool ConsoleMessage::Read(WireReader& in) {
  return in.I64(&frame_id) && in.I32(&level) && in.Text(&message) && in.Text(&source) &&
         in.I32(&line);
}

void TitleMessage::Write(WireWriter& out) const {
  out.I64(frame_id);
  out.Text(title);
}

bool TitleMessage::Read(WireReader& in) { return in.I64(&frame_id) && in.Text(&title); }

void CreateFrameMessage::Write(WireWriter& out) const {
  out.I64(parent_frame_id);
  out.I64(token);
  out.Text(name);
  out.Text(url);
}

bool CreateFrameMessage::Read(WireReader& in) {
  return in.I64(&parent_frame_id) && in.I64(&token) && in.Text(&name) && in.Text(&url);
}

void FetchMessage::Write(WireWriter& out) const {
  out.I64(request_id);
  out.I64(frame_id);
  out.Text(url);
}

bool FetchMessage::Read(WireReader& in) {
  return in.I64(&request_id) && in.I64(&frame_id) && in.Text(&url);
}

void NavigateMessage::Write(WireWriter& out) const {
  out.I64(frame_id);
  out.Text(url);
}

bool NavigateMessage::Read(WireReader& in) { return in.I64(&frame_id) && in.Text(&url); }

void FrameLoadedMessage::Write(WireWriter& out) const { out.I64(frame_id); }

bool FrameLoadedMessage::Read(WireReader& in) { return in.I64(&frame_id); }

void EvalResultMessage::Write(WireWriter& out) const {
  out.I64(request_id);
  out.Bool(ok);
  out.Text(text);
}

bool EvalResultMessage::Read(WireReader& in) {
  return in.I64(&request_id) && in.Bool(&ok) && in.Text(&text);
}

void FocusedFrameMessage::Write(WireWriter& out) const { out.I64(frame_id); }

bool FocusedFrameMessage::Read(WireReader& in) { return in.I64(&frame_id); }

}  // namespace cef_framework
