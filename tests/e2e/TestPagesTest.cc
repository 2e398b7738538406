// The built-in test pages in the real program: served from the bundle as
// "http://tests/...", their queries answered by their own handlers only, and
// the Tests menu's commands run on the key window's page.
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/StreamSocket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "TlsTestServer.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

// Adds to the fixture what the page tests share. Page callbacks cannot return a value to the test,
// so scripts leave their result in a global or in an element, and the test polls for it with Eval.
class TestPagesTest : public ProgramFixture {
 protected:
  // Sends `request` as the page's query; its answer, "failure: ..." or
  // empty when none came.
  std::string Query(const std::string& request) {
    // The global is cleared first, so the poll below cannot take the answer of an earlier query.
    // The closing 0 gives the script a plain value instead of what cefQuery returns.
    Eval("window.__answer = null; window.cefQuery({request: " + Quoted(request) +
         ", onSuccess: r => window.__answer = 'success: ' + r,"
         " onFailure: (c, m) => window.__answer = 'failure: ' + c + ' ' + m}); 0");
    std::string answer;
    WaitFor(
        [&] {
          const Json::Value value = Eval("window.__answer");
          // Still null until one of the callbacks has run. An empty success is the string
          // "success: ", so it ends the wait too and stays distinct from no answer.
          if (!value.isString()) return false;
          answer = value.asString();
          return true;
        },
        std::chrono::seconds(10));
    return answer;
  }

  // The browser tells a new address as the load starts, while the old
  // document still stands: the new one is waited for in the page itself.
  bool WaitForDocument(const std::string& url) {
    return WaitFor(
        [&] {
          // Both parts are needed: the address alone may belong to a document still being parsed,
          // and "complete" alone may belong to the old one. The address is compared exactly, so
          // `url` has to be spelled as the browser reports it.
          return Eval("location.href == " + Quoted(url) + " && document.readyState == 'complete'")
              .asBool();
        },
        std::chrono::seconds(10));
  }

  static std::string Quoted(const std::string& text) {
    // A JSON string serves as a script literal, with quotes and backslashes escaped. FastWriter
    // ends its output with a newline, which is cut off here: a"b is written as "a\"b" plus the
    // newline, and the quoted part is returned.
    return Json::FastWriter().write(Json::Value(text)).substr(
        0, Json::FastWriter().write(Json::Value(text)).size() - 1);
  }
};

// The page is megabytes long; the filter numbers each replacement.
TEST_F(TestPagesTest, ResponseFilterReplacesTheTextAndKeepsTheWholeBody) {
  Start("http://tests/response_filter", "Response Filter Test");
  EXPECT_EQ("1. This is the replaced string!",
            Eval("document.getElementById('first').textContent").asString());
  // The number 2 shows that the filter kept its count from the first match to this one, with the
  // bulk of the page in between.
  EXPECT_EQ("2. This is the replaced string!",
            Eval("document.getElementById('last').textContent").asString());
  EXPECT_EQ("end of page", Eval("document.getElementById('end').textContent").asString());
  // The page has 50001 paragraphs and the script takes one off. Together with the end marker this
  // shows that nothing was dropped between the two replacements.
  EXPECT_EQ(50000, Eval("document.getElementsByTagName('p').length - 1").asInt());
}

TEST_F(TestPagesTest, BindingPageQueryReachesItsHandler) {
  Start("http://tests/binding", "Binding Test");
  EXPECT_EQ("success: olleh", Query("BindingTest:hello"));
  // The same handler again, now through the page's own form: "abc" is sent, "cba" comes back, and
  // the page puts "Response: " before it.
  Eval("document.getElementById('message').value = 'abc';"
       "document.querySelector('input[type=submit]').click(); 0");
  EXPECT_TRUE(WaitFor(
      [&] { return Eval("document.getElementById('result').value").asString() == "Response: cba"; },
      std::chrono::seconds(10)));
}

TEST_F(TestPagesTest, ClassroomPageQueryReachesNoTestHandler) {
  const std::string page = home_.path() + "/room.html";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the program loads it.
  std::ofstream(page) << "<html><head><title>room</title></head><body>room</body></html>";
  Start("file://" + page, "room");
  const std::string answer = Query("BindingTest:hello");
  // A failure and no answer at all are both accepted; only the test handler's reversed text is
  // ruled out.
  EXPECT_NE("success: olleh", answer);
}

TEST_F(TestPagesTest, SettingsAndPathsOutsideTheFolderAreRefused) {
  Start("http://tests/other_tests", "Other Tests");
  // The engine resolves the dot segments itself, so the last address never
  // leaves the folder; the providers' own refusals are tested directly.
  struct Case {
    const char* path;
    // The expected HTTP status; 0 stands for any outcome except 200.
    int status;
  };
  for (const Case& c : {Case{"ProductConfig.xml", 404}, Case{"logo.png", 200},
                        Case{"%2e%2e/MacOS/Vantir", 0}}) {
    const char* path = c.path;
    // The status is reset in each round, so the value of the previous path cannot satisfy the
    // wait. A fetch that fails without a response gives -1, which is also an integer and so ends
    // the wait.
    Eval(std::string("window.__status = null; fetch('http://tests/") + path +
         "').then(r => window.__status = r.status, e => window.__status = -1); 0");
    Json::Value status;
    ASSERT_TRUE(WaitFor(
        [&] {
          status = Eval("window.__status");
          return status.isInt();
        },
        std::chrono::seconds(10)))
        << path;
    if (c.status != 0) {
      EXPECT_EQ(c.status, status.asInt()) << path;
    } else {
      EXPECT_NE(200, status.asInt()) << path;
    }
  }
}

TEST_F(TestPagesTest, RequestDumpOfPostedMarkupShowsItAsText) {
  Start("http://tests/form", "Form Post Test");
  // The value is markup on purpose: if the dump put it into the page unescaped, the browser would
  // build an element with the id "bold", which the last check looks for.
  Eval("document.getElementById('field').value = '<b id=\"bold\">x</b>';"
       "document.getElementById('form').submit(); 0");
  ASSERT_TRUE(WaitFor([&] { return Url() == "http://tests/request"; }, std::chrono::seconds(30)));
  // The address can change while the form page still stands, so the dump is read only once its own
  // document is complete.
  ASSERT_TRUE(WaitForDocument("http://tests/request"));
  const std::string text = Eval("document.querySelector('pre').textContent").asString();
  EXPECT_NE(std::string::npos, text.find("Method: POST")) << text;
  EXPECT_NE(std::string::npos, text.find("Bytes: field=<b id=\"bold\">x</b>")) << text;
  EXPECT_TRUE(Eval("document.getElementById('bold') === null").asBool());
}

// The Tests menu's Request command posts its own body and header to the
// request dump, which shows them escaped as text.
TEST_F(TestPagesTest, RequestCommandShowsItsPostInTheDump) {
  Start("http://tests/binding", "Binding Test");
  RunMenu("menuTestsRequest:");
  ASSERT_TRUE(WaitFor([&] { return Url() == "http://tests/request"; }, std::chrono::seconds(30)))
      << Url();
  std::string text;
  ASSERT_TRUE(WaitFor(
      [&] {
        // The chain gives false while loading, null without a <pre>, and a string only when the
        // dump is there. One script therefore covers all three states, and anything but a string
        // keeps the poll going.
        const Json::Value shown = Eval("document.readyState == 'complete' && "
                                       "document.querySelector('pre') && "
                                       "document.querySelector('pre').textContent");
        text = shown.isString() ? shown.asString() : std::string();
        return !text.empty();
      },
      std::chrono::seconds(10)))
      << Output();
  // Position 0 means the dump begins with these lines, not merely that it contains them.
  EXPECT_EQ(0u, text.find("URL: http://tests/request\nMethod: POST\nHeaders:")) << text;
  EXPECT_NE(std::string::npos, text.find("\n\tX-My-Header: My Header Value\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nPost Data:\n\tBytes: arg1=val1&arg2=val2")) << text;
  const std::string markup = Eval("document.querySelector('pre').innerHTML").asString();
  // textContent gives the decoded text, so the markup is read as well: there the "&" between the
  // two arguments has to stand as "&amp;".
  EXPECT_NE(std::string::npos, markup.find("arg1=val1&amp;arg2=val2")) << markup;
}

TEST_F(TestPagesTest, SourceViewShowsThePageMarkupAsText) {
  Start("http://tests/binding", "Binding Test");
  RunMenu("menuTestsGetSource:");
  ASSERT_TRUE(WaitFor([&] { return Url() == "http://tests/getsource"; }, std::chrono::seconds(30)))
      << Url();
  ASSERT_TRUE(WaitForDocument("http://tests/getsource"));
  const std::string text = Eval("document.body.innerText").asString();
  EXPECT_EQ(0u, text.find("Source:")) << text;
  // innerText leaves out real tags, so the heading's tags can be found here only if the source was
  // shown as text.
  EXPECT_NE(std::string::npos, text.find("<h1>Binding Test</h1>")) << text;

  // Runs on the page now shown, which is the source view and no longer the binding page. That is
  // why its text has to contain "Source:" further down.
  RunMenu("menuTestsGetText:");
  ASSERT_TRUE(WaitFor([&] { return Url() == "http://tests/gettext"; }, std::chrono::seconds(30)))
      << Url();
  ASSERT_TRUE(WaitForDocument("http://tests/gettext"));
  const std::string shown = Eval("document.body.innerText").asString();
  EXPECT_EQ(0u, shown.find("Text:")) << shown;
  EXPECT_NE(std::string::npos, shown.find("Source:")) << shown;

  RunMenu("menuTestsOtherTests:");
  EXPECT_TRUE(
      WaitFor([&] { return Url() == "http://tests/other_tests"; }, std::chrono::seconds(30)))
      << Url();
}

// A port no one listens on now.
int FreePort() {
  // Port 0 lets the system choose a free port. The socket closes on return, which leaves the
  // number for the server under test to bind.
  Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
  return socket.address().port();
}

bool Listening(int port) {
  try {
    // The constructor connects, and the temporary is closed again at the end of the statement. A
    // refused connection arrives as a Poco exception and means that no one listens.
    Poco::Net::StreamSocket(Poco::Net::SocketAddress("127.0.0.1", port));
    return true;
  } catch (const Poco::Exception&) {
    return false;
  }
}

TEST_F(TestPagesTest, ServerPageStartsTheServerWhoseWebSocketEchoesAndStopsIt) {
  Start("http://tests/server", "Server Test");
  const int port = FreePort();
  // The page fills in its state by itself, so the test waits for "stopped" before it presses
  // start. A null from Eval equals no string and only keeps the poll going.
  ASSERT_TRUE(WaitFor([&] { return Eval("document.getElementById('state').textContent") ==
                                   "stopped"; },
                      std::chrono::seconds(10)));
  Eval("document.getElementById('port').value = '" + std::to_string(port) +
       "'; document.getElementById('start').click(); 0");
  ASSERT_TRUE(WaitFor([&] { return Eval("document.getElementById('state').textContent") ==
                                   "running"; },
                      std::chrono::seconds(10)))
      << Eval("document.getElementById('status').textContent");
  EXPECT_TRUE(Listening(port));

  // This page comes from the server just started, not from the bundle, so loading it already shows
  // that the server answers HTTP.
  const std::string page = "http://localhost:" + std::to_string(port) + "/websocket.html";
  Eval("location.href = '" + page + "'; 0");
  ASSERT_TRUE(WaitForPage("WebSocket Test")) << Url();
  // A WebSocket throws when it is told to send while still connecting, so the message waits for
  // "open".
  ASSERT_TRUE(WaitFor([&] { return Eval("document.getElementById('state').textContent") == "open"; },
                      std::chrono::seconds(10)));
  Eval("document.getElementById('message').value = 'abc';"
       "document.getElementById('send').click(); 0");
  EXPECT_TRUE(WaitFor([&] { return Eval("document.getElementById('reply').textContent") == "cba"; },
                      std::chrono::seconds(10)))
      << Eval("document.getElementById('reply').textContent");

  Eval("location.href = 'http://tests/server'; 0");
  ASSERT_TRUE(WaitForPage("Server Test"));
  // The server has to outlive the page that started it: after leaving and coming back, the fresh
  // page must report it as running before stop is pressed.
  ASSERT_TRUE(WaitFor([&] { return Eval("document.getElementById('state').textContent") ==
                                   "running"; },
                      std::chrono::seconds(10)));
  Eval("document.getElementById('stop').click(); 0");
  EXPECT_TRUE(WaitFor([&] { return Eval("document.getElementById('state').textContent") ==
                                   "stopped"; },
                      std::chrono::seconds(10)));
  // The page's word is not enough; the port itself has to refuse connections again.
  EXPECT_FALSE(Listening(port));
}

TEST_F(TestPagesTest, DrmPageGetsTheFrameworksFailure) {
  Start("http://tests/drm", "DRM Test");
  Eval("document.getElementById('path').value = '/opt/cdm';"
       "document.getElementById('register').click(); 0");
  std::string shown;
  EXPECT_TRUE(WaitFor(
      [&] {
        shown = Eval("document.getElementById('result').textContent").asString();
        // The result element stays empty until the answer arrives, so any text ends the wait and
        // the exact wording is checked afterwards.
        return !shown.empty();
      },
      std::chrono::seconds(10)));
  EXPECT_EQ("Failure 2: content decryption modules are not supported on this platform", shown);
}

TEST_F(TestPagesTest, WindowPageMovesAndMinimisesItsWindow) {
  Start("http://tests/window", "Window Test");
  // The numbers are x, y, width and height. The handler answers with an empty text, which Query
  // shows as "success: " with nothing after it.
  EXPECT_EQ("success: ", Query("WindowTest.Position:240,160,900,640"));
  Json::Value window;
  EXPECT_TRUE(WaitFor(
      [&] {
        window = Ask(Command("windows"))["windows"][0];
        // The frame lists x, y, width and height, so index 2 is the width, 900 here. It is polled
        // because the window may still be moving when the answer comes.
        return window["frame"][2].asInt() == 900;
      },
      std::chrono::seconds(10)))
      << window;
  // Numbers that are not there, or out of range, are no failure.
  EXPECT_EQ("success: ", Query("WindowTest.Position"));
  // The first number does not fit in 32 bits and the second is no number.
  EXPECT_EQ("success: ", Query("WindowTest.Position:99999999999,x"));
  EXPECT_EQ("success: ", Query("WindowTest.Unknown"));
  EXPECT_EQ("success: ", Query("WindowTest.Minimize"));
  // Waited for before the restore below, so that the restore really acts on a minimised window.
  EXPECT_TRUE(WaitFor([&] { return Ask(Command("windows"))["windows"][0]["miniaturized"].asBool(); },
                      std::chrono::seconds(10)));
  EXPECT_EQ("success: ", Query("WindowTest.Restore"));
  EXPECT_TRUE(WaitFor([&] { return !Ask(Command("windows"))["windows"][0]["miniaturized"].asBool(); },
                      std::chrono::seconds(10)));
}

TEST_F(TestPagesTest, ClientSchemePageDumpsItsRequestAndPostsItsForm) {
  Start("client://tests/handler.html", "Client Scheme Handler");
  std::string dump = Eval("document.querySelector('pre').textContent").asString();
  EXPECT_EQ(0u, dump.find("URL: client://tests/handler.html\nMethod: GET")) << dump;
  // naturalWidth is 0 until the image has loaded and been decoded, so 32 shows that the scheme
  // served the picture too.
  EXPECT_TRUE(WaitFor([&] { return Eval("document.querySelector('img').naturalWidth") == 32; },
                      std::chrono::seconds(10)));

  Eval("const fields = document.querySelectorAll('input[type=text]');"
       "fields[0].value = 'a<b>'; fields[1].value = 'two';"
       "document.querySelector('form').submit(); 0");
  EXPECT_TRUE(WaitFor(
      [&] {
        // Between the two documents there may be no <pre>, which gives an empty text. The old
        // page's dump says GET, so only the answer to the post ends the wait.
        dump = Eval("document.querySelector('pre') ? document.querySelector('pre').textContent : ''")
                   .asString();
        return dump.find("Method: POST") != std::string::npos;
      },
      std::chrono::seconds(30)))
      << dump;
  // The form is sent URL-encoded, and the dump shows the body as it was sent: a<b> appears as
  // a%3Cb%3E.
  EXPECT_NE(std::string::npos, dump.find("Post Data:\n\tBytes: field1=a%3Cb%3E&field2=two"))
      << dump;

  Eval("window.__status = null; fetch('client://tests/other.html')"
       ".then(r => window.__status = r.status, e => window.__status = -1); 0");
  Json::Value status;
  EXPECT_TRUE(WaitFor(
      [&] {
        status = Eval("window.__status");
        return status.isInt();
      },
      std::chrono::seconds(10)));
  // -1 comes from the rejection branch: the fetch has to fail outright, not return a response with
  // an error status.
  EXPECT_EQ(-1, status.asInt());
}

TEST_F(TestPagesTest, DialogPageShowsTheFilesChosenInItsDialogs) {
  Start("http://tests/dialogs", "Dialog Test");
  // The queued answers are used up in order, one per dialog: two files for the first, a cancel for
  // the second, one path for the save button. The dialogs below have to be opened in the same
  // order.
  Json::Value answers = Command("file_dialog_answers");
  Json::Value both(Json::arrayValue);
  both.append("/tmp/a.txt");
  both.append("/tmp/b \"c\".log");
  answers["answers"].append(both);
  answers["answers"].append(Json::Value());
  answers["answers"].append("/tmp/saved.txt");
  ASSERT_TRUE(Ask(answers)["ok"].asBool());
  // Several paths are joined with "|". The quotes in the second name are escaped because the
  // answer is itself JSON.
  EXPECT_EQ("success: {\"code\":0,\"data\":{\"path\":\"/tmp/a.txt|/tmp/b \\\"c\\\".log\"}}",
            Query("DialogTest.FileOpenMultiple"));
  // The null answer cancels the dialog, which is reported as code 0 with an empty path and not as
  // a failure.
  EXPECT_EQ("success: {\"code\":0,\"data\":{\"path\":\"\"}}", Query("DialogTest.FileOpenFolder"));
  // The page's own button lists the chosen path.
  Eval("document.getElementById('save').click(); 0");
  EXPECT_TRUE(WaitFor(
      [&] { return Eval("document.querySelector('#result li') ? document.querySelector('#result li')"
                        ".textContent : ''") == "/tmp/saved.txt"; },
      std::chrono::seconds(10)));
}

// Answers every request with its own path.
class PathReply : public Poco::Net::HTTPRequestHandler {
 public:
  void handleRequest(Poco::Net::HTTPServerRequest& request,
                     Poco::Net::HTTPServerResponse& response) override {
    const std::string body = "fetched " + request.getURI();
    // Has to be set before send(), which writes the headers and returns the stream for the body.
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.send() << body;
  }
};

class PathReplies : public Poco::Net::HTTPRequestHandlerFactory {
 public:
  // The server takes ownership of the handler and deletes it after the request, so a new one is
  // made each time.
  Poco::Net::HTTPRequestHandler* createRequestHandler(const Poco::Net::HTTPServerRequest&) override {
    return new PathReply();
  }
};

TEST_F(TestPagesTest, UrlRequestPageFetchesThroughTheBrowserProcess) {
  // Bound only to learn a port number. Once the socket is closed below, a connection to that port
  // is refused, which the -102 check relies on.
  Poco::Net::ServerSocket closed(Poco::Net::SocketAddress("127.0.0.1", 0));
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.address().port()) + "/";
  closed.close();
  Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
  const std::string origin = "http://127.0.0.1:" + std::to_string(socket.address().port());
  // The socket is already bound, so the origin is known before the server starts. The server takes
  // over the factory and the parameters, and neither is deleted here.
  Poco::Net::HTTPServer server(new PathReplies(), socket, new Poco::Net::HTTPServerParams());
  server.start();
  Start("http://tests/urlrequest", "URL Request Test");
  Eval("document.getElementById('url').value = '" + origin + "/a?b=c';"
       "document.getElementById('execute').click(); 0");
  EXPECT_TRUE(WaitFor(
      [&] { return Eval("document.getElementById('result').textContent") == "fetched /a?b=c"; },
      std::chrono::seconds(10)))
      << Eval("document.getElementById('result').textContent");
  EXPECT_EQ("failure: -102 ERR_CONNECTION_REFUSED", Query("URLRequestTest:" + refused));
  // With no address after the name there is nothing to fetch, and the error has to come back as an
  // answer instead of leaving the query open.
  EXPECT_EQ("failure: -300 ERR_INVALID_URL", Query("URLRequestTest"));
  server.stopAll(true);
}

// https from the browser process over real TLS: the server whose
// certificate the trusted test authority issued answers, a self-signed one
// fails with the certificate's error.
TEST_F(TestPagesTest, UrlRequestPageFetchesHttpsOnlyFromATrustedServer) {
  TempDir files;
  // The authority comes first because the "trusted" certificate is issued by it. Both certificates
  // carry the same name and both servers the same body, so only the issuer can make the two
  // results differ.
  ASSERT_TRUE(tls_test::MakeAuthority(files.path()));
  ASSERT_TRUE(tls_test::MakeCertificate(files.path(), "trusted", "/CN=127.0.0.1", true));
  ASSERT_TRUE(tls_test::MakeCertificate(files.path(), "self", "/CN=127.0.0.1", false));
  tls_test::TlsTestServer trusted(files.path() + "/trusted.pem", files.path() + "/trusted.key",
                                  "", false, "secure body");
  tls_test::TlsTestServer self_signed(files.path() + "/self.pem", files.path() + "/self.key", "",
                                      false, "secure body");
  // Has to be added before Start, so that the program has the authority in its environment from
  // launch.
  env_.emplace_back("PLATFORM_TEST_TLS_AUTHORITY", files.path() + "/ca.pem");
  Start("http://tests/urlrequest", "URL Request Test");
  EXPECT_EQ("success: secure body", Query("URLRequestTest:" + trusted.Url("/a")));
  EXPECT_EQ("failure: -202 ERR_CERT_AUTHORITY_INVALID",
            Query("URLRequestTest:" + self_signed.Url("/a")));
}

TEST_F(TestPagesTest, PreferencesPageChangesTheEnginesSetting) {
  Start("http://tests/preferences", "Preferences Test");
  // The size is sent as the string "24" but read back below as the number 24, so the value is
  // converted to the setting's own type.
  EXPECT_EQ("success: Successfully changed 1 preferences; webkit.webprefs.default_font_size",
            Query(R"({"name":"preferences_set","preferences":{"webkit":{"webprefs":)"
                  R"({"default_font_size":"24"}}}})"));
  // The open page has to take the new size without a reload.
  EXPECT_TRUE(WaitFor([&] { return Eval("getComputedStyle(document.body).fontSize") == "24px"; },
                      std::chrono::seconds(10)))
      << Eval("getComputedStyle(document.body).fontSize");
  const std::string got = Query(R"({"name":"preferences_get","include_defaults":false})");
  // With the defaults left out, the one setting changed above is all that may remain.
  EXPECT_EQ(R"(success: {"webkit":{"webprefs":{"default_font_size":24}}})", got);
  const std::string state = Query(R"({"name":"preferences_state"})");
  EXPECT_NE(std::string::npos, state.find(R"("proxy_configured":true)")) << state;
}

}  // namespace
}  // namespace e2e
