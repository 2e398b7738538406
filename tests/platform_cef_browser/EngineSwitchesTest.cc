// Browser-process switches with an engine setting reach the pages: the test
// program's "lang" names the page's language and its requests' languages.
#include <strings.h>

#include <string>

#include "BrowserTestSupport.h"
#include "TestClient.h"
#include "TestHttpServer.h"
#include "gtest/gtest.h"
#include "testing/BrowserTestHooks.h"

namespace {

// Loads a page from a local HTTP server, so that the language can be read both from the page's
// navigator and from the headers the server recorded for the first request.
TEST(EngineSwitchesTest, TheLanguageSwitchNamesThePageAndRequestLanguage) {
  TestHttpServer server;
  TestHttpServer::Response page;
  page.body = "<title>language</title>";
  server.Route("/language", page);
  CefRefPtr<TestClient> client = TestClient::OpenAndLoad(server.Url("/language"));
  ASSERT_TRUE(client);
  const cef_testing::EvalResult language =
      cef_testing::Evaluate(client->id(), "navigator.language.toLowerCase()");
  EXPECT_TRUE(language.ok);
  EXPECT_EQ(language.text, "\"fr-fr\"");
  const std::vector<TestHttpServer::Request> requests = server.Requests();
  ASSERT_FALSE(requests.empty());
  std::string accepted;
  for (const auto& header : requests[0].headers) {
    if (strcasecmp(header.first.c_str(), "Accept-Language") == 0) accepted = header.second;
  }
  // Only the first five characters are compared, because the header may list more languages after
  // the preferred one. A missing header leaves the string empty and fails here.
  EXPECT_EQ(strncasecmp(accepted.c_str(), "fr-fr", 5), 0) << accepted;
  EXPECT_TRUE(client->CloseAndWait());
}

}  // namespace
