// The demo room: its server keeps session tokens out of its log and serves
// only its own files; its page script asks the bridge and starts the video
// tile as the page protocol wants.
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NameValueCollection.h>
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <sstream>
#include <string>
#include <vector>

#include "DemoRoomProcess.h"

namespace {

using rzt_test::DemoRoomProcess;
using rzt_test::ReadWholeFile;

// Sends one GET over a connection of its own, replaces `body` with the whole response body and
// returns the status code. Error statuses such as 404 come back as values, while a failed
// connection surfaces as a Poco exception.
int Get(int port, const std::string& path, const std::vector<std::pair<std::string, std::string>>& cookies,
        std::string* body) {
  Poco::Net::HTTPClientSession session("127.0.0.1", static_cast<Poco::UInt16>(port));
  Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_GET, path,
                                 Poco::Net::HTTPMessage::HTTP_1_1);
  Poco::Net::NameValueCollection jar;
  for (const auto& cookie : cookies) jar.add(cookie.first, cookie.second);
  if (!cookies.empty()) request.setCookies(jar);
  session.sendRequest(request);
  Poco::Net::HTTPResponse response;
  std::istream& in = session.receiveResponse(response);
  std::ostringstream text;
  text << in.rdbuf();
  *body = text.str();
  return response.getStatus();
}

TEST(DemoRoomServerTest, LogsSessionCookiesByNameAndServesOnlyItsFiles) {
  DemoRoomProcess room;
  const int port = room.WaitForPort();
  ASSERT_GT(port, 0) << room.Output();

  std::string body;
  // The three session cookies share one value, so a single search for its beginning finds a leak
  // from any of them. `lang` is the contrast: its value is expected in the log.
  EXPECT_EQ(200, Get(port, "/", {{"PHPSESSID", "tok-secret-1"}, {"JSESSIONID", "tok-secret-1"},
                                 {"VELMO_YUNYING_ID", "tok-secret-1"}, {"lang", "en"}},
                     &body));
  EXPECT_NE(std::string::npos, body.find("<embed id=\"video\""));
  EXPECT_EQ(200, Get(port, "/room.js?v=2", {}, &body));
  EXPECT_NE(std::string::npos, body.find("onCefCallback"));
  // Parent folders in plain and percent-encoded form, the site folder's own name, a dot file and a
  // missing page all have to look the same from outside: 404.
  for (const char* path : {"/../CMakeLists.txt", "/site/room.js", "/.hidden", "/missing.html",
                           "/%2e%2e%2fCookieLog.cc"}) {
    EXPECT_EQ(404, Get(port, path, {}, &body)) << path;
  }

  const std::string log = room.Output();
  EXPECT_NE(std::string::npos,
            log.find("GET / cookies: PHPSESSID JSESSIONID VELMO_YUNYING_ID lang=en")) << log;
  EXPECT_NE(std::string::npos, log.find("GET /room.js?v=2 cookies: none")) << log;
  EXPECT_EQ(std::string::npos, log.find("tok-secret")) << log;
}

// The page script in a script engine, with the few page globals it uses
// standing in for the browser's.
class DemoPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = jsc_context_new();
    ASSERT_NE(nullptr, context_);
    Run(
        "var sent = [], logs = [], posted = [], listeners = {};"
        "var window = this;"
        "var console = { log: function (t) { logs.push(String(t)); } };"
        "var video = { addEventListener: function (type, fn) { listeners[type] = fn; },"
        "              postMessage: function (m) { posted.push(JSON.stringify(m)); } };"
        "var document = { getElementById: function (id) { return id === 'video' ? video : null; } };"
        "window.cefQuery = function (q) { sent.push(q.request); q.onSuccess('answer'); return 1; };");
    Run(ReadWholeFile(std::string(VANTIR_SOURCE_DIR) + "/tools/demo_room/site/room.js"));
  }
  // GoogleTest calls this even when SetUp stopped at its assertion, hence the null check.
  void TearDown() override {
    if (context_ != nullptr) g_object_unref(context_);
  }
  // Runs `script`; the string value of its result, or the error text.
  std::string Run(const std::string& script) {
    JSCValue* value = jsc_context_evaluate(context_, script.c_str(), static_cast<gssize>(script.size()));
    // The exception stays on the context until it is cleared and would make the next Run fail as
    // well. Its message is copied first, because the text belongs to the exception object.
    if (JSCException* exception = jsc_context_get_exception(context_)) {
      const std::string error = jsc_exception_get_message(exception);
      ADD_FAILURE() << "script error: " << error;
      jsc_context_clear_exception(context_);
      g_object_unref(value);
      return error;
    }
    // The string is newly allocated and the value is an owned reference, so both are released
    // here.
    char* text = jsc_value_to_string(value);
    std::string result = text ? text : "";
    g_free(text);
    g_object_unref(value);
    return result;
  }

  JSCContext* context_ = nullptr;
};

TEST_F(DemoPageTest, AsksTheBridgeAndTheEngine) {
  // `sent` holds strings, so turning it into JSON escapes the quotes inside each request; that is
  // why the event pattern has backslashes. It stops after the name, leaving room for further
  // fields.
  const std::string sent = Run("JSON.stringify(sent)");
  for (const char* request : {"\"echo:hello\"", "\"event:{\\\"name\\\":\\\"demoEvent\\\"",
                              "\"KOVPRE.IsWindowMaximized:\"", "\"KOVPRE.TestVersionCheckDone:\""}) {
    EXPECT_NE(std::string::npos, sent.find(request)) << sent;
  }
  EXPECT_EQ("function", Run("typeof window.onCefCallback"));
  EXPECT_NE(std::string::npos, Run("logs.join('\\n')").find("answer to echo:hello -> answer"));
}

TEST_F(DemoPageTest, PlaysTheDemoUserOncePluginIsLoaded) {
  // A finished playback notice alone must post nothing; only pluginLoaded starts the tile.
  Run("listeners.message({ data: { command: 'playAVCompleteNotify', isSucessed: true } })");
  EXPECT_EQ("0", Run("posted.length"));
  Run("listeners.message({ data: { command: 'pluginLoaded' } })");
  EXPECT_EQ("[\"{\\\"command\\\":\\\"playAV\\\",\\\"userNumber\\\":\\\"demo\\\",\\\"isSelf\\\":false,"
            "\\\"audioOnly\\\":0,\\\"applyClip\\\":false}\"]",
            Run("JSON.stringify(posted)"));
}

// The tile plays the user the room's address names, and only a plain name.
TEST_F(DemoPageTest, PlaysTheUserTheAddressNames) {
  struct Case {
    const char* search;
    const char* user;
  };
  // The parameter may follow others, and `username` must not be taken for `user`. An encoded slash
  // makes the name invalid, which gives `demo` just as a missing name does.
  const Case kCases[] = {
      {"?user=u42", "u42"},
      {"?room=1&user=a-b_C9&lang=en", "a-b_C9"},
      {"?user=bad%2Fname", "demo"},
      {"?username=x", "demo"},
      {"", "demo"},
  };
  for (const Case& c : kCases) {
    // All cases share one loaded page. Emptying `posted` makes posted[0] the message of this case,
    // and the script has to read `location` when the message arrives, since it was loaded before
    // that global existed.
    Run(std::string("var location = { search: '") + c.search + "' }; posted.length = 0");
    Run("listeners.message({ data: { command: 'pluginLoaded' } })");
    EXPECT_EQ(c.user, Run("JSON.parse(posted[0]).userNumber")) << c.search;
  }
}

TEST_F(DemoPageTest, AnswersShutdownWithAForcedQuit) {
  Run("onCefCallback({ funcName: 'Shutdown', params: { code: 0 } })");
  EXPECT_EQ("KOVPRE.QuitApp:{\"native_confirm\":false,\"force_close\":true}",
            Run("sent[sent.length - 1]"));
  // Other events are only written to the console.
  Run("var before = sent.length; onCefCallback({ name: 'x' })");
  // Run returns text, so the boolean is compared as a string.
  EXPECT_EQ("true", Run("String(sent.length === before)"));
}

}  // namespace
