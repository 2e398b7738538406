// Root windows over the started framework: a main context, an owner that
// records what its windows tell it, a frame that records page events, and
// helpers that open and close windows with real browsers.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/NSAutoreleasePool.h"
#include "ImageCache.h"
#include "RootWindow.h"
#include "RootWindowMac.h"
#include "gtest/gtest.h"
#include "include/cef_frame.h"

class NSWindow;

namespace window_test {

// Runs UI work until `done` holds; false after a generous time-out.
bool PumpUntil(const std::function<bool()>& done);
void PumpPending();

// The owner of the windows under test.
class RecordingOwner : public client::RootWindow::Delegate {
 public:
  CefRefPtr<CefRequestContext> GetRequestContext(client::RootWindow*) override { return nullptr; }
  scoped_refptr<client::ImageCache> GetImageCache() override { return nullptr; }
  void OnTest(client::RootWindow*, int) override {}
  void OnExit(client::RootWindow*) override {}
  void OnRootWindowDestroyed(client::RootWindow* window) override;
  void OnRootWindowActivated(client::RootWindow* window) override;
  void OnBrowserCreated(client::RootWindow* window, CefRefPtr<CefBrowser> browser) override;
  void CreateExtensionWindow(CefRefPtr<CefExtension>, const CefRect&, CefRefPtr<CefWindow>,
                             const base::Closure&, bool) override {}

  std::multiset<client::RootWindow*> destroyed;
  std::vector<client::RootWindow*> activated;
  std::vector<CefRefPtr<CefBrowser>> browsers;
};

// The engine host's event frame as the window code sees it.
class RecordingFrame : public CefFrame {
 public:
  bool IsValid() override { return true; }
  bool IsMain() override { return true; }
  bool IsFocused() override { return false; }
  CefString GetName() override { return ""; }
  int64 GetIdentifier() override { return 1; }
  CefRefPtr<CefFrame> GetParent() override { return nullptr; }
  CefString GetURL() override { return "http://page.example/room"; }
  CefRefPtr<CefBrowser> GetBrowser() override { return nullptr; }
  CefRefPtr<CefV8Context> GetV8Context() override { return nullptr; }
  void ExecuteJavaScript(const CefString& code, const CefString& script_url,
                         int start_line) override;
  void LoadURL(const CefString&) override {}

  std::vector<std::string> scripts;
  std::vector<std::string> script_urls;

 private:
  IMPLEMENT_REFCOUNTING(RecordingFrame);
};

// The page event scripts the window code sends.
std::string ShutdownEvent();
std::string FullscreenEvent(bool fullscreen);
std::string AttentionEvent(int status);

class WindowTest : public ::testing::Test {
 protected:
  void TearDown() override;

  // A window with a browser on a local page; null (with a failure) when the
  // browser did not come.
  scoped_refptr<client::RootWindowMac> Open(client::RootWindowConfig config);
  scoped_refptr<client::RootWindowMac> Open();
  // Closes `window` through its close button as a user would.
  void ClickClose(client::RootWindowMac* window);
  // Closes it with force and waits until it is gone.
  void CloseAndWait(client::RootWindowMac* window);
  bool IsGone(client::RootWindowMac* window) const;

  // Makes the engine host and gives it `frame_` as event frame.
  void MakeEngineHost();
  void DestroyEngineHost();

  static std::string PageUrl();

  NSAutoreleasePool pool_;
  RecordingOwner owner_;
  CefRefPtr<RecordingFrame> frame_ = new RecordingFrame();
  std::vector<scoped_refptr<client::RootWindowMac>> opened_;
};

}  // namespace window_test
