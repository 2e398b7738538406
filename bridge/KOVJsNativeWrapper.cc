/*
 * Turns a text request from the page into a call of a native function and answers it with a result
 * text. ExecuteFunc splits the request into name and JSON arguments, finds the member function in
 * m_FuncMap and gives its result to the runner. The functions check their arguments first, then
 * work on the main browser's window, mostly through posted tasks, or on m_Updater. The updater
 * reports back through the two cb methods, whose events SendEvent brings to the runner on the UI
 * thread.
 */
#include "KOVJsNativeWrapper.h"

#include <cstdio>
#include <exception>

#include "BrowserWindows.h"
#include "LogExcerpt.h"
#include "UiTask.h"
#include "Utility.h"

namespace client {

namespace {

// sizeof includes the terminating null, hence the minus one. This holds only while
// kNativeCallPrefix is an array, not a pointer.
const size_t kPrefixLength = sizeof(kNativeCallPrefix) - 1;
const char kInvalidParameter[] = "Failed since invalid parameter";
const char kBrowserNotReady[] = "Error: Browser not ready";
const char kInvalidWindowSize[] = "Invalid window size";

// The page's arguments, or null when they are no JSON. jsoncpp throws for
// nesting past its stack limit; that, too, is text the page got wrong.
Json::Value ParseArguments(const std::string& arguments) {
  Json::Value args;
  try {
    if (Json::Reader().parse(arguments, args, false)) return args;
  } catch (const std::exception&) {
  }
  // A new null value, as a failed parse may have left args partly filled. Required arguments then
  // count as missing, and optional ones take their defaults.
  return Json::Value();
}

}  // namespace

KOVJsNativeWrapper::KOVJsNativeWrapper(IMyRunner* runner) : m_pRunner(runner) {
  // Names are matched exactly, case included. A new entry needs a member with the same signature,
  // which returns its text through m_Result.
  m_FuncMap = {
      {"SetWindowSize", &KOVJsNativeWrapper::SetWindowSize},
      {"MinimizeWindow", &KOVJsNativeWrapper::MinimizeWindow},
      {"MaxRestoreWindow", &KOVJsNativeWrapper::MaxRestoreWindow},
      {"QuitApp", &KOVJsNativeWrapper::QuitApp},
      {"CheckUpdate", &KOVJsNativeWrapper::CheckUpdate},
      {"UpdateClient", &KOVJsNativeWrapper::UpdateClient},
      {"EnableWindowResizable", &KOVJsNativeWrapper::EnableWindowResizable},
      {"SetWindowMinSize", &KOVJsNativeWrapper::SetWindowMinSize},
      {"IsWindowMaximized", &KOVJsNativeWrapper::IsWindowMaximized},
      {"EnableNativeClose", &KOVJsNativeWrapper::EnableNativeClose},
      {"TestVersionCheckDone", &KOVJsNativeWrapper::TestVersionCheckDone},
  };
  // Connects the checker's reports to this object; UpdateClient cuts the connection again.
  m_Updater.m_pCallback = this;
}

KOVJsNativeWrapper::~KOVJsNativeWrapper() {}

// From here on results and events are dropped, also those in tasks already posted, which test the
// pointer when they run.
void KOVJsNativeWrapper::DetachRunner() { m_pRunner = nullptr; }

void KOVJsNativeWrapper::ExecuteFunc(const std::string& request, int64 query_id,
                                     CefRefPtr<CefBrowser>) {
  // The prefix is skipped by its length and not compared here, so the request has to begin with
  // it. Anything no longer than the prefix holds no call.
  if (request.size() <= kPrefixLength) return;
  const std::string call = request.substr(kPrefixLength);
  // The first colon separates, so colons inside the JSON stay: "QuitApp:{"force_close":true}"
  // gives "QuitApp" and "{"force_close":true}". Without a colon, or with an unknown name, the
  // method ends before OnResult.
  const size_t colon = call.find(':');
  if (colon == std::string::npos) return;
  const std::string name = call.substr(0, colon);
  const std::string arguments = call.substr(colon + 1);
  printf("execute js call func: [%s]:[%s]", LogExcerpt(name).c_str(),
         LogExcerpt(arguments).c_str());

  auto found = m_FuncMap.find(name);
  if (found == m_FuncMap.end()) {
    printf("Not found this wrapper function: [%s]", LogExcerpt(name).c_str());
    fflush(stdout);
    return;
  }
  // Bad JSON arrives as null, so functions that take no arguments still run.
  const char* result = (this->*found->second)(ParseArguments(arguments));
  fflush(stdout);
  if (m_pRunner) m_pRunner->OnResult(query_id, result);
}

void KOVJsNativeWrapper::setMainBrowser(CefRefPtr<CefBrowser> browser) {
  m_pMainBrowser = browser;
  // The checker reads the frame of this view's window at the start of each check.
  if (browser) m_Updater.m_pParentView = browser->GetHost()->GetWindowHandle();
}

// Called on the check thread during a check. Version 1.1.0 gives
// {"diff_version":"1.1.0","funcName":"CheckUpdate","has_diff_version":1}, with the flag as a
// number, unlike the boolean "alive" below.
void KOVJsNativeWrapper::cbVersionCheckDone(bool has_update, std::string version) {
  Json::Value event(Json::objectValue);
  event["diff_version"] = version;
  event["funcName"] = "CheckUpdate";
  event["has_diff_version"] = has_update ? 1 : 0;
  SendEvent(event);
}

void KOVJsNativeWrapper::cbUpdaterProcessRunningStateNotify(bool running) {
  Json::Value event(Json::objectValue);
  event["alive"] = running;
  event["funcName"] = "UpdateProcState";
  SendEvent(event);
}

void KOVJsNativeWrapper::SendEvent(const Json::Value& event) {
  // Written before the thread is tested, so that the posted task carries a text of its own.
  const std::string text = Json::FastWriter().write(event);
  if (CefCurrentlyOn(TID_UI)) {
    if (m_pRunner) m_pRunner->DispatchCallbackEvent("0", text.c_str());
    return;
  }
  // The runner pointer is only ever read and cleared on the UI thread, so a
  // report from the checker's threads goes there first.
  CefRefPtr<KOVJsNativeWrapper> self(this);
  // `self` keeps this object alive until the task has run. The runner is tested again inside,
  // because DetachRunner may come in between.
  PostUiFunction([self, text] {
    if (self->m_pRunner) self->m_pRunner->DispatchCallbackEvent("0", text.c_str());
  });
}

// Functions of the table.

const char* KOVJsNativeWrapper::SetWindowSize(const Json::Value& args) {
  int width = 0, height = 0;
  if (!RequiredInt(args, "width", &width) || !RequiredInt(args, "height", &height))
    return InvalidParameter();
  // Zero and negative numbers pass as integers and are refused here. This precedes the browser
  // test, so 0 x 600 is answered with "Invalid window size" even when there is no browser.
  if (width <= 0 || height <= 0) return FailedCode(kInvalidWindowSize);
  if (!BrowserReady()) return FailedCode(kBrowserNotReady);
  printf("Want to set new window size: %d x %d\n", width, height);
  // Both numbers are captured by value, since the task runs after this function's locals are gone.
  PostToRootWindow(m_pMainBrowser, [width, height](scoped_refptr<RootWindow> window) {
    window->SetBounds(0, 0, width, height, true);
  });
  // Success means that the request was accepted, not that the window has changed: the task runs
  // later, and for a browser without a root window none is posted.
  return SuccessCode(std::string());
}

const char* KOVJsNativeWrapper::MinimizeWindow(const Json::Value&) {
  if (!BrowserReady()) return FailedCode(kBrowserNotReady);
  printf("Want to minimize window\n");
  PostToRootWindow(m_pMainBrowser,
                   [](scoped_refptr<RootWindow> window) { window->SetMinimize(true); });
  return SuccessCode(std::string());
}

const char* KOVJsNativeWrapper::MaxRestoreWindow(const Json::Value&) {
  if (!BrowserReady()) return FailedCode(kBrowserNotReady);
  printf("Want to maximize/restore window\n");
  PostToRootWindow(m_pMainBrowser,
                   [](scoped_refptr<RootWindow> window) { window->MaxRestoreWindow(); });
  return SuccessCode(std::string());
}

const char* KOVJsNativeWrapper::QuitApp(const Json::Value& args) {
  bool native_confirm = false, force_close = false;
  // A flag left out counts as false, but one of a wrong type fails the whole call before anything
  // is posted.
  if (!OptionalBool(args, "native_confirm", false, &native_confirm) ||
      !OptionalBool(args, "force_close", false, &force_close))
    return InvalidParameter();
  if (!BrowserReady()) return FailedCode(kBrowserNotReady);
  printf("Want to quit application\n");
  PostToRootWindow(m_pMainBrowser, [native_confirm, force_close](scoped_refptr<RootWindow> window) {
    window->QuitApp(native_confirm, force_close);
  });
  return SuccessCode(std::string());
}

const char* KOVJsNativeWrapper::CheckUpdate(const Json::Value& args) {
  bool use_native = false, use_test_url = false;
  std::string home_url;
  if (!OptionalBool(args, "use_native", false, &use_native) ||
      !OptionalBool(args, "use_test_url", Utility::IsTest(), &use_test_url) ||
      !OptionalString(args, "home_url", &home_url))
    return InvalidParameter();
  printf("Want to check update\n");
  if (use_native) {
    m_Updater.m_bCheckOnly = false;
    m_Updater.m_bPromptBeforeUpdate = true;
    // Passed on as "-prompt_no_update=1". The prompt flags stay in m_Updater from call to call,
    // which is why the other path resets this one.
    m_Updater.m_bPromptNoUpdate = true;
    m_Updater.CheckUpdate(use_test_url, home_url, false);
    return SuccessCode(std::string("Ok, native will check and update client application"));
  }
  m_Updater.m_bPromptNoUpdate = false;
  // Only checks, so no updater is started. The version reaches the page as a "CheckUpdate" event,
  // not in this result.
  m_Updater.CheckUpdate(use_test_url, home_url, true);
  return SuccessCode(std::string());
}

const char* KOVJsNativeWrapper::UpdateClient(const Json::Value& args) {
  bool use_test_url = false;
  std::string home_url;
  if (!OptionalBool(args, "use_test_url", false, &use_test_url) ||
      !OptionalString(args, "home_url", &home_url))
    return InvalidParameter();
  printf("Want to update client\n");
  // From now on this checker reports nothing, also for later calls.
  m_Updater.m_pCallback = nullptr;
  // The prompt flags are not set here, so the updater gets those of the last CheckUpdate call, or
  // the constructor's.
  m_Updater.CheckUpdate(use_test_url, home_url, false);
  return SuccessCode(std::string());
}

const char* KOVJsNativeWrapper::EnableWindowResizable(const Json::Value& args) {
  bool enable = false;
  if (!RequiredBool(args, "enable", &enable)) return InvalidParameter();
  if (!BrowserReady()) return FailedCode(kBrowserNotReady);
  PostToRootWindow(m_pMainBrowser, [enable](scoped_refptr<RootWindow> window) {
    window->EnableWindowResizable(enable);
  });
  return SuccessCode(std::string());
}

const char* KOVJsNativeWrapper::SetWindowMinSize(const Json::Value& args) {
  int width = 0, height = 0;
  if (!RequiredInt(args, "width", &width) || !RequiredInt(args, "height", &height))
    return InvalidParameter();
  if (width <= 0 || height <= 0) return FailedCode(kInvalidWindowSize);
  if (!BrowserReady()) return FailedCode(kBrowserNotReady);
  PostToRootWindow(m_pMainBrowser, [width, height](scoped_refptr<RootWindow> window) {
    window->SetWindowMinSize(width, height);
  });
  return SuccessCode(std::string());
}

const char* KOVJsNativeWrapper::IsWindowMaximized(const Json::Value&) {
  // Read directly instead of in a posted task, because the answer itself needs the state. Without
  // a browser or window the call still succeeds, with {"code":0,"data":{"isMax":false}}.
  NSWindow* window = NativeWindowOf(m_pMainBrowser);
  Json::Value data(Json::objectValue);
  data["isMax"] = window != nullptr && window->isZoomed();
  return SuccessCode(data);
}

const char* KOVJsNativeWrapper::EnableNativeClose(const Json::Value& args) {
  bool enable = false;
  if (!RequiredBool(args, "enable", &enable)) return InvalidParameter();
  if (m_pRunner) m_pRunner->EnableNativeClose(enable);
  return SuccessCode(std::string());
}

const char* KOVJsNativeWrapper::TestVersionCheckDone(const Json::Value&) {
  // Two fixed events, one without and one with an update, sent without asking a server.
  cbVersionCheckDone(false, "7.7.7");
  cbVersionCheckDone(true, "8.8.8");
  return SuccessCode(std::string());
}

// Result texts.

const char* KOVJsNativeWrapper::Store(const Json::Value& result) {
  // Replaces the previous text, so a pointer returned earlier must not be used after this.
  m_Result = Json::FastWriter().write(result);
  return m_Result.c_str();
}

const char* KOVJsNativeWrapper::SuccessCode(const std::string& text) {
  // The explicit Json::Value selects the other overload; passing `text` itself would call this
  // function again without end. Callers write std::string(...) because a bare literal would fit
  // both overloads equally.
  return SuccessCode(Json::Value(text));
}

const char* KOVJsNativeWrapper::SuccessCode(const Json::Value& value) {
  Json::Value result(Json::objectValue);
  result["code"] = 0;
  result["data"] = value;
  return Store(result);
}

// Gives, for example, {"code":-1,"data":"Invalid window size"}.
const char* KOVJsNativeWrapper::FailedCode(const std::string& message) {
  Json::Value result(Json::objectValue);
  result["code"] = -1;
  result["data"] = message;
  return Store(result);
}

const char* KOVJsNativeWrapper::InvalidParameter() {
  // Bare text, unlike the other results, which are JSON objects with "code" and "data".
  m_Result = kInvalidParameter;
  return m_Result.c_str();
}

// Argument reading. jsoncpp throws on conversions it refuses, so each type
// is checked before it is read.

const Json::Value& KOVJsNativeWrapper::Param(const Json::Value& args, const char* key) {
  // Kept in a member so that the returned reference stays valid, but only until the next Param
  // call; each reader finishes with one value before asking for another. Arguments that are no
  // object, such as null or an array, count as having no keys, since get() would throw on an
  // array.
  m_TempValue = args.isObject() ? args.get(key, m_NullValue) : m_NullValue;
  return m_TempValue;
}

bool KOVJsNativeWrapper::RequiredInt(const Json::Value& args, const char* key, int* out) {
  const Json::Value& value = Param(args, key);
  // Null is refused by name because jsoncpp would convert it to 0. Numbers outside the int range,
  // such as 3000000000, fail the last test, and a fraction is cut off, 800.7 becoming 800. On
  // failure *out keeps its value.
  if (value.isNull() || !value.isNumeric() || !value.isConvertibleTo(Json::intValue)) return false;
  *out = value.asInt();
  return true;
}

bool KOVJsNativeWrapper::RequiredBool(const Json::Value& args, const char* key, bool* out) {
  const Json::Value& value = Param(args, key);
  // Numbers are accepted as well, 1 as true and 0 as false; text is refused.
  if (value.isNull() || !value.isConvertibleTo(Json::booleanValue)) return false;
  *out = value.asBool();
  return true;
}

bool KOVJsNativeWrapper::OptionalBool(const Json::Value& args, const char* key, bool fallback,
                                      bool* out) {
  // The fallback serves a missing key or an explicit null. A value of a wrong type goes on to
  // RequiredBool and fails instead of quietly taking the fallback.
  if (Param(args, key).isNull()) {
    *out = fallback;
    return true;
  }
  return RequiredBool(args, key, out);
}

bool KOVJsNativeWrapper::OptionalString(const Json::Value& args, const char* key,
                                        std::string* out) {
  const Json::Value& value = Param(args, key);
  // Leaves *out alone, so a missing "home_url" stays the caller's empty string, and the checker
  // then keeps its earlier page URL.
  if (value.isNull()) return true;
  // Numbers and booleans are refused, though jsoncpp could convert them to text.
  if (!value.isString()) return false;
  *out = value.asString();
  return true;
}

}  // namespace client
