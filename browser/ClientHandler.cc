/*
 * Receives the framework's callbacks for one or more browsers and passes their events to a
 * delegate on the main thread. The first browser builds the page-query router with its handlers;
 * the close of the last one releases them and, if that browser was the engine host's, ends the
 * host. Callbacks arrive on the framework's UI or IO thread, and the Notify methods repost
 * themselves to the main thread when needed. The delegate pointer is read and cleared there alone,
 * so it has no lock.
 */
#include "ClientHandler.h"

#include <mutex>

#include "ClientSwitches.h"
#include "MainContext.h"
#include "MainMessageLoop.h"
#include "ProductTitle.h"
#include "ResourceUtil.h"
#include "easylogging++.h"
#include "include/base/cef_bind.h"
#include "include/cef_command_line.h"
#include "include/cef_extension.h"
#include "include/wrapper/cef_helpers.h"
#include "my_runner.h"
#include "test_runner.h"

namespace client {

namespace {

const char kFocusedNodeChangedMessage[] = "ClientRenderer.FocusedNodeChanged";
// The product's display name: a page showing it leaves the window's own title.
const char kProductDisplayName[] = "Tavelle";

// The limits within which an extension's browser may size itself to its content.
const CefSize kExtensionMinSize(20, 20);
const CefSize kExtensionMaxSize(1000, 1000);

std::string ConsoleLogPath() {
  MainContext* context = MainContext::Get();
  // An empty path here makes the constructor's check fail, so the main context must exist before
  // the first handler.
  return context ? context->GetConsoleLogPath() : std::string();
}

bool HasGlobalSwitch(const char* name) {
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
  return command_line && command_line->HasSwitch(name);
}

bool IsShownTitle(const std::string& title) {
  // A title must differ from both the fixed name and the localised one to be passed on.
  return title != kProductDisplayName && title != LocalizedProductTitle();
}

}  // namespace

// These three events are optional: a delegate that does not override them ignores them.
void ClientHandler::Delegate::OnSetFavicon(CefRefPtr<CefImage>) {}

void ClientHandler::Delegate::OnTakeFocus(bool) {}

void ClientHandler::Delegate::OnBeforeContextMenu(CefRefPtr<CefMenuModel>) {}

ClientHandler::ClientHandler(Delegate* delegate, bool is_osr, const std::string& startup_url)
    : off_screen_(is_osr),
      start_url_(startup_url),
      cursor_change_disabled_(false),
      recording_(false),
      delegate_(delegate),
      test_menu_checked_(true),
      test_menu_radio_(0),
      open_browsers_(0),
      console_log_file_(ConsoleLogPath()),
      first_navigation_(true) {
  CHECK(!console_log_file_.empty());
  resource_manager_ = new CefResourceManager();
  // Set up in the constructor, so the resource manager is ready before a browser can ask for its
  // first resource.
  test_runner::SetupResourceManager(resource_manager_);
  // Read once here and applied to each browser in OnAfterCreated.
  cursor_change_disabled_ = HasGlobalSwitch(switches::kMouseCursorChangeDisabled);
}

ClientHandler::~ClientHandler() {
  message_router_ = nullptr;
  resource_manager_ = nullptr;
  // The map holds plain arrays that this handler owns, so erasing the entries alone would not free
  // them.
  for (auto& entry : audio_streams_) delete[] entry.second.samples;
  audio_streams_.clear();
}

void ClientHandler::DetachDelegate() {
  // From another thread the call only queues itself, and the delegate stays set until that task
  // runs.
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::DetachDelegate, this));
    return;
  }
  // Detaching twice fails here. BrowserWindow therefore drops its handler reference right after
  // detaching, and its destructor then finds nothing to detach.
  CHECK(delegate_);
  delegate_ = nullptr;
}

void ClientHandler::SetLocalRecordState(bool on, bool first_source) {
  REQUIRE_MAIN_THREAD();
  record_sources_[first_source ? RecordTypeFirst : RecordTypeSecond] = on;
  // Worked out again from all sources, since one going off must not stop the other: with both on,
  // switching the first off leaves recording_ true.
  recording_ = false;
  for (const auto& source : record_sources_) recording_ = recording_ || source.second;
  LOG(INFO) << "start: " << (recording_ ? 1 : 0);
}

bool ClientHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser,
                                             CefProcessId source_process,
                                             CefRefPtr<CefProcessMessage> message) {
  CHECK(CefCurrentlyOn(TID_UI));
  // The router sees the message first, as page queries arrive the same way; a message it claims
  // goes no further.
  if (message_router_ &&
      message_router_->OnProcessMessageReceived(browser, source_process, message)) {
    return true;
  }
  // The renderer reports focus changes; nothing here needs them.
  return message && message->GetName() == kFocusedNodeChangedMessage;
}

void ClientHandler::OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame,
                                    const CefString& url) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Subframes have addresses too, but only the main frame's is the window's address.
  if (frame && frame->IsMain()) NotifyAddress(url);
}

void ClientHandler::OnTitleChange(CefRefPtr<CefBrowser>, const CefString& title) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyTitle(title);
}

void ClientHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Counted because popups can share this handler; OnBeforeClose takes the count down again.
  ++open_browsers_;
  // Built for the first browser and kept for later ones. It is tried again if creation failed or
  // the count had gone back to zero.
  if (!message_router_) BuildMessageRouter();

  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  if (host) {
    if (cursor_change_disabled_) host->SetMouseCursorChangeDisabled(true);
    CefRefPtr<CefExtension> extension = host->GetExtension();
    if (extension) {
      host->SetAutoResizeEnabled(true, kExtensionMinSize, kExtensionMaxSize);
      // An internal extension's files come from the bundle's resources.
      if (extension_util::IsInternalExtension(extension->GetPath()))
        extension_util::AddInternalExtensionToResourceManager(extension, resource_manager_);
    }
  }
  // Told last, so the router and the browser's settings are in place when the delegate hears of
  // it.
  NotifyBrowserCreated(browser);
}

bool ClientHandler::DoClose(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyBrowserClosing(browser);
  // Let the framework go on with its normal close.
  return false;
}

void ClientHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  CHECK(CefCurrentlyOn(TID_UI));
  // The router must hear of the close while its handlers still exist, because it cancels the
  // browser's pending queries through them.
  if (message_router_) message_router_->OnBeforeClose(browser);
  // With two browsers open the first close leaves 1 and releases nothing; the second reaches 0.
  // The test for a positive count keeps it from falling below zero.
  if (open_browsers_ > 0 && --open_browsers_ == 0) {
    // The query handlers, some of which came from the engine host, are deleted before the host is
    // told to go.
    ReleaseMessageRouter();
    DestroyEngineHostFor(browser);
  }
  NotifyBrowserClosed(browser);
}

void ClientHandler::OnLoadingStateChange(CefRefPtr<CefBrowser>, bool isLoading, bool canGoBack,
                                         bool canGoForward) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Cleared when the first load ends, and not set again by later loads.
  if (!isLoading) first_navigation_ = false;
  NotifyLoadingState(isLoading, canGoBack, canGoForward);
}

CefRefPtr<CefResourceHandler> ClientHandler::GetResourceHandler(CefRefPtr<CefBrowser> browser,
                                                                CefRefPtr<CefFrame> frame,
                                                                CefRefPtr<CefRequest> request) {
  CEF_REQUIRE_IO_THREAD();
  return resource_manager_ ? resource_manager_->GetResourceHandler(browser, frame, request)
                           : nullptr;
}

CefRefPtr<CefResponseFilter> ClientHandler::GetResourceResponseFilter(
    CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, CefRefPtr<CefRequest> request,
    CefRefPtr<CefResponse> response) {
  CEF_REQUIRE_IO_THREAD();
  return test_runner::GetResourceResponseFilter(browser, frame, request, response);
}

void ClientHandler::CreateEngineQueryHandlers(MessageHandlerSet& handlers) {
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  // Without an engine host the set stays as it was, and the router gets the test handlers alone.
  my_runner* runner = my_runner::GetInstance(false);
  if (runner) runner->CreateMessageHandlers(handlers);
}

void ClientHandler::BuildMessageRouter() {
  // The default configuration sets the names of the page's query functions; the router on the
  // renderer side must use the same one.
  CefMessageRouterConfig config;
  message_router_ = CefMessageRouterBrowserSide::Create(config);
  if (!message_router_) {
    LOG(ERROR) << "no page-query router: queries of this browser go unanswered";
    return;
  }
  // The engine host's handler claims every query it is offered, so the test
  // handlers are registered first, whatever their addresses: a test page's
  // own requests then reach its handler.
  MessageHandlerSet test_handlers;
  test_runner::CreateMessageHandlers(test_handlers);
  MessageHandlerSet engine_handlers;
  CreateEngineQueryHandlers(engine_handlers);
  for (const MessageHandlerSet* group : {&test_handlers, &engine_handlers}) {
    for (CefMessageRouterBrowserSide::Handler* handler : *group) {
      // The false argument appends the handler instead of putting it first, so the order of
      // registration is the order in which queries are offered.
      message_router_->AddHandler(handler, false);
      // The router does not own its handlers; this set keeps them for deletion in
      // ReleaseMessageRouter.
      query_handlers_.insert(handler);
    }
  }
}

void ClientHandler::ReleaseMessageRouter() {
  for (CefMessageRouterBrowserSide::Handler* handler : query_handlers_) {
    // Removed before the delete, since the router keeps plain pointers and cancels the handler's
    // pending queries on removal.
    if (message_router_) message_router_->RemoveHandler(handler);
    delete handler;
  }
  query_handlers_.clear();
  message_router_ = nullptr;
}

void ClientHandler::DestroyEngineHostFor(CefRefPtr<CefBrowser> browser) {
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* runner = my_runner::GetInstance(false);
  // Only the browser the host was given may end it; the last close of another handler's browsers
  // leaves the host running.
  if (runner && runner->m_pBrowser &&
      runner->m_pBrowser->GetIdentifier() == browser->GetIdentifier()) {
    my_runner::SetDestory();
  }
}

// Each notification hops to the main thread with copies of its values (the
// bound handler reference keeps the handler alive until the task ran).

void ClientHandler::NotifyBrowserCreated(CefRefPtr<CefBrowser> browser) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::NotifyBrowserCreated, this, browser));
    return;
  }
  // Tested here and not before the hop: the delegate may be detached while the task waits, and the
  // event is then dropped.
  if (delegate_) delegate_->OnBrowserCreated(browser);
}

void ClientHandler::NotifyBrowserClosing(CefRefPtr<CefBrowser> browser) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::NotifyBrowserClosing, this, browser));
    return;
  }
  if (delegate_) delegate_->OnBrowserClosing(browser);
}

void ClientHandler::NotifyBrowserClosed(CefRefPtr<CefBrowser> browser) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::NotifyBrowserClosed, this, browser));
    return;
  }
  // BrowserWindow detaches itself during this call and may be deleted by its own delegate, so
  // delegate_ must not be used afterwards.
  if (delegate_) delegate_->OnBrowserClosed(browser);
}

void ClientHandler::NotifyAddress(const CefString& url) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::NotifyAddress, this, url));
    return;
  }
  if (delegate_) delegate_->OnSetAddress(url.ToString());
}

void ClientHandler::NotifyTitle(const CefString& title) {
  const std::string text = title.ToString();
  // Filtered before the hop, so an unwanted title costs no task. The posted call runs the same
  // test again on the main thread.
  if (!IsShownTitle(text)) return;
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::NotifyTitle, this, title));
    return;
  }
  if (delegate_) delegate_->OnSetTitle(text);
}

void ClientHandler::NotifyFullscreen(bool fullscreen) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::NotifyFullscreen, this, fullscreen));
    return;
  }
  if (delegate_) delegate_->OnSetFullscreen(fullscreen);
}

void ClientHandler::NotifyAutoResize(const CefSize& new_size) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::NotifyAutoResize, this, new_size));
    return;
  }
  if (delegate_) delegate_->OnAutoResize(new_size);
}

void ClientHandler::NotifyLoadingState(bool isLoading, bool canGoBack, bool canGoForward) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(
        base::Bind(&ClientHandler::NotifyLoadingState, this, isLoading, canGoBack, canGoForward));
    return;
  }
  // The three values travel in one task, so the delegate gets them as a matching set.
  if (delegate_) delegate_->OnSetLoadingState(isLoading, canGoBack, canGoForward);
}

void ClientHandler::NotifyDraggableRegions(const std::vector<CefDraggableRegion>& regions) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::NotifyDraggableRegions, this, regions));
    return;
  }
  if (delegate_) delegate_->OnSetDraggableRegions(regions);
}

void ClientHandler::NotifyTakeFocus(bool next) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::NotifyTakeFocus, this, next));
    return;
  }
  if (delegate_) delegate_->OnTakeFocus(next);
}

void ClientHandler::NotifyBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                       CefRefPtr<CefRequest> request, bool user_gesture,
                                       bool is_redirect) {
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&ClientHandler::NotifyBeforeBrowse, this, browser, frame, request,
                                 user_gesture, is_redirect));
    return;
  }
  // This only informs: nothing is returned, so the delegate cannot stop the navigation, and after
  // a hop it may hear of it when the navigation is already under way.
  if (delegate_) delegate_->OnBeforeBrowse(browser, frame, request, user_gesture, is_redirect);
}

}  // namespace client
