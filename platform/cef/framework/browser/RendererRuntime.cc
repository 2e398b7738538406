/*
 * Connects the channel to the renderer's frames and to the application's handler. Messages are
 * decoded on the reader thread and posted to the main loop, where the handlers look up their frame
 * through the one browser that the start message creates. Requests going out carry a number under
 * which the answer's callback waits. Run blocks until the channel closes, then takes down
 * documents and browser in a fixed order.
 */
#include "framework/browser/RendererRuntime.h"

#include "MainRunLoop.h"
#include "framework/FrameworkLog.h"
#include "framework/browser/ProcessMessageImpl.h"
#include "framework/browser/RendererBrowser.h"
#include "framework/browser/RendererFrame.h"
#include "framework/browser/DomNodeImpl.h"

namespace cef_framework {

RendererRuntime::RendererRuntime(int channel_fd, CefRefPtr<CefRenderProcessHandler> handler)
    : channel_(new Channel(channel_fd, "renderer channel")), handler_(handler) {}

// The channel's delegate holds `this`, so the channel is closed and destroyed here, while the
// other members still exist.
RendererRuntime::~RendererRuntime() {
  channel_->Close();
  channel_.reset();
}

// The end of the channel posts a Stop to the main loop instead of changing state from the
// channel's callback. If something else stopped the loop while the channel is still open, the loop
// is simply entered again.
int RendererRuntime::Run() {
  channel_->Start(Channel::Delegate{
      [this](ChannelFrame frame) { return OnFrame(std::move(frame)); },
      [](bool /*broken*/) { platform::MainRunLoop::Get().Post([] { platform::MainRunLoop::Get().Stop(); }); }});
  while (running_) {
    platform::MainRunLoop::Get().Run();
    // Stopped by the channel's end, or by a nested caller: ends only with the channel.
    if (!channel_->IsOpen()) running_ = false;
  }
  Teardown();
  return 0;
}

// Decoding happens before posting, so malformed bytes are reported to the channel at once. The
// shared pointer keeps the message alive until its task runs, and `running_` is tested only then:
// a message still queued at teardown is dropped.
template <typename Message>
bool RendererRuntime::Queue(const std::string& payload,
                            void (RendererRuntime::*handler)(const Message&)) {
  auto message = std::make_shared<Message>();
  if (!DecodePayload(payload, message.get())) return false;
  platform::MainRunLoop::Get().Post([this, message, handler] {
    if (running_) (this->*handler)(*message);
  });
  return true;
}

// The handler's parameter fixes the type to decode: OnStart takes a StartMessage, so Queue reads a
// StartMessage. An unknown kind or an undecodable payload returns false to the channel.
bool RendererRuntime::OnFrame(ChannelFrame frame) {
  const std::string& payload = frame.payload;
  switch (static_cast<MessageKind>(frame.kind)) {
    case MessageKind::kStart:
      return Queue(payload, &RendererRuntime::OnStart);
    case MessageKind::kCommit:
      return Queue(payload, &RendererRuntime::OnCommit);
    case MessageKind::kFetchResult:
      return Queue(payload, &RendererRuntime::OnFetchResult);
    case MessageKind::kExecute:
      return Queue(payload, &RendererRuntime::OnExecute);
    case MessageKind::kEval:
      return Queue(payload, &RendererRuntime::OnEval);
    case MessageKind::kFocus:
      return Queue(payload, &RendererRuntime::OnFocus);
    case MessageKind::kProcessMessage:
      return Queue(payload, &RendererRuntime::OnProcessMessage);
    default:
      return false;
  }
}

// A repeated start is ignored. The application gets its two process-wide callbacks before the
// browser exists, and OnBrowserCreated before any frame does, since frames come only with commits.
void RendererRuntime::OnStart(const StartMessage& message) {
  if (browser_) return;
  if (handler_) {
    handler_->OnRenderThreadCreated(message.extra_info);
    handler_->OnWebKitInitialized();
  }
  browser_ = new RendererBrowser(this, message.browser_id, message.is_popup);
  if (handler_) handler_->OnBrowserCreated(browser_.get());
}

// A known frame takes the new document itself. Otherwise parent 0 means a new main frame, and any
// other parent gets the commit as the answer to its iframe request. For example, frame 9 with
// parent 4 goes to frame 4 while 9 is unknown; if 4 is unknown too, the commit is dropped.
void RendererRuntime::OnCommit(const CommitMessage& message) {
  if (!browser_) return;
  if (CefRefPtr<RendererFrame> frame = browser_->FindFrame(message.frame_id)) {
    frame->Commit(message);
    return;
  }
  if (message.parent_frame_id == 0) {
    CefRefPtr<RendererFrame> main =
        new RendererFrame(this, browser_, message.frame_id, nullptr, std::string(), std::string());
    // A new main frame replaces the old one and its documents.
    if (CefRefPtr<RendererFrame> old = browser_->main_frame()) old->Unload();
    // The frame joins the browser before its document is committed, because committing runs page
    // scripts, and lookups by frame id go through the browser.
    browser_->AddFrame(main);
    main->Commit(message);
    return;
  }
  if (CefRefPtr<RendererFrame> parent = browser_->FindFrame(message.parent_frame_id)) {
    parent->OnChildCommit(message);
  }
}

// The entry is removed before the callback runs, so the callback may start another fetch without
// disturbing this one, and a second answer with the same number finds nothing.
void RendererRuntime::OnFetchResult(const FetchResultMessage& message) {
  auto it = fetches_.find(message.request_id);
  if (it == fetches_.end()) return;
  FetchCallback done = std::move(it->second);
  fetches_.erase(it);
  done(message);
}

void RendererRuntime::OnExecute(const ExecuteMessage& message) {
  if (!browser_) return;
  if (CefRefPtr<RendererFrame> frame = browser_->FindFrame(message.frame_id)) {
    frame->RunScript(message.code, message.script_url, message.start_line);
  }
}

// An empty id means the main frame; other ids are searched only among its descendants. Null when
// there is no main frame or no match.
CefRefPtr<RendererFrame> RendererRuntime::FrameForElement(const std::string& frame_element_id) {
  if (!browser_ || !browser_->main_frame()) return nullptr;
  if (frame_element_id.empty()) return browser_->main_frame();
  return browser_->main_frame()->FindDescendantByElementId(frame_element_id);
}

// A missing frame still gets a reply, so the request number is answered in either case.
void RendererRuntime::OnEval(const EvalMessage& message) {
  EvalResultMessage reply;
  reply.request_id = message.request_id;
  CefRefPtr<RendererFrame> frame = FrameForElement(message.frame_element_id);
  if (!frame) {
    reply.text = message.frame_element_id.empty()
                     ? "the browser has no document"
                     : "no frame for the iframe element \"" + message.frame_element_id + "\"";
  } else {
    reply.ok = frame->EvaluateAsJson(message.script, &reply.text);
  }
  Send(reply);
}

void RendererRuntime::OnFocus(const FocusMessage& message) {
  if (!browser_ || !browser_->main_frame()) return;
  if (!message.has_element) {
    // Clearing focus is reported for the frame that last had it, or for the main frame if that one
    // is gone.
    CefRefPtr<RendererFrame> frame = browser_->FindFrame(focused_frame_id_);
    FocusChanged(frame ? frame : browser_->main_frame(), nullptr);
    return;
  }
  if (!browser_->main_frame()->FocusElementById(message.element_id)) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "no focusable element with id \"" + message.element_id + "\"");
  }
}

void RendererRuntime::OnProcessMessage(const ProcessMessageMessage& message) {
  if (!browser_ || !handler_) return;
  CefRefPtr<ProcessMessageImpl> received =
      ProcessMessageImpl::Received(message.name, message.arguments);
  handler_->OnProcessMessageReceived(browser_.get(), PID_BROWSER, received.get());
}

// The arguments are encoded inside Send, and only afterwards is the message made read-only, even
// when sending failed. A message of another implementation is left as it is.
bool RendererRuntime::SendProcessMessage(CefRefPtr<CefProcessMessage> message) {
  if (!message || !message->IsValid() || !channel_->IsOpen()) return false;
  ProcessMessageMessage wire;
  wire.name = message->GetName().ToString();
  wire.arguments = message->GetArgumentList();
  const bool sent = Send(wire);
  if (auto* impl = dynamic_cast<ProcessMessageImpl*>(message.get())) impl->SetReadOnly();
  return sent;
}

void RendererRuntime::Fetch(int64 frame_id, const std::string& url, FetchCallback done) {
  FetchMessage message;
  message.request_id = next_request_id_++;
  message.frame_id = frame_id;
  message.url = url;
  fetches_[message.request_id] = std::move(done);
  // After a failed send the callback is discarded without being called.
  if (!Send(message)) fetches_.erase(message.request_id);
}

// Reports a change only if frame, element id or the has-focus flag differs: focusing "a" in frame
// 5 twice sends one message. A null element leads to a null node for the handler.
void RendererRuntime::FocusChanged(CefRefPtr<RendererFrame> frame, const HtmlElement* element) {
  const std::string element_id = element ? element->id() : std::string();
  const bool has_focus = element != nullptr;
  if (has_focus == has_focus_ && frame->id() == focused_frame_id_ &&
      element_id == focused_element_id_) {
    return;
  }
  // The new state is stored before the handler is called, so a handler that moves focus again is
  // compared with the current state.
  has_focus_ = has_focus;
  focused_frame_id_ = frame->id();
  focused_element_id_ = element_id;
  browser_->set_focused_frame(frame->id());
  FocusedFrameMessage focused;
  focused.frame_id = frame->id();
  Send(focused);
  if (!handler_) return;
  CefRefPtr<CefDOMNode> node = element ? new DomNodeImpl(*element) : nullptr;
  handler_->OnFocusedNodeChanged(browser_.get(), frame.get(), node);
}

// `focused_frame_id_` is kept, since OnFocus still uses it to choose the frame. Neither the
// browser process nor the handler is told.
void RendererRuntime::FrameReleased(int64 frame_id) {
  if (frame_id != focused_frame_id_) return;
  has_focus_ = false;
  focused_element_id_.clear();
}

// Clearing `running_` first turns queued messages into no-ops. Documents are unloaded while the
// handler can still use the browser, which is detached only after OnBrowserDestroyed. Fetches
// still waiting are dropped without an answer.
void RendererRuntime::Teardown() {
  running_ = false;
  if (!browser_) return;
  if (CefRefPtr<RendererFrame> main = browser_->main_frame()) main->Unload();
  if (handler_) handler_->OnBrowserDestroyed(browser_.get());
  browser_->Detach();
  browser_ = nullptr;
  fetches_.clear();
}

}  // namespace cef_framework
