/*
 * Checks which switches the browser-side app object adds to a command line in
 * OnBeforeCommandLineProcessing. AddedSwitches builds a line from the given arguments, runs the
 * hook and returns only what was added, in order, so the tests compare sequence as well as
 * content. One test pins the whole list for a browser process, one the conditional switches at its
 * head, and one the empty result for child processes.
 */
#include <unistd.h>

#include <string>
#include <vector>

#include "ClientAppBrowser.h"
#include "FrameworkFixture.h"
#include "gtest/gtest.h"

namespace client {
namespace {

std::vector<std::string> AddedSwitches(const std::string& process_type,
                                       const std::vector<std::string>& args) {
  // The first entry stands for the program name. The pointers borrow from `args`, which outlives
  // this vector.
  std::vector<const char*> argv{"Vantir"};
  for (const auto& a : args) argv.push_back(a.c_str());
  CefRefPtr<CefCommandLine> line = CefCommandLine::CreateCommandLine();
  line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  std::vector<CefString> before;
  line->GetArgv(before);

  CefRefPtr<CefApp> app = new ClientAppBrowser();
  app->OnBeforeCommandLineProcessing(process_type, line);

  std::vector<CefString> after;
  line->GetArgv(after);
  std::vector<std::string> added;
  // The test inputs are switches only, so new ones land behind them. With the program name and one
  // switch, `before` holds two entries and index 2 is the first addition.
  for (std::size_t i = before.size(); i < after.size(); ++i) added.push_back(after[i].ToString());
  return added;
}

class ClientAppBrowserTest : public vantir_test::FrameworkTest {};

TEST_F(ClientAppBrowserTest, BrowserProcessGetsItsSwitchesInOrder) {
  // The cache path keeps "--disable-gpu-shader-disk-cache" out of the list; the first case of the
  // next test shows it appear without one.
  const std::vector<std::string> added = AddedSwitches("", {"--cache-path=/tmp/cache"});
  const std::vector<std::string> expected = {
      "--no-proxy-server",
      "--no-sandbox",
      "--process-per-site",
      "--ui-disable-partial-swap",
      "--enable-media-stream",
      "--enable-speech-input",
      "--enable-usermedia-screen-capture",
      "--enable-experimental-web-platform-features",
      "--autoplay-policy=no-user-gesture-required",
      "--ppapi-out-of-process",
      "--register-pepper-plugins=AppTests.app/Contents/Frameworks/plugins/Vidorra.plugin;"
      "application/x-ppapi-release",
      "--ppapi-flash-version=32.0.0.238",
      "--ppapi-flash-path=AppTests.app/Contents/Frameworks/plugins/PepperFlashPlayer.plugin",
      "--user-agent=Mozilla/5.0 (Macintosh; Intel Mac OS X 10_14_6) AppleWebKit/537.36 (KHTML, "
      "like Gecko) Chrome/74.0.3729.157 Safari/537.36 (VelmoCloudClient-Mac OS-Vantir-2.3.420261221)",
      "--lang=en-US",
  };
  EXPECT_EQ(expected, added);

  // Relative plug-in paths resolve from the bundle's folder.
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
  EXPECT_EQ(0, access((std::string(cwd) + "/AppTests.app/Contents/Resources").c_str(), F_OK));
}

TEST_F(ClientAppBrowserTest, GpuAndShaderCacheSwitchesFollowTheirConditions) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> leading;
  };
  // Each `leading` list ends in "--no-proxy-server", the first switch added without a condition,
  // so an unexpected conditional switch before it fails the comparison. Off-screen rendering turns
  // the GPU off unless "--enable-gpu" or "--shared-texture-enabled" is present, and "--use-views"
  // adds its theme only when the line has no "--top-chrome-md" yet.
  const Case cases[] = {
      {{}, {"--disable-gpu-shader-disk-cache", "--no-proxy-server"}},
      {{"--off-screen-rendering-enabled", "--cache-path=/c"},
       {"--disable-gpu", "--disable-gpu-compositing", "--no-proxy-server"}},
      {{"--off-screen-rendering-enabled", "--enable-gpu", "--cache-path=/c"}, {"--no-proxy-server"}},
      {{"--off-screen-rendering-enabled", "--shared-texture-enabled", "--cache-path=/c"},
       {"--no-proxy-server"}},
      {{"--use-views", "--cache-path=/c"}, {"--top-chrome-md=non-material", "--no-proxy-server"}},
      {{"--use-views", "--top-chrome-md", "--cache-path=/c"}, {"--no-proxy-server"}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> added = AddedSwitches("", c.args);
    // Has to stop the test here, since the range below would otherwise run past the end of a
    // shorter list.
    ASSERT_GE(added.size(), c.leading.size());
    EXPECT_EQ(c.leading, std::vector<std::string>(added.begin(), added.begin() + c.leading.size()))
        << ::testing::PrintToString(c.args);
  }
}

TEST_F(ClientAppBrowserTest, ChildProcessesGetNothing) {
  // The line is the same for all four, so the result rests on the process type handed to the hook;
  // the browser process is the one with an empty type.
  for (const char* type : {"renderer", "gpu-process", "ppapi", "utility"}) {
    EXPECT_TRUE(AddedSwitches(type, {"--type=renderer"}).empty()) << type;
  }
}

}  // namespace
}  // namespace client
