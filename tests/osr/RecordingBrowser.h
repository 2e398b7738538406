// A browser whose host records the input it is sent.
#pragma once

#include <string>
#include <vector>

#include "include/cef_client.h"

namespace osr_test {

// One record shape serves the recorded kinds of call: name says which was made, and just the
// fields of that kind are filled in. The rest keep their defaults, so a test should check name
// before it reads a field.
struct HostCall {
  std::string name;
  CefKeyEvent key;
  std::u16string text;
  CefRange range;
  std::vector<CefCompositionUnderline> underlines;
  // The keep argument of a "finish" call. False is also the default, so a false value proves
  // something only once name is known to be "finish".
  bool flag = false;
  CefTouchEvent touch;
  CefMouseEvent mouse;
  int delta_x = 0;
  int delta_y = 0;
};

// Browser and host are one object, so input sent through GetHost() lands in the same list the test
// reads. The overrides that record nothing give fixed answers, and a frame, client or context
// asked for comes back null.
class RecordingBrowser : public CefBrowser, public CefBrowserHost {
 public:
  // Calls in order of arrival. Nothing in the class empties the list, so a test clears it between
  // steps to see what one step sent.
  std::vector<HostCall> calls;

  // CefBrowser
  CefRefPtr<CefBrowserHost> GetHost() override { return this; }
  int GetIdentifier() override { return 1; }
  // Identity is the object's address; GetIdentifier() gives 1 for every instance and cannot tell
  // two of them apart.
  bool IsSame(CefRefPtr<CefBrowser> that) override { return that.get() == this; }
  bool IsPopup() override { return false; }
  bool HasDocument() override { return true; }
  CefRefPtr<CefFrame> GetMainFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFocusedFrame() override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(int64) override { return nullptr; }
  CefRefPtr<CefFrame> GetFrame(const CefString&) override { return nullptr; }
  size_t GetFrameCount() override { return 0; }
  void GetFrameIdentifiers(std::vector<int64>&) override {}
  void GetFrameNames(std::vector<CefString>&) override {}
  bool CanGoBack() override { return false; }
  bool CanGoForward() override { return false; }
  void GoBack() override {}
  void GoForward() override {}
  bool IsLoading() override { return false; }
  void Reload() override {}
  void StopLoad() override {}
  bool SendProcessMessage(CefProcessId, CefRefPtr<CefProcessMessage>) override { return false; }

  // CefBrowserHost
  CefRefPtr<CefBrowser> GetBrowser() override { return this; }
  void CloseBrowser(bool) override {}
  bool TryCloseBrowser() override { return true; }
  CefRefPtr<CefClient> GetClient() override { return nullptr; }
  CefRefPtr<CefRequestContext> GetRequestContext() override { return nullptr; }
  CefWindowHandle GetWindowHandle() override { return nullptr; }
  void SetFocus(bool) override {}
  double GetZoomLevel() override { return 0; }
  void SetZoomLevel(double) override {}
  void WasHidden(bool) override {}
  bool IsWindowRenderingDisabled() override { return true; }
  void SetMouseCursorChangeDisabled(bool) override {}
  bool IsMouseCursorChangeDisabled() override { return false; }
  void SetAccessibilityState(cef_state_t) override {}
  void SetAutoResizeEnabled(bool, const CefSize&, const CefSize&) override {}
  CefRefPtr<CefExtension> GetExtension() override { return nullptr; }

  void SendKeyEvent(const CefKeyEvent& event) override {
    HostCall call;
    call.name = "key";
    call.key = event;
    calls.push_back(call);
  }
  // The text is stored as UTF-16 so that tests can compare it with u"" literals. Of the two ranges
  // the replacement is kept; the last one, the selection, is dropped and cannot be checked from
  // the record.
  void ImeSetComposition(const CefString& text,
                         const std::vector<CefCompositionUnderline>& underlines,
                         const CefRange& replacement, const CefRange&) override {
    HostCall call;
    call.name = "compose";
    call.text = text.ToString16();
    call.underlines = underlines;
    call.range = replacement;
    calls.push_back(call);
  }
  // The cursor position that comes with a commit is dropped as well; text and replacement range
  // are what a test can see.
  void ImeCommitText(const CefString& text, const CefRange& replacement, int) override {
    HostCall call;
    call.name = "commit";
    call.text = text.ToString16();
    call.range = replacement;
    calls.push_back(call);
  }
  void ImeFinishComposingText(bool keep) override {
    HostCall call;
    call.name = "finish";
    call.flag = keep;
    calls.push_back(call);
  }
  void ImeCancelComposition() override {
    HostCall call;
    call.name = "cancel";
    calls.push_back(call);
  }

  void SendTouchEvent(const CefTouchEvent& event) override {
    HostCall call;
    call.name = "touch";
    call.touch = event;
    calls.push_back(call);
  }
  void SendMouseWheelEvent(const CefMouseEvent& event, int delta_x, int delta_y) override {
    HostCall call;
    call.name = "wheel";
    call.mouse = event;
    call.delta_x = delta_x;
    call.delta_y = delta_y;
    calls.push_back(call);
  }

  // Just the names, in order, so that one comparison checks which calls came, how many and in what
  // sequence.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const HostCall& call : calls) names.push_back(call.name);
    return names;
  }

 private:
  // The object is counted and deletes itself with its last CefRefPtr, so it is made with new and
  // held by such a pointer.
  IMPLEMENT_REFCOUNTING(RecordingBrowser);
};

}  // namespace osr_test
