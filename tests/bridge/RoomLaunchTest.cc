// Room launches through the engine host: the session cookies reach the
// room's own server, the room loads in the main browser, the token stays
// out of the log.
#include <cstdio>
#include <string>

#include "BridgeTestSupport.h"
#include "RoomServer.h"
#include "gtest/gtest.h"

namespace bridge_test {
namespace {

// Only letters, digits and hyphens, so the token looks the same in a launch text, a cookie and a
// log line, and a plain search finds it in each.
const char kToken[] = "Tk7-secret-3141";

// Escapes everything but the unreserved URL characters, so ":" becomes "%3A". An "&" in a room URL
// is escaped as well and cannot be taken for the start of the next launch parameter.
std::string PercentEncode(const std::string& text) {
  std::string out;
  // The bytes must be unsigned: isalnum is undefined for negative values, and "%02X" would print a
  // sign-extended byte with eight digits, too many for the buffer.
  for (unsigned char c : text) {
    if (isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char escape[4];
      snprintf(escape, sizeof(escape), "%%%02X", c);
      out += escape;
    }
  }
  return out;
}

// Each test gets its own host and room server. The main browser is optional and is closed before
// the host is destroyed; the server is a member and so outlives both steps.
class RoomLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override { runner_ = EnsureHost(); }
  void TearDown() override {
    if (main_) {
      EXPECT_TRUE(main_->Close());
    }
    DestroyHost();
  }

  std::string RoomUrl() const {
    return "http://127.0.0.1:" + std::to_string(server_.port()) + "/room.html?lesson=7";
  }
  // The runner's state is guarded by m_Runner_lock, which is held for the call and released on
  // return, before a test pumps the message loop.
  void Launch(const std::string& text) {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    runner_->DealProtocolStr(text);
  }
  // The spaces at both ends and the scheme in front belong to the input under test. The "&" before
  // "from" is required, since a token without one after it makes the text no launch.
  std::string LaunchText() const {
    return "  vantir://urlpath=" + PercentEncode(RoomUrl()) + "&token=" + kToken + "&from=test ";
  }
  void OpenMain() {
    main_ = new BridgeClient();
    ASSERT_TRUE(main_->Open("file://" + WritePage("start.html", BridgePage())));
  }
  // The room's request, once it has arrived.
  std::string AwaitRoomRequest() {
    // The compared 10 characters are the length of "/room.html"; requests for other paths are
    // ignored. On a timeout the result stays empty, and the cookie checks that follow fail too.
    std::string found;
    EXPECT_TRUE(PumpUntil([&] {
      for (const std::string& request : server_.Requests())
        if (request.compare(0, 10, "/room.html") == 0) found = request;
      return !found.empty();
    }));
    return found;
  }
  void ExpectSessionCookies(const std::string& request) {
    for (const char* name : {"PHPSESSID", "JSESSIONID", "VELMO_YUNYING_ID"})
      EXPECT_NE(std::string::npos, request.find(std::string(name) + "=" + kToken))
          << name << " in " << request;
  }
  void ExpectRoomShown() {
    EXPECT_TRUE(PumpUntil(
        [&] { return main_->browser->GetMainFrame()->GetURL().ToString() == RoomUrl(); }));
  }

  RoomServer server_;
  client::my_runner* runner_ = nullptr;
  CefRefPtr<BridgeClient> main_;
};

TEST_F(RoomLaunchTest, CookiesReachTheRoomServerAndTheRoomLoads) {
  OpenMain();
  // An engine request that carries a launch text, for the log check below.
  Eval(main_->browser, std::string("window.ask('q', 'echo:urlpath=x&token=") + kToken + "&y')");
  // Waiting for the reply makes sure the engine request has been handled before the log is
  // searched for the token.
  ASSERT_TRUE(PumpUntil([&] { return !Eval(main_->browser, "window.replies.q").isNull(); }));

  Launch(LaunchText());
  {
    // The block ends the lock before the loop is pumped again, so that host code needing it can
    // run.
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    EXPECT_TRUE(runner_->m_bProtocolLaunch);
    EXPECT_EQ(RoomUrl(), runner_->m_RunUrl);
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(server_.port()), runner_->m_CookieUrl);
    EXPECT_EQ("127.0.0.1", runner_->m_CookieDomain);
    EXPECT_EQ(kToken, runner_->m_Token);
  }
  ExpectSessionCookies(AwaitRoomRequest());
  ExpectRoomShown();

  // Without a line known to come from the launch, the search for the token would also pass on an
  // empty log.
  bool launch_logged = false;
  for (const std::string& line : LogLines()) {
    EXPECT_EQ(std::string::npos, line.find(kToken)) << line;
    if (line.find("tokenStar") != std::string::npos) launch_logged = true;
  }
  EXPECT_TRUE(launch_logged);
}

// With no main browser the launch has to be kept: the server sees no request until OpenMain, and
// then the cookies and the room follow without a second launch.
TEST_F(RoomLaunchTest, ALaunchBeforeTheMainBrowserLoadsOnceItExists) {
  Launch(LaunchText());
  PumpFor(200);
  EXPECT_TRUE(server_.Requests().empty());
  OpenMain();
  ExpectSessionCookies(AwaitRoomRequest());
  ExpectRoomShown();
}

TEST_F(RoomLaunchTest, TextsThatAreNoLaunchChangeNothing) {
  const std::string room = PercentEncode(RoomUrl());
  // Blank text, a token without urlpath, a token without its closing "&", and a scheme that is
  // neither http nor https.
  for (const std::string& text :
       {std::string("   "), "token=" + std::string(kToken) + "&",
        "urlpath=" + room + "&token=" + kToken, "urlpath=" + PercentEncode("ftp://h/x") +
        "&token=" + kToken + "&"}) {
    Launch(text);
  }
  // A wrongly started load needs time to reach the server, otherwise the empty request list would
  // mean little.
  PumpFor(300);
  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  EXPECT_FALSE(runner_->m_bProtocolLaunch);
  EXPECT_TRUE(runner_->m_RunUrl.empty());
  EXPECT_TRUE(runner_->m_Token.empty());
  EXPECT_TRUE(server_.Requests().empty());
}

// A launch may only open a web address in the main window: anything else is
// refused with a log line, and neither cookies nor the page change.
TEST_F(RoomLaunchTest, RoomUrlsThatAreNoWebAddressAreRefusedWithALogLine) {
  OpenMain();
  const std::string start_url = main_->browser->GetMainFrame()->GetURL().ToString();
  const std::string room = RoomUrl();
  // Each text contains the room server's real address, so a check that merely searched for one, or
  // ignored the case of the scheme or a leading space, could end in a request that the server
  // records.
  const std::string rooms[] = {
      "file:///etc/passwd#" + room,
      "javascript:location='" + room + "'//" + room,
      "HTTP://127.0.0.1:" + std::to_string(server_.port()) + "/room.html",
      " " + room,
      "data:text/html,<a href='" + room + "'>",
  };
  // Only lines added from here on are counted, one refusal for each of the five URLs.
  const size_t lines_before = LogLines().size();
  for (const std::string& url : rooms)
    Launch("vantir://urlpath=" + PercentEncode(url) + "&token=" + kToken + "&from=test");
  PumpFor(300);

  int refusals = 0;
  const std::vector<std::string> lines = LogLines();
  for (size_t i = lines_before; i < lines.size(); ++i) {
    EXPECT_EQ(std::string::npos, lines[i].find(kToken)) << lines[i];
    if (lines[i].find("room launch refused") != std::string::npos) ++refusals;
  }
  EXPECT_EQ(5, refusals);
  {
    std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
    EXPECT_FALSE(runner_->m_bProtocolLaunch);
    EXPECT_TRUE(runner_->m_RunUrl.empty());
    EXPECT_TRUE(runner_->m_CookieUrl.empty());
    EXPECT_TRUE(runner_->m_Token.empty());
  }
  EXPECT_TRUE(server_.Requests().empty());
  EXPECT_EQ(start_url, main_->browser->GetMainFrame()->GetURL().ToString());
}

}  // namespace
}  // namespace bridge_test
