// A browser and its frames that exist only in the test process, for script
// worlds made by ScriptTestWorld. Process messages it sends go to sinks the
// test sets (or are recorded); nothing leaves the process.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_dom.h"
#include "include/cef_frame.h"
#include "include/cef_process_message.h"
#include "include/cef_v8.h"

namespace cef_testing {

class ScriptTestBrowser;

class ScriptTestFrame : public CefFrame {
 public:
  ScriptTestFrame(ScriptTestBrowser* browser, int64 id, const std::string& name,
                  const std::string& url, bool is_main);

  // The world of the frame, once one is made for it.
  void SetContext(CefRefPtr<CefV8Context> context) { context_ = context; }
  // The frame is gone (its document released).
  void Detach();

  bool IsValid() override;
  bool IsMain() override { return is_main_; }
  bool IsFocused() override { return false; }
  CefString GetName() override { return name_; }
  int64 GetIdentifier() override { return id_; }
  CefRefPtr<CefFrame> GetParent() override;
  CefString GetURL() override { return url_; }
  CefRefPtr<CefBrowser> GetBrowser() override;
  CefRefPtr<CefV8Context> GetV8Context() override { return context_; }
  // Runs at once in the frame's context, as in a renderer.
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  // Recorded only.
  void LoadURL(const CefString& url) override;
  std::vector<std::string> loaded_urls();

 private:
  ScriptTestBrowser* browser_;
  const int64 id_;
  const std::string name_;
  const std::string url_;
  const bool is_main_;
  bool attached_ = true;
  CefRefPtr<CefV8Context> context_;
  std::mutex lock_;
  std::vector<std::string> loaded_urls_;

  IMPLEMENT_REFCOUNTING(ScriptTestFrame);
};

class ScriptTestBrowser : public CefBrowser {
 public:
  typedef std::function<void(CefRefPtr<CefProcessMessage>)> Sink;

  explicit ScriptTestBrowser(int id) : id_(id) {}

  // The first frame added is the main frame.
  CefRefPtr<ScriptTestFrame> AddFrame(int64 id, const std::string& name, const std::string& url);
  void RemoveFrame(int64 id);

  // Where messages for each process go (any thread). Without a sink they
  // are recorded; a sink gets a copy, as another process would.
  void SetSink(CefProcessId target, Sink sink);
  std::vector<CefRefPtr<CefProcessMessage>> SentMessages(CefProcessId target);

  CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
  int GetIdentifier() override { return id_; }
  bool IsSame(CefRefPtr<CefBrowser> that) override;
  bool IsPopup() override { return false; }
  bool HasDocument() override;
  CefRefPtr<CefFrame> GetMainFrame() override;
  CefRefPtr<CefFrame> GetFocusedFrame() override { return GetMainFrame(); }
  CefRefPtr<CefFrame> GetFrame(int64 identifier) override;
  CefRefPtr<CefFrame> GetFrame(const CefString& name) override;
  size_t GetFrameCount() override;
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

 private:
  const int id_;
  std::mutex lock_;
  std::vector<CefRefPtr<ScriptTestFrame>> frames_;
  std::map<CefProcessId, Sink> sinks_;
  std::map<CefProcessId, std::vector<CefRefPtr<CefProcessMessage>>> sent_;

  IMPLEMENT_REFCOUNTING(ScriptTestBrowser);
};

// An element as the renderer reports focus changes with it.
class ScriptTestNode : public CefDOMNode {
 public:
  ScriptTestNode(const std::string& tag_name, bool editable,
                 std::map<std::string, std::string> attributes = {});

  bool IsElement() override { return true; }
  bool IsEditable() override { return editable_; }
  CefString GetElementTagName() override { return tag_name_; }
  bool HasElementAttribute(const CefString& attribute_name) override;
  CefString GetElementAttribute(const CefString& attribute_name) override;
  CefString GetName() override { return tag_name_; }
  CefString GetValue() override { return GetElementAttribute("value"); }

 private:
  const std::string tag_name_;
  const bool editable_;
  const std::map<std::string, std::string> attributes_;

  IMPLEMENT_REFCOUNTING(ScriptTestNode);
};

}  // namespace cef_testing
