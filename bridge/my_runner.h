// The engine host: one per process, created by the first caller that asks
// for it. Every use outside its own members holds m_Runner_lock.
//
// Threads and locks. Order: m_Runner_lock first. m_CallbackLock and
// m_KeyLock are leaves, never held while calling out; m_GetInstance_lock is
// held only around construction, which takes no other lock.
// - UI thread: queries (OnQuery holds m_Runner_lock throughout, the engine's
//   HandleQuery included), native calls, trampolines, creation and
//   destruction. Callers of creation and destruction hold m_Runner_lock, and
//   the destructor's RZTInterface::Destroy joins the engine's threads while
//   it is held.
// - Engine threads therefore never take m_Runner_lock, or Destroy would wait
//   for a thread that waits for the lock. They take m_CallbackLock to answer
//   (Result) and otherwise only post UI-thread work. That work carries the
//   id of the host that posted it and runs, under m_Runner_lock, only if that
//   same host is still the live one, so nothing queued reaches a destroyed
//   host or its successor. Reads of browser, frame and flags all happen
//   there, on the UI thread.
// - Events raised on the UI thread run at once under m_Runner_lock (callers
//   must not hold it), unless raised from inside an engine call the host
//   makes under the lock: those are posted too.
// - The native function table reaches the host only on the UI thread and
//   is detached by the destructor, so its queued calls find no host.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "IMyRunner.h"
#include "KOVJsNativeWrapper.h"
#include "MyCefSetCookieCallback.h"
#include "RZTInterface.h"
#include "include/cef_browser.h"
#include "include/wrapper/cef_message_router.h"

namespace client {

class my_runner : public IEngineCallback, public IMyRunner {
 public:
  // The page bridge's query handler: claims every query, accepts those of
  // the main browser.
  class Handler : public CefMessageRouterBrowserSide::Handler {
   public:
    bool OnQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int64 query_id,
                 const CefString& request, bool persistent,
                 CefRefPtr<Callback> callback) override;
  };

  // The host, made when `create` and there is none. Callers hold
  // m_Runner_lock around the call and the use of the result.
  static my_runner* GetInstance(bool create);
  // Destroys the host (the main browser closed). UI thread, m_Runner_lock held.
  static void SetDestory();

  // Inserts one new page query handler; the set's owner deletes it.
  void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers);
  void setBrowser(CefRefPtr<CefBrowser> browser);
  // A new reference to the main browser, or null.
  CefRefPtr<CefBrowser> getBrowser();
  void showWindows(int mode);
  void setWindowIsKey(bool is_key);
  void EnableEnterClass(bool enter);

  // Room launch from the URL event.
  void DealProtocolStr(std::string text);

  // Pending page queries; a second callback under an id replaces the first.
  void AddCallBack(int64_t query_id, CefRefPtr<CefMessageRouterBrowserSide::Callback> callback);
  // Queues the native call on the UI thread (nothing without a main browser).
  void DispatchKovPreCall(const std::string& request, int64_t query_id);

  // IEngineCallback.
  void RunCefSucceed() override;
  void DispatchStatusEventAsync(const char* name, const char* json) override;
  void DispatchMessageSync(const char* name, const char* payload) override;
  void QuitApp() override;
  void ToggleFullscreen(bool fullscreen, bool animate, bool keep_size) override;
  void SetEnterClass(bool enter) override;
  void SetMinimize(bool minimize) override;
  void PowerOff() override;
  void SetSmallClass(bool small_class) override;
  void ModifyZoom(float delta) override;
  void Show(int mode) override;
  void SetWindowStyle(bool style) override;
  void SetWindowTitle(const char* title) override;
  void SwitchLanguage(const char* language, bool restart) override;
  void FlashNoActiveWindow(const char* text) override;
  void Result(int64_t query_id, const char* text) override;
  void SetLocalRecordState(bool first, bool second) override;
  void StartAttentionDetection() override;
  bool GetFullscreenState() override;
  void SetCefWindowState(int width, int height, int min_width, int min_height, bool resizable,
                         bool minimize_button, bool maximize_button, bool close_button) override;

  // IMyRunner.
  void EnableNativeClose(bool enable) override;
  void DispatchCallbackEvent(const char* name, const char* json) override;
  void OnResult(long long query_id, const char* text) override;

  bool m_bDestroyed;
  // Launch data of a room launch.
  bool m_bProtocolLaunch;
  std::string m_RunUrl;
  std::string m_CookieUrl;
  std::string m_CookieDomain;
  std::string m_Token;
  CefRefPtr<CefBrowser> m_pBrowser;
  // Frame of the last accepted query: where events run.
  CefRefPtr<CefFrame> m_pFrame;
  bool m_bWindowHandleSent;
  bool m_bQuitting;
  bool m_bEnterClass;
  bool m_bSmallClass;
  RZTInterface* m_pEngine;
  CefRefPtr<MyCefSetCookieCallback> m_pCookieCallback;
  CefRefPtr<KOVJsNativeWrapper> m_pJsWrapper;
  std::map<int64_t, CefRefPtr<CefMessageRouterBrowserSide::Callback>> m_PendingCallbacks;
  std::mutex m_CallbackLock;
  std::mutex m_KeyLock;
  std::atomic<bool> m_bWindowIsKey;
  bool m_bNativeCloseEnabled;

  static std::mutex m_Runner_lock;
  static std::mutex m_GetInstance_lock;

 private:
  my_runner();
  virtual ~my_runner();

  void AcceptQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int64_t query_id,
                   const std::string& request,
                   CefRefPtr<CefMessageRouterBrowserSide::Callback> callback);
  // Runs `work` on the UI thread under m_Runner_lock if this host is still
  // the live one by then; safe from any thread.
  void PostHostWork(std::function<void(my_runner*)> work);
  // A window request: on the UI thread, if there is a main browser, hands it
  // to `request` with the trampoline, in a task of its own. `retarget` first
  // makes it the trampoline's target browser.
  void PostWindowRequest(
      bool retarget,
      std::function<void(CefRefPtr<MyCefSetCookieCallback>, CefRefPtr<CefBrowser>)> request);
  // m_Runner_lock held.
  void RunEventScript(const std::string& script);
  void RefreshFullscreenState();
  bool ReadFullscreenState();
  bool RestartOnSamePage();

  // Tells hosts apart across destruction and re-creation.
  const uint64_t m_nInstanceId;
  // Last full-screen state read on the UI thread, for engine threads.
  std::atomic<bool> m_bFullscreenState;

  static std::atomic<my_runner*> m_pInstance;
};

}  // namespace client
