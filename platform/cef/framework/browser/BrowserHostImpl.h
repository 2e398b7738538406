// A browser in the browser process: its frames, its renderer process and
// channel, loading, and the client's handler calls (all on the UI thread).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/BrowserEntryTable.h"
#include "framework/LiveObject.h"
#include "framework/browser/BrowserFrameImpl.h"
#include "framework/browser/BrowserView.h"
#include "framework/browser/Channel.h"
#include "framework/browser/ChannelMessages.h"
#include "framework/browser/ChildProcess.h"
#include "framework/browser/LoadRequest.h"
#include "include/cef_browser.h"
#include "include/cef_client.h"

namespace cef_framework {

class BrowserHostImpl : public CefBrowser, public CefBrowserHost, private LiveObject {
 public:
  // UI thread: registers the browser, starts its renderer, calls
  // OnAfterCreated and starts loading `url`. Null when the framework is not
  // running.
  static CefRefPtr<BrowserHostImpl> Create(const CefWindowInfo& window_info,
                                           CefRefPtr<CefClient> client, const std::string& url,
                                           const CefBrowserSettings& settings,
                                           CefRefPtr<CefDictionaryValue> extra_info,
                                           CefRefPtr<CefRequestContext> request_context);

  // CefBrowser
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return false; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override;
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override;
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  bool CanGoBack() override;
  bool CanGoForward() override;
  void GoBack() override;
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void StopLoad() override;
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // CefBrowserHost
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool force_close) override;
  bool TryCloseBrowser() override;
  CefRefPtr<CefClient> GetClient() override;
  CefRefPtr<CefRequestContext> GetRequestContext() override;
  CefWindowHandle GetWindowHandle() override;
  void SetFocus(bool focus) override;
  double GetZoomLevel() override;
  void SetZoomLevel(double zoom_level) override;
  void WasHidden(bool hidden) override;
  bool IsWindowRenderingDisabled() override;
  void SetMouseCursorChangeDisabled(bool disabled) override;
  bool IsMouseCursorChangeDisabled() override;
  void SetAccessibilityState(cef_state_t accessibility_state) override;
  void SetAutoResizeEnabled(bool enabled, const CefSize& min_size,
                            const CefSize& max_size) override;
  CefRefPtr<CefExtension> GetExtension() override { return nullptr; }

  // Any thread.
  void PostNavigate(int64 frame_id, const std::string& url, cef_transition_type_t transition);
  void ExecuteJavaScriptIn(int64 frame_id, const std::string& code, const std::string& url,
                           int line);
  int64 focused_frame_id();

  // UI thread, CefShutdown: closes without asking and ends the renderer.
  void CloseForShutdown();

  // UI thread. The browser's own view (null for a browser made without a
  // parent view, or once closed).
  BrowserView* view() const { return view_; }

  // Test hooks (UI thread).
  std::vector<CefBrowserConsoleLine> console_lines();
  bool Evaluate(const std::string& frame_element_id, const std::string& script,
                CefBrowserEvalCallback done);
  bool FocusElement(bool has_element, const std::string& element_id);
  bool KillRenderer();
  int RendererPid();
  bool SendRaw(const std::string& bytes);

 private:
  enum class Life { kAlive, kClosing, kClosed };

  BrowserHostImpl(int id, const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                  const CefBrowserSettings& settings, CefRefPtr<CefDictionaryValue> extra_info,
                  CefRefPtr<CefRequestContext> request_context);
  ~BrowserHostImpl() override;

  // Renderer.
  bool LaunchRenderer();
  std::shared_ptr<Channel> channel();
  template <typename Message>
  bool SendToRenderer(const Message& message);
  // Reader thread: decodes and hands the message on; false refuses it.
  bool OnChannelFrame(ChannelFrame frame);
  void OnChannelClosed();
  void OnRendererGone();
  void ReportTermination(int wait_status);

  // Loading (UI thread).
  void Navigate(int64 frame_id, const std::string& url, cef_transition_type_t transition,
                int64 token);
  void OnLoaded(CefRefPtr<BrowserFrameImpl> frame, int64 navigation, int64 token,
                cef_transition_type_t transition, const LoadResult& result);
  void OnFrameLoaded(int64 frame_id);
  void FinishLoading(CefRefPtr<BrowserFrameImpl> frame);
  void SetLoading(bool loading);
  void DropDescendants(int64 frame_id);
  CefRefPtr<BrowserFrameImpl> FindFrame(int64 frame_id);
  void GoToHistory(int offset);

  // Renderer messages (UI thread unless noted).
  void OnCreateFrame(const CreateFrameMessage& message);
  // IO thread.
  void OnFetch(const FetchMessage& message);
  void OnConsole(const ConsoleMessage& message);
  void OnTitle(const TitleMessage& message);
  void OnProcessMessage(const ProcessMessageMessage& message);
  void OnEvalResult(const EvalResultMessage& message);
  void FailPendingEvaluations();

  // Closing (UI thread).
  void StartClose(bool force);
  void FinishClose();
  void EndRenderer(bool wait_here);
  // The native window's close request; false without a window to ask.
  bool AskWindowToClose();
  void OnWindowGone();
  void MakeView();
  void DropView();

  const int id_;
  const CefWindowInfo window_info_;
  const CefBrowserSettings settings_;
  const CefRefPtr<CefDictionaryValue> extra_info_;
  const CefRefPtr<CefRequestContext> request_context_;

  std::mutex lock_;
  CefRefPtr<CefClient> client_;
  Life life_ = Life::kAlive;
  std::map<int64, CefRefPtr<BrowserFrameImpl>> frames_;
  CefRefPtr<BrowserFrameImpl> main_frame_;
  int64 focused_frame_id_ = 0;
  std::shared_ptr<Channel> channel_;
  std::shared_ptr<ChildProcess> process_;
  bool renderer_gone_reported_ = false;
  bool loading_ = false;
  // Committed frames whose renderer has not finished them, with their status.
  std::map<int64, int> frames_loading_;
  std::vector<std::string> history_;
  size_t history_index_ = 0;
  std::vector<CefBrowserConsoleLine> console_;
  std::map<int64, CefBrowserEvalCallback> evaluations_;
  int64 next_request_id_ = 1;
  double zoom_level_ = 0;
  bool hidden_ = false;
  bool cursor_change_disabled_ = false;
  bool auto_resize_enabled_ = false;
  CefSize auto_resize_min_;
  CefSize auto_resize_max_;
  // Main thread only.
  BrowserView* view_ = nullptr;

  IMPLEMENT_REFCOUNTING(BrowserHostImpl);
  DISALLOW_COPY_AND_ASSIGN(BrowserHostImpl);
};

}  // namespace cef_framework
