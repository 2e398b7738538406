// A page in the web process as the renderer application sees it: the
// CefBrowser of its browser, the frame table (engine frame -> framework id,
// mirrored to the program), the frames' script contexts, and the page's user
// messages. Renderer main thread only.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <map>
#include <string>
#include <vector>

#include "framework/LiveObject.h"
#include "include/cef_browser.h"
#include "include/cef_render_process_handler.h"
#include "renderer/RendererFrame.h"

namespace cef_webkit {

class RendererPage : public CefBrowser, private cef_framework::LiveObject {
 public:
  RendererPage(WebKitWebPage* page, CefRefPtr<CefRenderProcessHandler> handler,
               WebKitScriptWorld* isolated_world);

  // CefBrowser
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return browser_id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return false; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override;
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override { return frames_.size(); }
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  bool CanGoBack() override { return false; }
  bool CanGoForward() override { return false; }
  void GoBack() override {}
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void StopLoad() override {}
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // Engine events.
  void OnWindowObjectCleared(WebKitFrame* frame);
  void OnFrameGone(CefRefPtr<RendererFrame> frame);
  void OnFocus(int64 frame_id, bool has_element, CefRefPtr<CefDOMNode> node);
  // `title` is the document's title then: the program reports it first.
  void OnConsole(int64 frame_id, int level, const std::string& text, const std::string& source,
                 int line, const std::string& title);
  // A frame's document and its own sub-frames loaded.
  void OnFrameLoaded(int64 frame_id, const std::string& title);
  // An exception no script caught in the frame: to the console and the
  // handler. `message` is the thrown value as text ("TypeError: ...").
  void OnUncaught(int64 frame_id, const std::string& message, const std::string& source,
                  int line, int column);
  // The page went away: contexts released, OnBrowserDestroyed.
  void Close();
  // The accessibility script's report of the main document's tree.
  void OnAccessibilityTree(const char* json);
  // The main document's content size, while auto-resize is on.
  void OnContentSize(int width, int height);

  int64 focused_frame_id() const { return focused_frame_id_; }
  CefRefPtr<RendererFrame> main_frame() const;

 private:
  ~RendererPage() override;

  static gboolean OnUserMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer self);
  static gboolean OnSendRequest(WebKitWebPage* page, WebKitURIRequest* request,
                                WebKitURIResponse* redirected_response, gpointer self);

  void Start(GVariant* parameters);
  void Execute(GVariant* parameters);
  void Evaluate(WebKitUserMessage* message);
  void Focus(GVariant* parameters);
  void LoadUrl(GVariant* parameters);
  void LoadUrlInFailedFrame(GVariant* parameters);
  void ProcessMessage(GVariant* parameters);
  void SetAccessibility(GVariant* parameters);
  void InstallAccessibility();
  void SetAutoResize(GVariant* parameters);
  void InstallContentSizeWatch();

  CefRefPtr<RendererFrame> FrameFor(WebKitFrame* frame);
  CefRefPtr<RendererFrame> FindFrame(int64 id);
  // The sub-frame of the iframe element with `element_id` in any document
  // of the page, of any origin; the main frame for "".
  CefRefPtr<RendererFrame> FrameForElement(const std::string& element_id);
  // `script` as a number in the frame's isolated world, with
  // `__vantirElementId` set; -1 when it gives none.
  double EvaluateIn(CefRefPtr<RendererFrame> frame, const std::string& element_id,
                    const char* script);
  // The frame's place among the page's frames; "-" when unknown.
  std::string FramePath(CefRefPtr<RendererFrame> frame);
  void MakeContext(CefRefPtr<RendererFrame> frame);
  void InstallConsoleHook(CefRefPtr<RendererFrame> frame, JSCContext* js);
  void ReleaseContext(CefRefPtr<RendererFrame> frame);
  void MirrorFrame(CefRefPtr<RendererFrame> frame);
  void InstallListeners(CefRefPtr<RendererFrame> frame);
  void SendToView(const char* name, GVariant* parameters);

  WebKitWebPage* page_;
  const CefRefPtr<CefRenderProcessHandler> handler_;
  WebKitScriptWorld* const isolated_world_;
  bool started_ = false;
  bool closed_ = false;
  bool accessibility_ = false;
  bool auto_resize_ = false;
  int browser_id_ = 0;
  int64 main_frame_id_ = 0;
  int64 next_sub_frame_ = 1;
  int64 focused_frame_id_ = 0;
  std::map<int64, CefRefPtr<RendererFrame>> frames_;
  std::map<guint64, int64> engine_ids_;
  // Documents whose window came before the program's start message.
  std::vector<WebKitFrame*> early_frames_;

  IMPLEMENT_REFCOUNTING(RendererPage);
  DISALLOW_COPY_AND_ASSIGN(RendererPage);
};

}  // namespace cef_webkit
