// A browser's mirror in its renderer process: the same identifier, the
// frames of its current documents. Renderer main thread.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/LiveObject.h"
#include "include/cef_browser.h"

namespace cef_framework {

class RendererFrame;
class RendererRuntime;

class RendererBrowser : public CefBrowser, private LiveObject {
 public:
  RendererBrowser(RendererRuntime* runtime, int id, bool is_popup);

  // Callers in the renderer have to expect null here.
  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return is_popup_; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override;
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  // Includes the main frame, which is in the map like the others.
  size_t GetFrameCount() override { return frames_.size(); }
  void GetFrameIdentifiers(std::vector<int64>& identifiers) override;
  void GetFrameNames(std::vector<CefString>& names) override;
  bool CanGoBack() override { return false; }
  bool CanGoForward() override { return false; }
  void GoBack() override {}
  void GoForward() override {}
  bool IsLoading() override;
  void Reload() override;
  void StopLoad() override {}
  bool SendProcessMessage(CefProcessId target_process,
                          CefRefPtr<CefProcessMessage> message) override;

  // Null once Detach has run.
  RendererRuntime* runtime() const { return runtime_; }
  CefRefPtr<RendererFrame> main_frame() const { return main_frame_; }
  CefRefPtr<RendererFrame> FindFrame(int64 id) const;
  void AddFrame(CefRefPtr<RendererFrame> frame);
  void RemoveFrame(int64 id);
  // The identifier isn't checked against the map; GetFocusedFrame copes with one that isn't there.
  void set_focused_frame(int64 id) { focused_frame_id_ = id; }
  // At the end of the process: no more messages, frames dropped.
  void Detach();

 private:
  // Private, so the object dies only through its reference count. Defined in the source file,
  // where RendererFrame is a complete type, as releasing the frame references requires.
  ~RendererBrowser() override;

  // Not owned. Detach has to run before the runtime goes away.
  RendererRuntime* runtime_;
  const int id_;
  const bool is_popup_;
  // A second reference to an entry of frames_, null before a main frame is added and after it is
  // removed.
  CefRefPtr<RendererFrame> main_frame_;
  // Ordered by identifier, so GetFrameIdentifiers and GetFrameNames list the frames in the same
  // order.
  std::map<int64, CefRefPtr<RendererFrame>> frames_;
  int64 focused_frame_id_ = 0;

  IMPLEMENT_REFCOUNTING(RendererBrowser);
  DISALLOW_COPY_AND_ASSIGN(RendererBrowser);
};

}  // namespace cef_framework
