// The renderer process's side of the channel: starts its browser, hands
// documents to frames, and calls the application's render-process handler.
// Everything but the channel's reader runs on the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "framework/browser/Channel.h"
#include "framework/browser/ChannelMessages.h"
#include "framework/browser/HtmlDocument.h"
#include "include/cef_render_process_handler.h"

namespace cef_framework {

class RendererBrowser;
class RendererFrame;

class RendererRuntime {
 public:
  typedef std::function<void(const FetchResultMessage&)> FetchCallback;

  RendererRuntime(int channel_fd, CefRefPtr<CefRenderProcessHandler> handler);
  ~RendererRuntime();

  // Runs the main loop until the channel closes; the exit code.
  int Run();

  CefRefPtr<CefRenderProcessHandler> handler() const { return handler_; }
  CefRefPtr<RendererBrowser> browser() const { return browser_; }

  // Main thread.
  bool SendProcessMessage(CefRefPtr<CefProcessMessage> message);
  template <typename Message>
  bool Send(const Message& message) {
    return channel_->Send(static_cast<uint8_t>(Message::kKind), EncodePayload(message));
  }
  void Fetch(int64 frame_id, const std::string& url, FetchCallback done);
  // A new token for a sub-frame request.
  int64 NextToken() { return next_token_++; }
  // Focus moved to `element` of `frame` (null: to no element).
  void FocusChanged(CefRefPtr<RendererFrame> frame, const HtmlElement* element);
  // A frame's document goes away: focus inside it is dropped.
  void FrameReleased(int64 frame_id);

 private:
  // Reader thread: decodes, then queues the message for the main thread.
  bool OnFrame(ChannelFrame frame);
  template <typename Message>
  bool Queue(const std::string& payload, void (RendererRuntime::*handler)(const Message&));

  void OnStart(const StartMessage& message);
  void OnCommit(const CommitMessage& message);
  void OnFetchResult(const FetchResultMessage& message);
  void OnExecute(const ExecuteMessage& message);
  void OnEval(const EvalMessage& message);
  void OnFocus(const FocusMessage& message);
  void OnProcessMessage(const ProcessMessageMessage& message);
  void Teardown();

  CefRefPtr<RendererFrame> FrameForElement(const std::string& frame_element_id);

  std::unique_ptr<Channel> channel_;
  const CefRefPtr<CefRenderProcessHandler> handler_;
  CefRefPtr<RendererBrowser> browser_;
  bool running_ = true;
  int64 next_request_id_ = 1;
  int64 next_token_ = 1;
  std::map<int64, FetchCallback> fetches_;
  int64 focused_frame_id_ = 0;
  std::string focused_element_id_;
  bool has_focus_ = false;
};

}  // namespace cef_framework
