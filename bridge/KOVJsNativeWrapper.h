// The functions a page calls natively: "KOVPRE." + name + ":" + JSON
// arguments. Runs on the UI thread, one call at a time, and answers through
// the engine host.
#pragma once

#include <json/json.h>

#include <map>
#include <string>

#include "ClientUpdateWrapper.h"
#include "IMyRunner.h"
#include "include/cef_base.h"
#include "include/cef_browser.h"

namespace client {

// What every native call's request starts with.
inline constexpr char kNativeCallPrefix[] = "KOVPRE.";

class KOVJsNativeWrapper : public virtual CefBaseRefCounted {
 public:
  explicit KOVJsNativeWrapper(IMyRunner* runner);

  // Called by the update checker, from any thread.
  virtual void cbVersionCheckDone(bool has_update, std::string version);
  virtual void cbUpdaterProcessRunningStateNotify(bool running);
  virtual ~KOVJsNativeWrapper();

  // UI thread. `browser` only keeps the main browser alive for the call.
  void ExecuteFunc(const std::string& request, int64 query_id, CefRefPtr<CefBrowser> browser);
  // UI thread.
  void setMainBrowser(CefRefPtr<CefBrowser> browser);
  // UI thread: the host is going away; answers and events are dropped from
  // now on, also those of calls already queued.
  void DetachRunner();

 private:
  typedef const char* (KOVJsNativeWrapper::*NativeFunction)(const Json::Value& args);

  const char* SetWindowSize(const Json::Value& args);
  const char* MinimizeWindow(const Json::Value& args);
  const char* MaxRestoreWindow(const Json::Value& args);
  const char* QuitApp(const Json::Value& args);
  const char* CheckUpdate(const Json::Value& args);
  const char* UpdateClient(const Json::Value& args);
  const char* EnableWindowResizable(const Json::Value& args);
  const char* SetWindowMinSize(const Json::Value& args);
  const char* IsWindowMaximized(const Json::Value& args);
  const char* EnableNativeClose(const Json::Value& args);
  const char* TestVersionCheckDone(const Json::Value& args);

  const char* SuccessCode(const std::string& text);
  const char* SuccessCode(const Json::Value& value);
  const char* FailedCode(const std::string& message);
  const char* InvalidParameter();
  const char* Store(const Json::Value& result);

  // The member `key` of the argument object, or null (also when the
  // arguments are not an object).
  const Json::Value& Param(const Json::Value& args, const char* key);
  bool RequiredInt(const Json::Value& args, const char* key, int* out);
  bool RequiredBool(const Json::Value& args, const char* key, bool* out);
  // False only for a member of the wrong type; absent members give `fallback`.
  bool OptionalBool(const Json::Value& args, const char* key, bool fallback, bool* out);
  bool OptionalString(const Json::Value& args, const char* key, std::string* out);

  // Null before the main browser exists: window functions then fail.
  bool BrowserReady() const { return m_pMainBrowser.get() != nullptr; }
  void SendEvent(const Json::Value& event);

  CefRefPtr<CefBrowser> m_pMainBrowser;
  const Json::Value m_NullValue;
  Json::Value m_TempValue;
  // Used on the UI thread only; null once the host is gone.
  IMyRunner* m_pRunner;
  std::map<std::string, NativeFunction> m_FuncMap;
  std::string m_Result;
  ClientUpdateWrapper m_Updater;

  IMPLEMENT_REFCOUNTING(KOVJsNativeWrapper);
};

}  // namespace client
