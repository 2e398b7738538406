/*
 * Runs one browser from creation to close: it starts a renderer child on a socket pair, loads
 * pages for it and turns its messages into client callbacks. A navigation goes from Navigate on
 * the UI thread to PageLoader on the IO thread, back to OnLoaded, and out to the renderer as a
 * commit; the frame-loaded reply ends it in OnFrameLoaded. lock_ guards the shared state and is
 * released before client handlers run, because they may call back in. life_ moves from kAlive
 * through kClosing to kClosed, and the navigation, loading and closing steps test it first.
 */
#include "framework/browser/BrowserHostImpl.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "AppKit/NSWindow.h"
#include "PlatformJournal.h"
#include "framework/FrameworkLog.h"
#include "framework/browser/BrowserProcessConfig.h"
#include "framework/browser/BrowserRegistry.h"
#include "framework/browser/ChildCommandLine.h"
#include "framework/browser/FunctionTask.h"
#include "framework/browser/PageLoader.h"
#include "framework/browser/ProcessMessageImpl.h"
#include "framework/browser/ValueFactory.h"

namespace cef_framework {

namespace {

// A renderer gets this long to end after its channel closed.
constexpr std::chrono::milliseconds kRendererGrace(2000);
// Beyond this many frames a page's iframes stay empty.
constexpr size_t kMaxFramesPerBrowser = 128;
// The load status of a frame whose load failed: no OnLoadEnd.
constexpr int kFailedLoad = -1;

// The level arrives as a plain number from the renderer, so it is matched against the known
// severities instead of being cast. A number outside the list is reported as INFO.
cef_log_severity_t ConsoleSeverity(int level) {
  static const cef_log_severity_t kLevels[] = {LOGSEVERITY_VERBOSE, LOGSEVERITY_INFO,
                                               LOGSEVERITY_WARNING, LOGSEVERITY_ERROR};
  for (cef_log_severity_t known : kLevels) {
    if (known == level) return known;
  }
  return LOGSEVERITY_INFO;
}

// Takes a status in the form waitpid gives. SIGKILL and SIGTERM count as killed and other signals,
// such as SIGSEGV, as a crash. A normal exit is abnormal termination even with code 0, since the
// browser was still open.
cef_termination_status_t TerminationStatus(int wait_status) {
  if (WIFSIGNALED(wait_status)) {
    const int signal = WTERMSIG(wait_status);
    return (signal == SIGKILL || signal == SIGTERM) ? TS_PROCESS_WAS_KILLED : TS_PROCESS_CRASHED;
  }
  return TS_ABNORMAL_TERMINATION;
}

// Reloads and back/forward moves leave the history list as it is. For a back/forward move
// GoToHistory has already set the index, and a new entry would cut off the pages ahead of it.
bool AddsHistoryEntry(cef_transition_type_t transition) {
  const int source = transition & TT_SOURCE_MASK;
  return source != TT_RELOAD && (transition & TT_FORWARD_BACK_FLAG) == 0;
}

}  // namespace

// The order matters: the browser is registered first because its constructor needs the id, the
// main frame exists before the renderer can send messages about it, and OnAfterCreated runs before
// the first navigation so that the client knows the browser before load callbacks arrive.
CefRefPtr<BrowserHostImpl> BrowserHostImpl::Create(const CefWindowInfo& window_info,
                                                   CefRefPtr<CefClient> client,
                                                   const std::string& url,
                                                   const CefBrowserSettings& settings,
                                                   CefRefPtr<CefDictionaryValue> extra_info,
                                                   CefRefPtr<CefRequestContext> request_context) {
  if (!OnThread(TID_UI)) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "CreateBrowser refused: not on the UI thread");
    return nullptr;
  }
  CefRefPtr<BrowserHostImpl> browser;
  const int id = BrowserRegistry::Get().Add([&](int new_id) {
    browser = new BrowserHostImpl(new_id, window_info, client, settings, extra_info,
                                  request_context);
    return browser;
  });
  // Id 0 is the registry's refusal.
  if (id == 0) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "CreateBrowser refused: the framework is not running");
    return nullptr;
  }
  CefRefPtr<BrowserFrameImpl> main_frame =
      new BrowserFrameImpl(browser, BrowserRegistry::NextFrameId(), nullptr, std::string());
  {
    std::lock_guard<std::mutex> guard(browser->lock_);
    browser->main_frame_ = main_frame;
    browser->frames_[main_frame->id()] = main_frame;
    browser->focused_frame_id_ = main_frame->id();
  }
  browser->MakeView();
  browser->LaunchRenderer();
  if (client) {
    if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler()) {
      handler->OnAfterCreated(browser.get());
    }
  }
  // Token 0 marks a navigation that does not answer a frame request from the renderer. If
  // OnAfterCreated closed the browser, Navigate sees that it is no longer alive and returns.
  browser->Navigate(main_frame->id(), url.empty() ? "about:blank" : url, TT_EXPLICIT, 0);
  return browser;
}

BrowserHostImpl::BrowserHostImpl(int id, const CefWindowInfo& window_info,
                                 CefRefPtr<CefClient> client, const CefBrowserSettings& settings,
                                 CefRefPtr<CefDictionaryValue> extra_info,
                                 CefRefPtr<CefRequestContext> request_context)
    : id_(id),
      window_info_(window_info),
      settings_(settings),
      extra_info_(extra_info),
      request_context_(request_context),
      client_(client) {}

BrowserHostImpl::~BrowserHostImpl() = default;

// ---- Renderer ----

bool BrowserHostImpl::LaunchRenderer() {
  int fds[2];
  // With SOCK_CLOEXEC neither end leaks into other programs that this process starts later.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__, "cannot make the channel");
    return false;
  }
  CefRefPtr<CommandLineImpl> line = ChildCommandLine::Build(kRendererProcessType);
  const CefRefPtr<CefBrowserProcessHandler> handler = BrowserProcessConfig::Get().handler;
  // Both handler calls come before the start message is built, and this one comes before Argv is
  // taken, so switches the client adds here reach the child's arguments. The list filled by the
  // second call travels in the start message.
  if (handler) handler->OnBeforeChildProcessLaunch(line.get());
  CefRefPtr<CefListValue> extra_info = NewListValue();
  if (handler) handler->OnRenderProcessThreadCreated(extra_info);
  const std::vector<std::string> argv = ChildCommandLine::Argv(line);
  // The child's end is closed here straight after the launch. If this process kept a copy, the
  // channel would see no end of file when the renderer dies.
  std::shared_ptr<ChildProcess> process = ChildProcess::Launch(argv, fds[1]);
  ::close(fds[1]);
  BrowserRegistry::Get().AddChild(process, argv);
  if (!process) {
    ::close(fds[0]);
    // There is no channel to report the loss, so the same path is started by hand. It ends in
    // ReportTermination with wait status 0, which the client gets as abnormal termination.
    OnChannelClosed();
    return false;
  }
  auto channel = std::make_shared<Channel>(fds[0], "channel of browser " + std::to_string(id_));
  {
    // Both are stored before the channel starts, because a message can arrive as soon as it runs
    // and its handler may need channel_ to reply.
    std::lock_guard<std::mutex> guard(lock_);
    channel_ = channel;
    process_ = process;
  }
  // The channel's delegate keeps the browser alive until the close ends it.
  CefRefPtr<BrowserHostImpl> self(this);
  channel->Start(Channel::Delegate{
      [self](ChannelFrame frame) { return self->OnChannelFrame(std::move(frame)); },
      [self](bool /*broken*/) { self->OnChannelClosed(); }});
  // Create navigates after this returns, so the renderer gets its browser id and extra info ahead
  // of the first commit.
  StartMessage start;
  start.browser_id = id_;
  start.extra_info = extra_info;
  start.browser_extra_info = extra_info_;
  return SendToRenderer(start);
}

// Hands out a copy so that Send runs without the browser's lock, and so that the channel outlives
// the call even if EndRenderer takes it out of channel_ meanwhile.
std::shared_ptr<Channel> BrowserHostImpl::channel() {
  std::lock_guard<std::mutex> guard(lock_);
  return channel_;
}

// The message type supplies its own kind byte through kKind. False means that there is no channel
// or that the send failed; callers that have a fallback, such as OnLoaded and Evaluate, rely on
// that.
template <typename Message>
bool BrowserHostImpl::SendToRenderer(const Message& message) {
  std::shared_ptr<Channel> target = channel();
  return target && target->Send(static_cast<uint8_t>(Message::kKind), EncodePayload(message));
}

namespace {

// Decodes `payload` and runs `handler` with it on `thread`.
template <typename Message>
bool Dispatch(CefRefPtr<BrowserHostImpl> self, const std::string& payload, CefThreadId thread,
              void (BrowserHostImpl::*handler)(const Message&)) {
  // Decoding happens on the calling thread, so a malformed payload is reported through the return
  // value at once. The handler later gets its own copy of the message, and `self` keeps the
  // browser alive until then.
  Message message;
  if (!DecodePayload(payload, &message)) return false;
  PostFunction(thread, [self, message, handler] { ((*self).*handler)(message); });
  return true;
}

}  // namespace

// Returns false for an unknown kind or a payload that does not decode. Handlers are posted to the
// UI thread, except for fetches: OnFetch loads synchronously, so it runs on the IO thread to keep
// the UI thread free.
bool BrowserHostImpl::OnChannelFrame(ChannelFrame frame) {
  CefRefPtr<BrowserHostImpl> self(this);
  const std::string& payload = frame.payload;
  switch (static_cast<MessageKind>(frame.kind)) {
    case MessageKind::kProcessMessage:
      return Dispatch(self, payload, TID_UI, &BrowserHostImpl::OnProcessMessage);
    case MessageKind::kConsole:
      return Dispatch(self, payload, TID_UI, &BrowserHostImpl::OnConsole);
    case MessageKind::kTitle:
      return Dispatch(self, payload, TID_UI, &BrowserHostImpl::OnTitle);
    case MessageKind::kCreateFrame:
      return Dispatch(self, payload, TID_UI, &BrowserHostImpl::OnCreateFrame);
    case MessageKind::kFetch:
      return Dispatch(self, payload, TID_IO, &BrowserHostImpl::OnFetch);
    case MessageKind::kEvalResult:
      return Dispatch(self, payload, TID_UI, &BrowserHostImpl::OnEvalResult);
    case MessageKind::kNavigate: {
      NavigateMessage message;
      if (!DecodePayload(payload, &message)) return false;
      // Counts as a followed link, so in the main frame it adds a history entry.
      PostNavigate(message.frame_id, message.url, TT_LINK);
      return true;
    }
    case MessageKind::kFrameLoaded: {
      FrameLoadedMessage message;
      if (!DecodePayload(payload, &message)) return false;
      PostFunction(TID_UI, [self, message] { self->OnFrameLoaded(message.frame_id); });
      return true;
    }
    case MessageKind::kFocusedFrame: {
      FocusedFrameMessage message;
      if (!DecodePayload(payload, &message)) return false;
      // Handled in place, since it just updates one field under the lock. An id that is no longer
      // in frames_ is ignored but still counts as handled, because the frame may have been dropped
      // while the message was on its way.
      std::lock_guard<std::mutex> guard(lock_);
      if (frames_.count(message.frame_id)) focused_frame_id_ = message.frame_id;
      return true;
    }
    default:
      return false;
  }
}

void BrowserHostImpl::OnChannelClosed() {
  CefRefPtr<BrowserHostImpl> self(this);
  PostFunction(TID_UI, [self] { self->OnRendererGone(); });
}

// Runs its steps once per browser, guarded by renderer_gone_reported_. A browser that is already
// closing returns early, so an ordinary close is not reported to the client as a lost renderer.
void BrowserHostImpl::OnRendererGone() {
  std::shared_ptr<ChildProcess> process;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive || renderer_gone_reported_) return;
    renderer_gone_reported_ = true;
    process = process_;
    if (channel_) channel_->Close();
  }
  // The answers can no longer come, so waiting callers are told now and not after the reap.
  FailPendingEvaluations();
  CefRefPtr<BrowserHostImpl> self(this);
  // Reaping can take up to kRendererGrace, 2000 ms, so it goes to the file thread, and the status
  // comes back to the UI thread for the client callback. If the file thread refuses the task, the
  // wait happens here.
  auto reap = [self, process] {
    const int status = process ? process->Reap(kRendererGrace) : 0;
    PostFunction(TID_UI, [self, status] { self->ReportTermination(status); });
  };
  if (!PostFunction(TID_FILE, reap)) reap();
}

void BrowserHostImpl::ReportTermination(int wait_status) {
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Tested again because the browser may have closed while the child was being reaped.
    if (life_ != Life::kAlive) return;
    client = client_;
    // No frame-loaded message will arrive for these frames; left in place, they would keep the
    // browser in the loading state.
    frames_loading_.clear();
  }
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                      "renderer of browser " + std::to_string(id_) + " ended (wait status " +
                          std::to_string(wait_status) + ")");
  SetLoading(false);
  if (!client) return;
  if (CefRefPtr<CefRequestHandler> handler = client->GetRequestHandler()) {
    handler->OnRenderProcessTerminated(this, TerminationStatus(wait_status));
  }
}

// ---- Loading ----

void BrowserHostImpl::PostNavigate(int64 frame_id, const std::string& url,
                                   cef_transition_type_t transition) {
  CefRefPtr<BrowserHostImpl> self(this);
  PostFunction(TID_UI, [self, frame_id, url, transition] {
    self->Navigate(frame_id, url, transition, 0);
  });
}

// Starts a load and returns before it finishes. The frame's URL and the loading state change at
// once, while the document follows through OnLoaded. `token` is handed through to the commit
// unchanged. An unknown frame or a browser that is not alive makes the call do nothing.
void BrowserHostImpl::Navigate(int64 frame_id, const std::string& url,
                               cef_transition_type_t transition, int64 token) {
  CefRefPtr<BrowserFrameImpl> frame;
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return;
    auto it = frames_.find(frame_id);
    if (it == frames_.end()) return;
    frame = it->second;
    client = client_;
    // The entry makes the frame count as loading. It holds kFailedLoad until OnLoaded stores the
    // real HTTP status.
    frames_loading_[frame_id] = kFailedLoad;
    if (frame->IsMain() && AddsHistoryEntry(transition)) {
      // Entries ahead of the current one are cut off first. With history a, b, c and index 0,
      // going to d resizes the list to 1, appends d to give a, d, and sets the index to 1.
      if (!history_.empty()) history_.resize(history_index_ + 1);
      history_.push_back(url);
      history_index_ = history_.size() - 1;
    }
  }
  // The old document's sub-frames go with it, and so do their loading entries, which would
  // otherwise hold back the end of loading.
  DropDescendants(frame_id);
  // The number travels with the load, and OnLoaded compares it with the frame's current one.
  const int64 navigation = frame->NextNavigation();
  frame->SetUrl(url);
  SetLoading(true);
  if (frame->IsMain() && client) {
    if (CefRefPtr<CefDisplayHandler> handler = client->GetDisplayHandler()) {
      handler->OnAddressChange(this, frame.get(), url);
    }
  }
  LoadRequest request;
  request.url = url;
  request.browser_id = id_;
  request.frame_id = frame_id;
  CefRefPtr<BrowserHostImpl> self(this);
  // The load runs on the IO thread and its result returns to the UI thread. The captured
  // references keep browser and frame alive for the round trip, even if both are closed or dropped
  // meanwhile.
  PostFunction(TID_IO, [self, frame, navigation, token, transition, request] {
    const LoadResult result = PageLoader::Load(request);
    PostFunction(TID_UI, [self, frame, navigation, token, transition, result] {
      self->OnLoaded(frame, navigation, token, transition, result);
    });
  });
}

void BrowserHostImpl::OnLoaded(CefRefPtr<BrowserFrameImpl> frame, int64 navigation, int64 token,
                               cef_transition_type_t transition, const LoadResult& result) {
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Drops results that no longer matter. If navigation 1 is slow and the user starts navigation
    // 2, the frame's number is 2 when result 1 arrives, so that result is ignored and the entry of
    // the newer load stays untouched.
    if (life_ != Life::kAlive || !frame->IsValid() || frame->navigation() != navigation) return;
    client = client_;
    frames_loading_[frame->id()] = result.error == ERR_NONE ? result.http_status : kFailedLoad;
  }
  // Read before SetUrl replaces it: it is needed to notice a redirect, and OnLoadError reports the
  // address that was asked for. Navigate has already announced this address, so OnAddressChange is
  // called again just when the final one differs.
  const std::string requested = frame->GetURL().ToString();
  const std::string url = result.url.empty() ? requested : result.url;
  frame->SetUrl(url);
  CefRefPtr<CefLoadHandler> load_handler = client ? client->GetLoadHandler() : nullptr;
  if (frame->IsMain() && url != requested && client) {
    if (CefRefPtr<CefDisplayHandler> handler = client->GetDisplayHandler()) {
      handler->OnAddressChange(this, frame.get(), url);
    }
  }
  if (result.error != ERR_NONE) {
    if (load_handler) {
      load_handler->OnLoadError(this, frame.get(), result.error,
                                PageLoader::ErrorText(result.error), requested);
    }
  } else if (load_handler) {
    load_handler->OnLoadStart(this, frame.get(), transition);
  }
  // A failed load is committed too, with its error code and no body, so that the renderer can
  // answer and the frame's loading entry is removed. Parent id 0 means the main frame.
  CommitMessage commit;
  commit.frame_id = frame->id();
  commit.parent_frame_id = frame->parent() ? frame->parent()->id() : 0;
  commit.token = token;
  commit.url = url;
  commit.http_status = result.http_status;
  commit.error_code = result.error;
  if (result.error == ERR_NONE) commit.body = result.body;
  // Without a renderer the frame is done at once.
  if (!SendToRenderer(commit)) OnFrameLoaded(frame->id());
}

// Erasing the entry makes a repeated message for the same load harmless, as the second one finds
// nothing and returns. A status of kFailedLoad skips OnLoadEnd, since OnLoadError has already been
// called.
void BrowserHostImpl::OnFrameLoaded(int64 frame_id) {
  CefRefPtr<CefClient> client;
  CefRefPtr<BrowserFrameImpl> frame;
  int status = kFailedLoad;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = frames_loading_.find(frame_id);
    if (life_ != Life::kAlive || it == frames_loading_.end()) return;
    status = it->second;
    frames_loading_.erase(it);
    auto found = frames_.find(frame_id);
    if (found != frames_.end()) frame = found->second;
    client = client_;
  }
  if (frame && status != kFailedLoad && client) {
    if (CefRefPtr<CefLoadHandler> handler = client->GetLoadHandler()) {
      handler->OnLoadEnd(this, frame.get(), status);
    }
  }
  // Asked again after the handler, because OnLoadEnd may have started another navigation. Loading
  // ends when no frame is left in frames_loading_, not when the main frame is done.
  bool done = false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    done = frames_loading_.empty();
  }
  if (done) SetLoading(false);
}

// Reports changes only; setting the current state again is silent. The handler call must stay
// outside the lock, because CanGoBack and CanGoForward take the same non-recursive mutex.
void BrowserHostImpl::SetLoading(bool loading) {
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (loading_ == loading || life_ != Life::kAlive) return;
    loading_ = loading;
    client = client_;
  }
  if (!client) return;
  if (CefRefPtr<CefLoadHandler> handler = client->GetLoadHandler()) {
    handler->OnLoadingStateChange(this, loading, CanGoBack(), CanGoForward());
  }
}

// Removes the whole subtree below the frame, since IsDescendantOf follows the full parent chain,
// but keeps the frame itself. If the focused frame goes, focus falls back to the main frame.
void BrowserHostImpl::DropDescendants(int64 frame_id) {
  std::vector<CefRefPtr<BrowserFrameImpl>> dropped;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = frames_.begin(); it != frames_.end();) {
      if (it->second->IsDescendantOf(frame_id)) {
        dropped.push_back(it->second);
        frames_loading_.erase(it->first);
        if (focused_frame_id_ == it->first) focused_frame_id_ = main_frame_->id();
        it = frames_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Detached after unlocking, as it takes each frame's lock and releases a browser reference.
  for (const auto& frame : dropped) frame->DetachBrowser();
}

CefRefPtr<BrowserFrameImpl> BrowserHostImpl::FindFrame(int64 frame_id) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = frames_.find(frame_id);
  return it == frames_.end() ? nullptr : it->second;
}

void BrowserHostImpl::GoToHistory(int offset) {
  CefRefPtr<BrowserHostImpl> self(this);
  PostFunction(TID_UI, [self, offset] {
    std::string url;
    int64 main_id = 0;
    {
      std::lock_guard<std::mutex> guard(self->lock_);
      // Signed arithmetic lets a step back from index 0 give -1, which the range check rejects; in
      // size_t it would wrap to a huge number. An out-of-range step does nothing.
      const long target = static_cast<long>(self->history_index_) + offset;
      if (target < 0 || target >= static_cast<long>(self->history_.size())) return;
      self->history_index_ = static_cast<size_t>(target);
      url = self->history_[self->history_index_];
      main_id = self->main_frame_->id();
    }
    // The forward/back flag keeps Navigate from adding an entry, so pages ahead of the new index
    // remain reachable.
    self->Navigate(main_id, url,
                   static_cast<cef_transition_type_t>(TT_EXPLICIT | TT_FORWARD_BACK_FLAG), 0);
  });
}

// ---- Renderer messages ----

void BrowserHostImpl::OnCreateFrame(const CreateFrameMessage& message) {
  CefRefPtr<BrowserFrameImpl> child;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return;
    auto parent = frames_.find(message.parent_frame_id);
    // The count includes the main frame, so a browser can have up to 127 sub-frames at once. The
    // parent must still exist; it may have been dropped while the request was on its way.
    if (parent != frames_.end() && frames_.size() < kMaxFramesPerBrowser) {
      CefRefPtr<BrowserHostImpl> self(this);
      child = new BrowserFrameImpl(self, BrowserRegistry::NextFrameId(), parent->second,
                                   message.name);
      frames_[child->id()] = child;
    }
  }
  if (!child) {
    FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                        "sub-frame for " + message.url + " refused");
    // The token ties the refusal to the renderer's request. No frame id is filled in, because no
    // frame was made.
    CommitMessage refusal;
    refusal.parent_frame_id = message.parent_frame_id;
    refusal.token = message.token;
    refusal.url = message.url;
    refusal.error_code = ERR_ABORTED;
    SendToRenderer(refusal);
    return;
  }
  Navigate(child->id(), message.url, TT_AUTO_SUBFRAME, message.token);
}

// Runs on the IO thread and blocks it until the load ends. The request id is returned unchanged so
// that the reply can be matched. If EndRenderer has taken the channel away by then, the reply is
// dropped.
void BrowserHostImpl::OnFetch(const FetchMessage& message) {
  LoadRequest request;
  request.url = message.url;
  request.browser_id = id_;
  request.frame_id = message.frame_id;
  request.is_subresource = true;
  const LoadResult result = PageLoader::Load(request);
  FetchResultMessage reply;
  reply.request_id = message.request_id;
  reply.error_code = result.error;
  reply.http_status = result.http_status;
  reply.body = result.body;
  SendToRenderer(reply);
}

void BrowserHostImpl::OnConsole(const ConsoleMessage& message) {
  CefBrowserConsoleLine line;
  line.frame_id = message.frame_id;
  line.level = ConsoleSeverity(message.level);
  line.message = message.message;
  line.source = message.source;
  line.line = message.line;
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return;
    // Stored and logged before the client is looked at, so a browser without a client still keeps
    // its console lines.
    console_.push_back(line);
    client = client_;
  }
  FrameworkLog::Write(line.level, line.source.c_str(), line.line,
                      "CONSOLE: \"" + line.message + "\"");
  if (!client) return;
  if (CefRefPtr<CefDisplayHandler> handler = client->GetDisplayHandler()) {
    handler->OnConsoleMessage(this, line.level, line.message, line.source, line.line);
  }
}

void BrowserHostImpl::OnTitle(const TitleMessage& message) {
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Titles of sub-frames are ignored; the browser's title is that of the main frame.
    if (life_ != Life::kAlive || message.frame_id != main_frame_->id()) return;
    client = client_;
  }
  if (!client) return;
  if (CefRefPtr<CefDisplayHandler> handler = client->GetDisplayHandler()) {
    handler->OnTitleChange(this, message.title);
  }
}

void BrowserHostImpl::OnProcessMessage(const ProcessMessageMessage& message) {
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return;
    client = client_;
  }
  if (!client) return;
  CefRefPtr<ProcessMessageImpl> received =
      ProcessMessageImpl::Received(message.name, message.arguments);
  client->OnProcessMessageReceived(this, PID_RENDERER, received.get());
}

// The callback is taken out under the lock and run after it, so it runs at most once and may call
// Evaluate itself. An unknown id is ignored, for instance when FailPendingEvaluations has already
// answered it.
void BrowserHostImpl::OnEvalResult(const EvalResultMessage& message) {
  CefBrowserEvalCallback done;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = evaluations_.find(message.request_id);
    if (it == evaluations_.end()) return;
    done = std::move(it->second);
    evaluations_.erase(it);
  }
  if (done) done(message.ok, message.text);
}

void BrowserHostImpl::FailPendingEvaluations() {
  std::map<int64, CefBrowserEvalCallback> pending;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Swapping empties the map in one step, so a callback that starts a new evaluation does not
    // change the map being walked.
    pending.swap(evaluations_);
  }
  for (auto& entry : pending) {
    if (entry.second) entry.second(false, "the renderer process is gone");
  }
}

// ---- Closing ----

void BrowserHostImpl::CloseBrowser(bool force_close) {
  CefRefPtr<BrowserHostImpl> self(this);
  PostFunction(TID_UI, [self, force_close] { self->StartClose(force_close); });
}

// True means that the browser is closed on return. False can mean the wrong thread, a client that
// took over through DoClose, or a window that has been asked but has not closed yet.
bool BrowserHostImpl::TryCloseBrowser() {
  if (!OnThread(TID_UI)) return false;
  StartClose(false);
  std::lock_guard<std::mutex> guard(lock_);
  return life_ == Life::kClosed;
}

// An unforced close asks the client first and then the window, and either one can take it over. A
// forced close skips both questions and goes straight to FinishClose.
void BrowserHostImpl::StartClose(bool force) {
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return;
    client = client_;
  }
  if (!force && client) {
    CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler();
    // True: the client closes the browser itself later.
    if (handler && handler->DoClose(this)) return;
    // The window's delegate decides; the browser goes when the window does.
    if (AskWindowToClose()) return;
  }
  FinishClose();
  EndRenderer(false);
}

// True means that the window was asked, not that it closed. Without a view or a window it returns
// false, and StartClose then closes the browser itself.
bool BrowserHostImpl::AskWindowToClose() {
  NSWindow* window = view_ != nullptr ? view_->window() : nullptr;
  if (window == nullptr) return false;
  window->performClose(nil);
  return true;
}

// The window has already gone, so neither DoClose nor the window's delegate is asked.
void BrowserHostImpl::OnWindowGone() {
  FinishClose();
  EndRenderer(false);
}

void BrowserHostImpl::MakeView() {
  auto* parent = static_cast<NSView*>(window_info_.parent_view);
  // No parent view or windowless rendering means no view, which also leaves AskWindowToClose with
  // no window to ask.
  if (parent == nullptr || window_info_.windowless_rendering_enabled) return;
  const NSRect frame = NSMakeRect(window_info_.x, window_info_.y, window_info_.width,
                                  window_info_.height);
  // By id, so the view keeps no browser alive.
  const int id = id_;
  view_ = BrowserView::Create(parent, frame, [id] {
    if (CefRefPtr<BrowserHostImpl> browser = BrowserRegistry::Get().Find(id)) {
      browser->OnWindowGone();
    }
  });
}

void BrowserHostImpl::DropView() {
  if (view_ == nullptr) return;
  view_->Detach();
  view_->release();
  view_ = nullptr;
}

// Waits for the renderer on the calling thread instead of posting the reap, so the child has been
// dealt with before this returns. Browsers that have begun to close are skipped.
void BrowserHostImpl::CloseForShutdown() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return;
  }
  FinishClose();
  EndRenderer(true);
}

// Closes in two stages. During kClosing the client and frames are still in place, so OnBeforeClose
// can query the browser, but new navigations are refused. At kClosed both are let go. The life_
// test makes a second call, including one from inside the handler, return at once.
void BrowserHostImpl::FinishClose() {
  CefRefPtr<CefClient> client;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kAlive) return;
    life_ = Life::kClosing;
    client = client_;
  }
  FailPendingEvaluations();
  if (client) {
    if (CefRefPtr<CefLifeSpanHandler> handler = client->GetLifeSpanHandler()) {
      handler->OnBeforeClose(this);
    }
  }
  std::map<int64, CefRefPtr<BrowserFrameImpl>> frames;
  {
    std::lock_guard<std::mutex> guard(lock_);
    life_ = Life::kClosed;
    frames.swap(frames_);
    frames_loading_.clear();
    client_ = nullptr;
  }
  // Frames and browser hold references to each other, and detaching breaks that cycle. main_frame_
  // itself is kept, so GetMainFrame still answers afterwards with an invalid frame.
  for (auto& entry : frames) entry.second->DetachBrowser();
  DropView();
  // Callers go on to EndRenderer after this, so they must hold their own reference to the browser;
  // the registry no longer finds it.
  BrowserRegistry::Get().Remove(id_);
  // `client` is the program's; released here, after the browser let go.
}

// Taking channel_ away makes later sends fail cleanly. process_ stays, so KillRenderer can still
// reach a child that has not been reaped.
void BrowserHostImpl::EndRenderer(bool wait_here) {
  std::shared_ptr<Channel> channel;
  std::shared_ptr<ChildProcess> process;
  {
    std::lock_guard<std::mutex> guard(lock_);
    channel.swap(channel_);
    process = process_;
  }
  // A closed channel tells the renderer to end; it is reaped, or killed
  // after the grace period. The channel is joined off the UI thread.
  if (channel) channel->Close();
  auto end = [channel, process]() mutable {
    if (process) process->Reap(kRendererGrace);
    channel.reset();
  };
  // With wait_here nothing is posted. Otherwise the work runs here only if the file thread refuses
  // it, so that the child is not left unreaped.
  if (wait_here || !PostFunction(TID_FILE, end)) end();
}

// ---- CefBrowser ----

bool BrowserHostImpl::IsSame(CefRefPtr<CefBrowser> that) {
  return that && that->GetIdentifier() == id_;
}

bool BrowserHostImpl::HasDocument() {
  std::lock_guard<std::mutex> guard(lock_);
  // True as soon as the first navigation has set a URL, even before its document has loaded. The
  // frame's lock is taken inside the browser's here, so the reverse order must be avoided
  // elsewhere.
  return life_ == Life::kAlive && !main_frame_->GetURL().empty();
}

CefRefPtr<CefFrame> BrowserHostImpl::GetMainFrame() {
  std::lock_guard<std::mutex> guard(lock_);
  return main_frame_.get();
}

CefRefPtr<CefFrame> BrowserHostImpl::GetFocusedFrame() {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = frames_.find(focused_frame_id_);
  // Falls back to the main frame when the focused one is not in the map, as after a close has
  // emptied it.
  return it == frames_.end() ? main_frame_.get() : it->second.get();
}

CefRefPtr<CefFrame> BrowserHostImpl::GetFrame(int64 identifier) {
  return FindFrame(identifier).get();
}

CefRefPtr<CefFrame> BrowserHostImpl::GetFrame(const CefString& name) {
  std::lock_guard<std::mutex> guard(lock_);
  // Frames are visited in ascending id order, so of several with the same name the one with the
  // smallest id is returned. The main frame's name is empty.
  for (const auto& entry : frames_) {
    if (entry.second->GetName() == name) return entry.second.get();
  }
  return nullptr;
}

size_t BrowserHostImpl::GetFrameCount() {
  std::lock_guard<std::mutex> guard(lock_);
  return frames_.size();
}

void BrowserHostImpl::GetFrameIdentifiers(std::vector<int64>& identifiers) {
  identifiers.clear();
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : frames_) identifiers.push_back(entry.first);
}

void BrowserHostImpl::GetFrameNames(std::vector<CefString>& names) {
  names.clear();
  std::lock_guard<std::mutex> guard(lock_);
  for (const auto& entry : frames_) names.push_back(entry.second->GetName());
}

bool BrowserHostImpl::CanGoBack() {
  std::lock_guard<std::mutex> guard(lock_);
  return history_index_ > 0;
}

bool BrowserHostImpl::CanGoForward() {
  std::lock_guard<std::mutex> guard(lock_);
  // Written as an addition because size() - 1 would wrap on an empty history. With three entries,
  // index 1 gives 2 < 3, true, and index 2 gives 3 < 3, false.
  return history_index_ + 1 < history_.size();
}

void BrowserHostImpl::GoBack() { GoToHistory(-1); }

void BrowserHostImpl::GoForward() { GoToHistory(1); }

bool BrowserHostImpl::IsLoading() {
  std::lock_guard<std::mutex> guard(lock_);
  return loading_;
}

void BrowserHostImpl::Reload() {
  CefRefPtr<BrowserFrameImpl> main_frame;
  {
    std::lock_guard<std::mutex> guard(lock_);
    main_frame = main_frame_;
  }
  // After a redirect this is the final address, not the one first asked for. TT_RELOAD keeps the
  // history unchanged.
  PostNavigate(main_frame->id(), main_frame->GetURL().ToString(), TT_RELOAD);
}

void BrowserHostImpl::StopLoad() {
  CefRefPtr<BrowserHostImpl> self(this);
  PostFunction(TID_UI, [self] {
    CefRefPtr<BrowserFrameImpl> main_frame;
    {
      std::lock_guard<std::mutex> guard(self->lock_);
      main_frame = self->main_frame_;
      self->frames_loading_.clear();
    }
    // Raising the number makes a main-frame load still in progress out of date, so OnLoaded drops
    // its result; the load itself is not interrupted.
    main_frame->NextNavigation();
    self->SetLoading(false);
  });
}

bool BrowserHostImpl::SendProcessMessage(CefProcessId target_process,
                                         CefRefPtr<CefProcessMessage> message) {
  if (target_process != PID_RENDERER || !message || !message->IsValid()) return false;
  ProcessMessageMessage wire;
  wire.name = message->GetName().ToString();
  wire.arguments = message->GetArgumentList();
  const bool sent = SendToRenderer(wire);
  // Done after the message has been encoded, and also when the send failed, so the caller cannot
  // change or refill a message it has handed over.
  if (auto* impl = dynamic_cast<ProcessMessageImpl*>(message.get())) impl->SetReadOnly();
  return sent;
}

// ---- CefBrowserHost ----

CefRefPtr<CefClient> BrowserHostImpl::GetClient() {
  std::lock_guard<std::mutex> guard(lock_);
  return client_;
}

CefRefPtr<CefRequestContext> BrowserHostImpl::GetRequestContext() { return request_context_; }

// Windowless browsers have no handle. Otherwise the browser's own view comes first, then the view
// given in the window info, then the parent.
CefWindowHandle BrowserHostImpl::GetWindowHandle() {
  if (window_info_.windowless_rendering_enabled) return nullptr;
  if (view_ != nullptr) return view_;
  return window_info_.view ? window_info_.view : window_info_.parent_view;
}

void BrowserHostImpl::SetFocus(bool /*focus*/) {}

double BrowserHostImpl::GetZoomLevel() {
  std::lock_guard<std::mutex> guard(lock_);
  return zoom_level_;
}

void BrowserHostImpl::SetZoomLevel(double zoom_level) {
  std::lock_guard<std::mutex> guard(lock_);
  zoom_level_ = zoom_level;
}

void BrowserHostImpl::WasHidden(bool hidden) {
  std::lock_guard<std::mutex> guard(lock_);
  hidden_ = hidden;
}

bool BrowserHostImpl::IsWindowRenderingDisabled() {
  return window_info_.windowless_rendering_enabled != 0;
}

void BrowserHostImpl::SetMouseCursorChangeDisabled(bool disabled) {
  std::lock_guard<std::mutex> guard(lock_);
  cursor_change_disabled_ = disabled;
}

bool BrowserHostImpl::IsMouseCursorChangeDisabled() {
  std::lock_guard<std::mutex> guard(lock_);
  return cursor_change_disabled_;
}

void BrowserHostImpl::SetAccessibilityState(cef_state_t accessibility_state) {
  static const char* const kNames[] = {"default", "enabled", "disabled"};
  const int index = static_cast<int>(accessibility_state);
  // The state indexes kNames, so a value outside 0 to 2 is refused before it can read past the
  // array, and nothing is recorded for it.
  if (index < 0 || index > 2) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "SetAccessibilityState: unknown state refused");
    return;
  }
  Json::Value entry(Json::objectValue);
  entry["kind"] = "accessibility";
  entry["browser"] = id_;
  entry["state"] = kNames[index];
  platform::PlatformJournal::Record(entry);
}

// Pages report no preferred size here, so the bounds are only kept.
void BrowserHostImpl::SetAutoResizeEnabled(bool enabled, const CefSize& min_size,
                                           const CefSize& max_size) {
  std::lock_guard<std::mutex> guard(lock_);
  auto_resize_enabled_ = enabled;
  auto_resize_min_ = min_size;
  auto_resize_max_ = max_size;
}

// ---- Any thread ----

void BrowserHostImpl::ExecuteJavaScriptIn(int64 frame_id, const std::string& code,
                                          const std::string& url, int line) {
  ExecuteMessage message;
  message.frame_id = frame_id;
  message.code = code;
  message.script_url = url;
  message.start_line = line;
  SendToRenderer(message);
}

int64 BrowserHostImpl::focused_frame_id() {
  std::lock_guard<std::mutex> guard(lock_);
  return focused_frame_id_;
}

// ---- Test hooks ----

std::vector<CefBrowserConsoleLine> BrowserHostImpl::console_lines() {
  std::lock_guard<std::mutex> guard(lock_);
  return console_;
}

// Returns true once the request is sent; the answer comes later through `done`, from OnEvalResult
// or, if the renderer is lost or the browser closes, from FailPendingEvaluations.
bool BrowserHostImpl::Evaluate(const std::string& frame_element_id, const std::string& script,
                               CefBrowserEvalCallback done) {
  EvalMessage message;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Tested under the same lock as the insert. After FinishClose has set life_ and failed the
    // waiting evaluations, a new entry would get no answer.
    if (life_ != Life::kAlive || !channel_ || !channel_->IsOpen()) return false;
    message.request_id = next_request_id_++;
    // Registered before the send, because the result can be handled on another thread before Send
    // returns.
    evaluations_[message.request_id] = std::move(done);
  }
  message.frame_element_id = frame_element_id;
  message.script = script;
  if (SendToRenderer(message)) return true;
  std::lock_guard<std::mutex> guard(lock_);
  // Takes the entry back, so that a failed call leaves nothing waiting.
  evaluations_.erase(message.request_id);
  return false;
}

bool BrowserHostImpl::FocusElement(bool has_element, const std::string& element_id) {
  FocusMessage message;
  message.has_element = has_element;
  message.element_id = element_id;
  return SendToRenderer(message);
}

// Just kills the child; the client hears of it by the usual path, when the channel closes. False
// if no renderer was launched or it has already been reaped, since its pid could by then belong to
// another process.
bool BrowserHostImpl::KillRenderer() {
  std::shared_ptr<ChildProcess> process;
  {
    std::lock_guard<std::mutex> guard(lock_);
    process = process_;
  }
  if (!process || process->IsReaped()) return false;
  process->Kill();
  return true;
}

int BrowserHostImpl::RendererPid() {
  std::lock_guard<std::mutex> guard(lock_);
  // 0 once the channel is closed, even while the child still waits to be reaped.
  return (process_ && channel_ && channel_->IsOpen()) ? process_->pid() : 0;
}

// Passes the bytes on without the kind and payload encoding that SendToRenderer applies.
bool BrowserHostImpl::SendRaw(const std::string& bytes) {
  std::shared_ptr<Channel> target = channel();
  return target && target->SendRaw(bytes);
}

}  // namespace cef_framework
