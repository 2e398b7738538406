// A frame in the renderer: its current document, the script world over it,
// and the sub-frames of its iframe elements. Loading a document runs its
// scripts in order (a script's src is fetched through the browser process)
// and asks for its sub-frames and plug-in instances (in document order); the
// frame is finished when its scripts ran and its sub-frames finished.
// Renderer main thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/LiveObject.h"
#include "framework/browser/ChannelMessages.h"
#include "framework/browser/HtmlDocument.h"
#include "framework/plugin/FramePlugins.h"
#include "include/cef_frame.h"

namespace cef_framework {

class RendererBrowser;
class RendererRuntime;
class FrameScript;

class RendererFrame : public CefFrame, private LiveObject {
 public:
  // Beyond this depth iframes stay empty.
  static constexpr int kMaxDepth = 8;

  RendererFrame(RendererRuntime* runtime, CefRefPtr<RendererBrowser> browser, int64 id,
                CefRefPtr<RendererFrame> parent, const std::string& name,
                const std::string& element_id);

  bool IsValid() override { return valid_; }
  bool IsMain() override { return !parent_; }
  bool IsFocused() override;
  CefString GetName() override { return name_; }
  int64 GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override { return parent_.get(); }
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override;
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  void LoadURL(const CefString& url) override;

  int64 id() const { return id_; }
  bool finished() const { return finished_; }
  const std::string& element_id() const { return element_id_; }

  // A new document for this frame (the old one goes first).
  void Commit(const CommitMessage& message);
  // The browser's answer to one of this document's iframe requests.
  void OnChildCommit(const CommitMessage& message);
  // The document goes away with its sub-frames; the frame stays invalid.
  void Unload();

  // Runs page code; an uncaught exception is reported, never thrown.
  void RunScript(const std::string& code, const std::string& url, int line);
  // The value as JSON, or the exception's text; false for an exception.
  bool EvaluateAsJson(const std::string& code, std::string* out);
  // Searches this frame, then its sub-frames in order.
  bool FocusElementById(const std::string& element_id);
  CefRefPtr<RendererFrame> FindDescendantByElementId(const std::string& element_id);

  // For the script world of this frame.
  void OnConsole(cef_log_severity_t level, const std::string& text, const std::string& source,
                 int line);
  std::string title() const { return title_; }
  void SetTitle(const std::string& title);
  const HtmlElement* FindElement(const std::string& element_id) const;
  bool Focus(const std::string& element_id);
  void NavigateTo(const std::string& url);
  // element.postMessage on a plug-in element; dropped when it has no instance.
  void PostToPlugin(const std::string& element_id, const std::string& json);
  void OpenWindow(const std::string& url);
  // `url` resolved against the document's address.
  std::string Resolve(const std::string& url) const;

 private:
  struct PendingChild {
    std::string name;
    std::string element_id;
  };

  ~RendererFrame() override;

  void ReleaseDocument();
  void ContinueDocument();
  void RequestChild(const HtmlElement& element);
  void CreatePlugin(const HtmlElement& element);
  void ChildFinished(int64 token);
  void MaybeFinish();
  void SendTitle();

  RendererRuntime* runtime_;
  CefRefPtr<RendererBrowser> browser_;
  const int64 id_;
  const CefRefPtr<RendererFrame> parent_;
  const std::string name_;
  const std::string element_id_;
  const int depth_;

  bool valid_ = true;
  bool has_document_ = false;
  std::string url_;
  HtmlDocument document_;
  std::string title_;
  std::unique_ptr<FrameScript> script_;
  FramePlugins plugins_;
  // Each document gets a new number; answers for older ones are dropped.
  int64 generation_ = 0;
  size_t cursor_ = 0;
  bool waiting_for_script_ = false;
  bool scripts_done_ = false;
  bool finished_ = false;
  std::map<int64, PendingChild> pending_children_;
  // token -> child frame, in document order of the requests.
  std::map<int64, CefRefPtr<RendererFrame>> children_;

  IMPLEMENT_REFCOUNTING(RendererFrame);
  DISALLOW_COPY_AND_ASSIGN(RendererFrame);
};

}  // namespace cef_framework
