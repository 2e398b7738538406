// Cookies set through the manager before any web view exists go with the
// first page's requests of a real web view, as the engine matches them; a
// cookie the page sets comes back through the manager.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "../platform_cef_browser/TestHttpServer.h"
#include "ServicesTestSupport.h"
#include "gtest/gtest.h"
#include "include/cef_cookie.h"
#include "testing/ServicesTestHooks.h"

namespace {

using services_test::WaitUntil;

// Turns the asynchronous answer of SetCookie into a call that waits for it.
class SetDone : public CefSetCookieCallback {
 public:
  void OnComplete(bool success) override {
    // The result is written before done_, so a waiter that sees done_ also reads the right result.
    success_ = success;
    done_ = true;
  }
  // False both when the wait ends without an answer and when the cookie was refused.
  bool Stored() { return WaitUntil([this] { return done_.load(); }, true) && success_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> success_{false};
  IMPLEMENT_REFCOUNTING(SetDone);
};

// Collects cookie names and signals the end by being destroyed. Visit does not run when no cookie
// matches, so the release of the last reference is the one sign that also covers an empty result.
class NameVisitor : public CefCookieVisitor {
 public:
  explicit NameVisitor(std::vector<std::string>* names, std::atomic<bool>* released)
      : names_(names), released_(released) {}
  ~NameVisitor() override { *released_ = true; }
  bool Visit(const CefCookie& cookie, int, int, bool&) override {
    names_->push_back(cookie.name.ToString());
    // True asks for the next cookie; false would end the visit.
    return true;
  }

 private:
  std::vector<std::string>* names_;
  std::atomic<bool>* released_;
  IMPLEMENT_REFCOUNTING(NameVisitor);
};

// Sets no domain and no expiry, so the cookie belongs to the host of the URL it is set for and
// lasts for the session.
CefCookie Cookie(const std::string& name, const std::string& path) {
  CefCookie cookie;
  cookie.name = name;
  cookie.value = name + "-value";
  cookie.path = path;
  return cookie;
}

struct LoadState {
  bool finished = false;
  bool failed = false;
};

void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<LoadState*>(data)->finished = true;
}

// WebKit sends the finished event after a failed load too, so failure needs a flag of its own.
// Returning FALSE lets the default handling go on.
gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) {
  static_cast<LoadState*>(data)->failed = true;
  return FALSE;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(WebViewCookieTest, ManagerCookiesGoWithTheFirstViewsRequests) {
  auto* context = static_cast<WebKitWebContext*>(cef_testing::EngineWebContext());
  ASSERT_TRUE(context);
  TestHttpServer server;
  TestHttpServer::Response page;
  page.body = "<title>loading</title><script>document.title = document.cookie;</script>";
  page.headers = {{"Set-Cookie", "from_page=1; Path=/"}};
  server.Route("/room/", page);

  CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr);
  ASSERT_TRUE(manager);
  // Dropping the 4 characters of "http" keeps "://", host and port, so the URL differs from the
  // server's in its scheme alone.
  const std::string secure_url = "https" + server.Url("/").substr(4);
  CefCookie hidden = Cookie("hidden", "/");
  hidden.httponly = true;
  CefCookie secure = Cookie("secure", "/");
  secure.secure = true;
  const struct {
    std::string url;
    CefCookie cookie;
  } kCookies[] = {
      {server.Url("/room/"), Cookie("plain", "/")},
      {server.Url("/room/"), hidden},
      {server.Url("/room/"), Cookie("elsewhere", "/other")},
      {secure_url, secure},
  };
  // Waits for each cookie to be stored before setting the next, so all four are in place before
  // the view exists.
  for (const auto& set : kCookies) {
    CefRefPtr<SetDone> done = new SetDone();
    ASSERT_TRUE(manager->SetCookie(set.url, set.cookie, done));
    ASSERT_TRUE(done->Stored()) << set.cookie.name.ToString();
  }

  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  // A new widget has a floating reference; sinking it makes the test an owner, matched by the
  // unref below.
  g_object_ref_sink(view);
  LoadState load;
  g_signal_connect(view, "load-changed", G_CALLBACK(OnLoadChanged), &load);
  g_signal_connect(view, "load-failed", G_CALLBACK(OnLoadFailed), &load);
  webkit_web_view_load_uri(view, server.Url("/room/").c_str());
  ASSERT_TRUE(WaitUntil([&load] { return load.finished; }, true));
  EXPECT_FALSE(load.failed);

  const std::vector<TestHttpServer::Request> requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ("/room/", requests[0].path);
  // Only the first request shows what the manager's cookies did: later ones could also carry the
  // cookie set by the page.
  const std::string sent = requests[0].cookie;
  EXPECT_TRUE(Contains(sent, "plain=plain-value")) << sent;
  // HttpOnly hides a cookie from scripts, not from requests.
  EXPECT_TRUE(Contains(sent, "hidden=hidden-value")) << sent;
  EXPECT_FALSE(Contains(sent, "elsewhere")) << sent;
  // The server is reached over plain http, which rules out the Secure cookie; the one before it
  // fails on its path.
  EXPECT_FALSE(Contains(sent, "secure")) << sent;

  // The page sees its own cookie and the plain one, never the HttpOnly one;
  // its script puts them in the title, which reaches the view a little later.
  auto title = [view] {
    // The title can be null, and a std::string must not be built from null.
    const char* text = webkit_web_view_get_title(view);
    return std::string(text ? text : "");
  };
  // The first title, "loading", has no "=", so the wait lasts until the script has run. Its result
  // is not checked because the expectations below fail with the title shown.
  WaitUntil([&title] { return Contains(title(), "="); }, true);
  const std::string seen = title();
  EXPECT_TRUE(Contains(seen, "plain=plain-value")) << seen;
  EXPECT_TRUE(Contains(seen, "from_page=1")) << seen;
  EXPECT_FALSE(Contains(seen, "hidden")) << seen;
  g_object_unref(view);

  std::vector<std::string> names;
  std::atomic<bool> released{false};
  // The false leaves HttpOnly cookies out, so "hidden" is missing here although it was sent.
  ASSERT_TRUE(manager->VisitUrlCookies(server.Url("/room/"), false,
                                       new NameVisitor(&names, &released)));
  // The names are complete only once the visitor is gone, so they must not be read earlier.
  ASSERT_TRUE(WaitUntil([&released] { return released.load(); }, true));
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"from_page", "plain"}), names);
}

}  // namespace
