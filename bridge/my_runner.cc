/*
 * Joins the page, the engine and the native window through one host object. A page query is
 * recorded under its id, then goes to the native function table or to the engine, and the answer
 * finds its way back by that id. PostHostWork carries engine requests to the UI thread, where they
 * look up the live host again and run under m_Runner_lock. Window requests take a second task, so
 * the cookie setter is called after that lock is released. Construction starts the engine, and
 * setBrowser must follow before any query is accepted.
 */
#include "my_runner.h"

#include <spawn.h>
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "AppKit/NSImage.h"
#include "BrowserWindows.h"
#include "ConfigParserWrapper.h"
#include "Foundation/NSString.h"
#include "LogExcerpt.h"
#include "MyUserNotificationCenter.h"
#include "ProtocolString.h"
#include "UiTask.h"
#include "Utility.h"
#include "easylogging++.h"

extern char** environ;

namespace client {

namespace {

// sizeof counts the terminating zero of the prefix, which a request does not carry after it, so
// one is taken off.
const size_t kNativePrefixLength = sizeof(kNativeCallPrefix) - 1;
const int kShowControlOption = 32;
const double kZoomLimit = 2.0;
const NSUInteger kFullScreenStyleBit = 1u << 14;

// Ids start at 1 and are not reused, so a host made after a destruction differs from the one
// before it.
std::atomic<uint64_t> g_nextInstanceId(1);

// Depth of engine calls the host is making on this thread; events raised
// from inside one must not take m_Runner_lock here.
thread_local int t_engineCallDepth = 0;

// Marks a stretch of code that calls into the engine. It counts instead of setting a flag, so a
// nested scope that ends (1, 2, 1) does not make the outer call look finished.
class EngineCallScope {
 public:
  EngineCallScope() { ++t_engineCallDepth; }
  ~EngineCallScope() { --t_engineCallDepth; }
};

// The result stays empty if GetValue leaves the value untouched, so callers get a usable string
// either way.
std::string ReadConfig(const char* key) {
  std::string value;
  ConfigParserWrapper::getInst().GetValue(key, value);
  return value;
}

}  // namespace

std::mutex my_runner::m_Runner_lock;
std::mutex my_runner::m_GetInstance_lock;
std::atomic<my_runner*> my_runner::m_pInstance(nullptr);

my_runner::my_runner()
    : m_bDestroyed(false),
      m_bProtocolLaunch(false),
      m_bWindowHandleSent(false),
      m_bQuitting(false),
      m_bEnterClass(false),
      m_bSmallClass(false),
      m_pEngine(nullptr),
      m_bWindowIsKey(false),
      m_bNativeCloseEnabled(true),
      m_nInstanceId(g_nextInstanceId++),
      m_bFullscreenState(false) {
  m_pCookieCallback = new MyCefSetCookieCallback();
  m_pJsWrapper = new KOVJsNativeWrapper(this);

  // Create and Start may raise events on this thread while our caller holds m_Runner_lock. The
  // scope makes DispatchStatusEventAsync post them; taking the lock a second time here would
  // deadlock.
  EngineCallScope scope;
  m_pEngine = RZTInterface::Create(static_cast<IEngineCallback*>(this),
                                   ReadConfig("CacheName").c_str());
  // The host lives on without an engine, which is why later members test m_pEngine before they use
  // it.
  if (!m_pEngine) {
    LOG(ERROR) << "the engine could not be created";
    return;
  }
  m_pEngine->Start();
  m_pEngine->SetDefaultUrl(ReadConfig("DefaultURL").c_str());
  const bool admin = Utility::IsAdmin();
  m_pEngine->SetStartupFlag(admin ? L"IsAdmin" : L"");
  if (admin || ReadConfig("ShowControl") == "true") m_pEngine->SetOption(kShowControlOption);
}

my_runner::~my_runner() {
  {
    // Joins the engine's threads; they never wait for m_Runner_lock, which
    // our caller holds.
    EngineCallScope scope;
    // Events raised on this thread during Destroy are posted because of the scope. By the time
    // they run, m_pInstance no longer points to this host, so they are dropped.
    if (m_pEngine) RZTInterface::Destroy(m_pEngine);
    m_pEngine = nullptr;
  }
  std::map<int64_t, CefRefPtr<CefMessageRouterBrowserSide::Callback>> unanswered;
  {
    std::lock_guard<std::mutex> guard(m_CallbackLock);
    // Swapping under the lock leaves only a pointer exchange inside it. The references are
    // released after the guard ends, because releasing a callback may run foreign code.
    unanswered.swap(m_PendingCallbacks);
  }
  unanswered.clear();
  // Native calls still queued hold the table; they must not find us.
  m_pJsWrapper->DetachRunner();
  m_pJsWrapper = nullptr;
  m_pCookieCallback = nullptr;
  m_pFrame = nullptr;
  m_pBrowser = nullptr;
}

my_runner* my_runner::GetInstance(bool create) {
  my_runner* instance = m_pInstance.load();
  if (instance || !create) return instance;
  // The first load above avoids this lock once a host exists. The second check is needed because
  // two callers may both have seen null: the later one then finds the host the earlier one stored.
  std::lock_guard<std::mutex> guard(m_GetInstance_lock);
  if (!m_pInstance.load()) m_pInstance.store(new my_runner());
  return m_pInstance.load();
}

void my_runner::SetDestory() {
  my_runner* instance = m_pInstance.load();
  if (!instance) return;
  instance->m_bDestroyed = true;
  // Cleared first: the destructor waits for the engine's threads, and no
  // one may find the host while it goes.
  m_pInstance.store(nullptr);
  delete instance;
}

void my_runner::PostHostWork(std::function<void(my_runner*)> work) {
  // The closure takes the id and not this, which may be gone when the task runs. If host 1 posts
  // work, is destroyed and host 2 takes its place, 2 != 1 and the work is dropped.
  const uint64_t id = m_nInstanceId;
  PostUiFunction([id, work] {
    std::lock_guard<std::mutex> guard(m_Runner_lock);
    my_runner* runner = GetInstance(false);
    if (!runner || runner->m_bDestroyed || runner->m_nInstanceId != id) return;
    work(runner);
  });
}

// Browsers and queries.

void my_runner::CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  handlers.insert(new Handler());
}

// Gives the same browser to the host, the cookie setter and the native table. Until this has run,
// OnQuery drops queries and posted browser work does nothing.
void my_runner::setBrowser(CefRefPtr<CefBrowser> browser) {
  LOG(INFO) << "the first browser created";
  m_pBrowser = browser;
  m_pCookieCallback->m_pTargetBrowser = browser;
  m_pJsWrapper->setMainBrowser(browser);
}

// The handler keeps no state and looks up the host for each query, so it may outlive a host. It
// returns true even for queries it does not accept, which stops the router from offering them to
// other handlers.
bool my_runner::Handler::OnQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                 int64 query_id, const CefString& request, bool,
                                 CefRefPtr<Callback> callback) {
  std::lock_guard<std::mutex> guard(m_Runner_lock);
  my_runner* runner = GetInstance(false);
  if (!runner || runner->m_bDestroyed || !runner->m_pBrowser || !browser ||
      browser->GetIdentifier() != runner->m_pBrowser->GetIdentifier())
    return true;
  runner->AcceptQuery(browser, frame, query_id, request.ToString(), callback);
  return true;
}

void my_runner::AcceptQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                            int64_t query_id, const std::string& request,
                            CefRefPtr<CefMessageRouterBrowserSide::Callback> callback) {
  m_pFrame = frame;
  // Stored before anything is dispatched, since an engine thread may answer while HandleQuery is
  // still running and Result ignores an id it cannot find.
  AddCallBack(query_id, callback);
  // This is the UI thread, so the reading is fresh for an engine thread that asks for the
  // full-screen state while handling this query.
  RefreshFullscreenState();
  // compare looks at no more than the prefix length, and a request shorter than the prefix does
  // not match.
  if (request.compare(0, kNativePrefixLength, kNativeCallPrefix) == 0) {
    DispatchKovPreCall(request, query_id);
    return;
  }
  if (!m_pEngine) return;
  LOG(INFO) << "message_name:" << LogExcerpt(request);
  EngineCallScope scope;
  m_pEngine->HandleQuery(request.c_str(), query_id);
  // The engine gets the window handle once, after its first query. Native calls return above and
  // do not trigger it.
  if (!m_bWindowHandleSent) {
    m_bWindowHandleSent = true;
    m_pEngine->SetWindowHandle(browser->GetHost()->GetWindowHandle());
  }
}

void my_runner::AddCallBack(int64_t query_id,
                            CefRefPtr<CefMessageRouterBrowserSide::Callback> callback) {
  // Declared before the guard: the replaced callback is released only after
  // the lock, since a leaf lock is never held while calling out.
  CefRefPtr<CefMessageRouterBrowserSide::Callback> replaced;
  std::lock_guard<std::mutex> guard(m_CallbackLock);
  // For a new id operator[] creates a null slot, so replaced stays null; for a known id it takes
  // over the old callback.
  CefRefPtr<CefMessageRouterBrowserSide::Callback>& slot = m_PendingCallbacks[query_id];
  replaced = slot;
  slot = callback;
}

// Posts even though it is called on the UI thread, because OnQuery still holds m_Runner_lock. The
// native call starts after that lock is released, and the closure's own references keep the table
// and the browser alive until then.
void my_runner::DispatchKovPreCall(const std::string& request, int64_t query_id) {
  if (!m_pBrowser) return;
  CefRefPtr<KOVJsNativeWrapper> wrapper = m_pJsWrapper;
  CefRefPtr<CefBrowser> browser = m_pBrowser;
  PostUiFunction(
      [wrapper, browser, request, query_id] { wrapper->ExecuteFunc(request, query_id, browser); });
}

// Answers a page query at most once, from any thread. The entry is removed under the lock before
// the callback is used, so of two answers for id 7 the second finds nothing and is ignored. Null
// text becomes an empty answer.
void my_runner::Result(int64_t query_id, const char* text) {
  const CefString answer(text ? text : "");
  CefRefPtr<CefMessageRouterBrowserSide::Callback> callback;
  {
    std::lock_guard<std::mutex> guard(m_CallbackLock);
    auto found = m_PendingCallbacks.find(query_id);
    if (found == m_PendingCallbacks.end()) return;
    callback = found->second;
    m_PendingCallbacks.erase(found);
  }
  // Called with the lock released, since m_CallbackLock must not be held while calling out.
  callback->Success(answer);
}

void my_runner::OnResult(long long query_id, const char* text) { Result(query_id, text); }

// Events.

void my_runner::DispatchStatusEventAsync(const char*, const char* json) {
  const std::string script = std::string("onCefCallback(") + (json ? json : "") + ")";
  // Both tests are needed: off the UI thread the browser and frame must not be read, and inside an
  // engine call this thread may already hold the non-recursive lock.
  if (CefCurrentlyOn(TID_UI) && t_engineCallDepth == 0) {
    std::lock_guard<std::mutex> guard(m_Runner_lock);
    RunEventScript(script);
    return;
  }
  PostHostWork([script](my_runner* runner) { runner->RunEventScript(script); });
}

void my_runner::DispatchCallbackEvent(const char* name, const char* json) {
  DispatchStatusEventAsync(name, json);
}

void my_runner::RunEventScript(const std::string& script) {
  // An event that arrives before the first accepted query has no frame to run in and is dropped.
  if (m_bDestroyed || !m_pBrowser || !m_pFrame || !m_pEngine) return;
  m_pFrame->ExecuteJavaScript(script, m_pFrame->GetURL(), 0);
}

// Pipe messages ("OnRecvPipeMsg") have no reader in this client; other
// names mean nothing.
void my_runner::DispatchMessageSync(const char*, const char*) {}

// Engine state callbacks.

void my_runner::RunCefSucceed() {
  PostHostWork([](my_runner* runner) {
    if (!runner->m_pBrowser || !runner->m_pEngine) return;
    EngineCallScope scope;
    runner->m_pEngine->OnCefReady();
  });
}

void my_runner::SetEnterClass(bool enter) {
  LOG(INFO) << "enter class: [" << (enter ? 1 : 0) << "]";
  PostHostWork([enter](my_runner* runner) { runner->EnableEnterClass(enter); });
}

// Entering a class turns native close off and leaving turns it on, overriding whatever
// EnableNativeClose set before.
void my_runner::EnableEnterClass(bool enter) {
  m_bEnterClass = enter;
  m_bNativeCloseEnabled = !enter;
}

void my_runner::EnableNativeClose(bool enable) { m_bNativeCloseEnabled = enable; }

void my_runner::PowerOff() {}

void my_runner::SetSmallClass(bool small_class) {
  PostHostWork([small_class](my_runner* runner) {
    if (!runner->m_pBrowser) return;
    runner->m_pCookieCallback->m_pTargetBrowser = runner->m_pBrowser;
    runner->m_bSmallClass = small_class;
  });
}

void my_runner::ModifyZoom(float delta) {
  PostHostWork([delta](my_runner* runner) {
    if (!runner->m_pBrowser) return;
    CefRefPtr<CefBrowserHost> host = runner->m_pBrowser->GetHost();
    const double level = host->GetZoomLevel();
    // The limit is tested on the level before the step, so a step may pass it: from 2.0 a delta of
    // 0.5 gives 2.5, and the next step up is refused. Steps back towards zero are still allowed.
    if ((delta > 0 && level > kZoomLimit) || (delta < 0 && level < -kZoomLimit)) return;
    host->SetZoomLevel(level + delta);
  });
}

void my_runner::SetWindowTitle(const char* title) {
  // Copied now, because the task runs after this call has returned and the caller's pointer may no
  // longer be valid.
  const std::string text = title ? title : "";
  PostHostWork([text](my_runner* runner) {
    NSWindow* window = NativeWindowOf(runner->m_pBrowser);
    if (!window) return;
    NSString* title_string = new NSString(text);
    window->setTitle(title_string);
    title_string->release();
  });
}

bool my_runner::GetFullscreenState() {
  if (CefCurrentlyOn(TID_UI)) return ReadFullscreenState();
  // The engine waits for the answer, and the UI thread may be waiting for
  // the engine: answer from the last reading and refresh it.
  PostHostWork([](my_runner* runner) { runner->RefreshFullscreenState(); });
  return m_bFullscreenState.load();
}

bool my_runner::ReadFullscreenState() {
  NSWindow* window = NativeWindowOf(m_pBrowser);
  // With no window the answer is false, the same as for a window that is not full screen.
  return window && (window->styleMask() & kFullScreenStyleBit) != 0;
}

void my_runner::RefreshFullscreenState() { m_bFullscreenState.store(ReadFullscreenState()); }

// Window requests: each goes to the UI thread, then through a trampoline of
// the cookie setter to the root window.

void my_runner::QuitApp() {
  PostHostWork([](my_runner* runner) {
    if (!runner->m_pBrowser) return;
    // Set under the lock before the trampoline's task is posted, so the flag is already up when
    // the quit begins.
    runner->m_bQuitting = true;
    runner->m_pCookieCallback->m_pTargetBrowser = runner->m_pBrowser;
    CefRefPtr<MyCefSetCookieCallback> trampoline = runner->m_pCookieCallback;
    PostUiFunction([trampoline] { trampoline->QuitApp(); });
  });
}

void my_runner::PostWindowRequest(
    bool retarget,
    std::function<void(CefRefPtr<MyCefSetCookieCallback>, CefRefPtr<CefBrowser>)> request) {
  // Two tasks run in turn. The first holds m_Runner_lock while it copies the references; the
  // second calls the trampoline without the lock and without touching the host, so it works even
  // if the host is destroyed in between.
  PostHostWork([retarget, request](my_runner* runner) {
    CefRefPtr<CefBrowser> browser = runner->m_pBrowser;
    if (!browser) return;
    if (retarget) runner->m_pCookieCallback->m_pTargetBrowser = browser;
    CefRefPtr<MyCefSetCookieCallback> trampoline = runner->m_pCookieCallback;
    PostUiFunction([request, trampoline, browser] { request(trampoline, browser); });
  });
}

void my_runner::ToggleFullscreen(bool fullscreen, bool, bool keep_size) {
  PostWindowRequest(true, [fullscreen, keep_size](CefRefPtr<MyCefSetCookieCallback> trampoline,
                                                  CefRefPtr<CefBrowser> browser) {
    trampoline->ToggleFullscreen(fullscreen, keep_size, browser);
  });
}

void my_runner::SetMinimize(bool minimize) {
  PostWindowRequest(true, [minimize](CefRefPtr<MyCefSetCookieCallback> trampoline,
                                     CefRefPtr<CefBrowser> browser) {
    trampoline->SetMinimize(browser, minimize);
  });
}

void my_runner::Show(int mode) {
  PostHostWork([mode](my_runner* runner) { runner->showWindows(mode); });
}

CefRefPtr<CefBrowser> my_runner::getBrowser() { return m_pBrowser; }

void my_runner::showWindows(int mode) {
  CefRefPtr<MyCefSetCookieCallback> trampoline = m_pCookieCallback;
  CefRefPtr<CefBrowser> browser = m_pBrowser;
  PostUiFunction([trampoline, mode, browser] { trampoline->showWindows(mode, browser); });
}

void my_runner::SetWindowStyle(bool style) {
  PostWindowRequest(
      true, [style](CefRefPtr<MyCefSetCookieCallback> trampoline, CefRefPtr<CefBrowser> browser) {
        trampoline->SetWindowStyle(style, true, browser);
      });
}

void my_runner::SetLocalRecordState(bool first, bool second) {
  // With false the trampoline keeps its current target browser; the request still gets the main
  // browser as an argument.
  PostWindowRequest(false, [first, second](CefRefPtr<MyCefSetCookieCallback> trampoline,
                                           CefRefPtr<CefBrowser> browser) {
    trampoline->SetLocalRecordState(browser, first, second);
  });
}

void my_runner::StartAttentionDetection() {
  PostWindowRequest(
      false, [](CefRefPtr<MyCefSetCookieCallback> trampoline, CefRefPtr<CefBrowser> browser) {
        trampoline->StartAttentionDetection(browser);
      });
}

void my_runner::SetCefWindowState(int width, int height, int min_width, int min_height,
                                  bool resizable, bool minimize_button, bool maximize_button,
                                  bool close_button) {
  tagCEFWINSTATEINFO state;
  state.width = width;
  state.height = height;
  state.min_width = min_width;
  state.min_height = min_height;
  state.fixed_size = resizable;
  state.reserved = minimize_button;
  state.show_minimize_button = maximize_button;
  state.show_zoom_button = close_button;
  PostWindowRequest(
      false, [state](CefRefPtr<MyCefSetCookieCallback> trampoline, CefRefPtr<CefBrowser> browser) {
        trampoline->SetCefWindowState(browser, state);
      });
}

// Language, restart and notices.

void my_runner::SwitchLanguage(const char* language, bool restart) {
  const std::string text = language ? language : "";
  PostHostWork([text, restart](my_runner* runner) {
    if (!runner->m_pBrowser) return;
    std::string path;
    if (Utility::getLangConfigPath(path)) {
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      if (file) file << text;
    }
    // The application quits only if the restart script was started, so a failed start leaves it
    // running. QuitApp merely posts, so calling it with the lock held does not deadlock.
    if (restart && runner->RestartOnSamePage()) runner->QuitApp();
  });
}

// Starts the script with the bundle path and the current page's login address as its arguments.
// The caller must have checked m_pBrowser. True means that sh was started, not that the script
// succeeded.
bool my_runner::RestartOnSamePage() {
  std::string bundle;
  Utility::getAppPath(bundle);
  const std::string script = bundle + "/Contents/Frameworks/reStart.sh";
  const std::string login_url = LoginUrlArgument(m_pBrowser->GetMainFrame()->GetURL().ToString());
  chmod(script.c_str(), 0755);
  std::vector<std::string> args = {"sh", script, bundle, login_url};
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change until the spawn returns.
  // The list must end with a null pointer.
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv.data(), environ) != 0) {
    LOG(WARNING) << "the restart script could not be started";
    return false;
  }
  return true;
}

void my_runner::FlashNoActiveWindow(const char* text) {
  if (m_bWindowIsKey.load()) {
    LOG(WARNING) << "window is key state, do nothing.";
    return;
  }
  const std::string notice = text ? text : "";
  // Posted without the host check, since the closure uses no host member and the notice may appear
  // even if the host is gone.
  PostUiFunction([notice] {
    NSString* title = new NSString(ConfigParserWrapper::getInst().m_isChinese ? "通知" : "Notice");
    NSString* informative = new NSString(notice);
    NSString* image_name = new NSString("message.png");
    NSString* empty_badge = new NSString(" ");
    MyUserNotificationCenter* center = MyUserNotificationCenter::sharedUserNotificationCenter();
    center->showUserNotificationWithTitle_withSubTitle_withInformativeText_withContentImage(
        title, nullptr, informative, NSImage::imageNamed(image_name));
    center->showNotificaitonInDockWithNumberText(empty_badge);
    // Each string made with new is owned here and needs its own release.
    for (NSString* string : {title, informative, image_name, empty_badge}) string->release();
  });
}

void my_runner::setWindowIsKey(bool is_key) {
  // Repeated reports of the same state stop here, so the dock call below is made only when the
  // window becomes key.
  if (is_key == m_bWindowIsKey.load()) return;
  {
    std::lock_guard<std::mutex> guard(m_KeyLock);
    m_bWindowIsKey.store(is_key);
  }
  if (is_key)
    MyUserNotificationCenter::sharedUserNotificationCenter()->showNotificaitonInDockWithNumberText(
        nullptr);
}

// Room launch.

void my_runner::DealProtocolStr(std::string text) {
  ProtocolLaunch launch;
  bool refused = false;
  if (!ParseProtocolStr(text, ReadConfig("Domain_Str"), &launch, &refused)) {
    if (refused) LOG(WARNING) << RefusedLaunchLine(text);
    return;
  }
  LOG(INFO) << "tokenStar: ";
  LOG(INFO) << "RunUrlStr: " << LogExcerpt(launch.cookie_url);
  LOG(INFO) << " RunDomainStr: " << LogExcerpt(launch.cookie_domain);
  // The launch data is stored before the cookie task is posted, so it is in place when SetCookie
  // runs. A text that fails to parse returns above and leaves earlier launch data unchanged.
  m_bProtocolLaunch = true;
  m_CookieUrl = launch.cookie_url;
  m_Token = launch.token;
  m_CookieDomain = launch.cookie_domain;
  m_RunUrl = launch.run_url;
  m_pCookieCallback->m_pTargetBrowser = m_pBrowser;
  CefRefPtr<MyCefSetCookieCallback> setter = m_pCookieCallback;
  PostUiFunction([setter] { setter->SetCookie(); });
}

}  // namespace client
