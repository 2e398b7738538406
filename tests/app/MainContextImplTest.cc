/*
 * Checks how the process context turns command-line switches into its own getters and into the
 * settings handed to CEF and to the off-screen renderer. A table of cases drives one parameterised
 * test that compares the getters with three filled structures. The remaining tests cover cache
 * path and message pump, touch events, file paths, and the registration behind MainContext::Get.
 * That registration is shared by the whole process, so a context left alive by one test would
 * disturb another.
 */
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ClientSwitches.h"
#include "FrameworkFixture.h"
#include "MainContextImpl.h"
#include "gtest/gtest.h"
#include "osr/OsrRendererSettings.h"

namespace client {
namespace {

// Colours are ARGB with the alpha byte on top, so this is opaque white, the result when no known
// colour is named.
constexpr cef_color_t kWhite = 0xFFFFFFFF;
// Expected when "--url" is absent and also when it is present but empty.
const char kDefaultUrl[] = "http://default.example/start";

CefRefPtr<CefCommandLine> CommandLine(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"Vantir"};
  // Only pointers are stored, so the strings in `args` must live until InitFromArgv returns.
  for (const auto& a : args) argv.push_back(a.c_str());
  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
  return command_line;
}

struct ContextCase {
  std::vector<std::string> args;
  std::string main_url;
  cef_color_t window_color;
  // Differs from window_color in one case: with transparent painting in windowless mode the window
  // stays white while browsers get 0.
  cef_color_t browser_color;  // handed to browsers and settings; 0: not set
  bool windowless;
  int frame_rate;
};

class MainContextImplTest : public vantir_test::FrameworkTest,
                            public ::testing::WithParamInterface<ContextCase> {};

TEST_P(MainContextImplTest, ReadsItsSwitches) {
  const ContextCase& c = GetParam();
  MainContextImpl context(CommandLine(c.args), true);
  EXPECT_EQ(c.main_url, context.GetMainURL());
  EXPECT_EQ(c.window_color, context.GetBackgroundColor());
  EXPECT_EQ(c.windowless, context.UseWindowlessRendering());
  EXPECT_FALSE(context.UseViews());

  CefBrowserSettings browser_settings;
  context.PopulateBrowserSettings(&browser_settings);
  EXPECT_EQ(c.frame_rate, browser_settings.windowless_frame_rate);
  EXPECT_EQ(c.browser_color, browser_settings.background_color);

  CefSettings settings;
  context.PopulateSettings(&settings);
  EXPECT_EQ(c.browser_color, settings.background_color);
  // The CEF field is an integer flag, so it is turned into a bool before the comparison.
  EXPECT_EQ(c.windowless, static_cast<bool>(settings.windowless_rendering_enabled));

  OsrRendererSettings osr;
  // A marker colour that no case uses. It shows whether PopulateOsrSettings writes the field: with
  // browser colour 0 the marker has to survive, otherwise the case's colour replaces it.
  osr.background_color = 0x12345678;
  context.PopulateOsrSettings(&osr);
  EXPECT_EQ(c.browser_color ? c.browser_color : 0x12345678u, osr.background_color);
  EXPECT_EQ(c.frame_rate, osr.frame_rate);
}

// The cases pair up to show each rule. The last of two "--url" switches wins. Colour names ignore
// case, and an unknown one such as "purple" falls back to white. A frame rate of 60 counts only
// together with off-screen rendering; "abc" and "0" fall back to 30. Transparent painting likewise
// has no effect without off-screen rendering.
INSTANTIATE_TEST_SUITE_P(
    Switches, MainContextImplTest,
    ::testing::Values(
        ContextCase{{}, kDefaultUrl, kWhite, kWhite, false, 30},
        ContextCase{{"--url=http://room.example/a"}, "http://room.example/a", kWhite, kWhite, false, 30},
        ContextCase{{"--url="}, kDefaultUrl, kWhite, kWhite, false, 30},
        ContextCase{{"--url=http://a/", "--url=http://b/"}, "http://b/", kWhite, kWhite, false, 30},
        ContextCase{{"--background-color=Red"}, kDefaultUrl, 0xFFFF0000, 0xFFFF0000, false, 30},
        ContextCase{{"--background-color=BLACK"}, kDefaultUrl, 0xFF000000, 0xFF000000, false, 30},
        ContextCase{{"--background-color=purple"}, kDefaultUrl, kWhite, kWhite, false, 30},
        ContextCase{{"--off-screen-frame-rate=60"}, kDefaultUrl, kWhite, kWhite, false, 30},
        ContextCase{{"--off-screen-rendering-enabled", "--off-screen-frame-rate=60"}, kDefaultUrl,
                    kWhite, kWhite, true, 60},
        ContextCase{{"--off-screen-rendering-enabled", "--off-screen-frame-rate=abc"}, kDefaultUrl,
                    kWhite, kWhite, true, 30},
        ContextCase{{"--off-screen-rendering-enabled", "--off-screen-frame-rate=0"}, kDefaultUrl,
                    kWhite, kWhite, true, 30},
        ContextCase{{"--off-screen-rendering-enabled", "--transparent-painting-enabled"},
                    kDefaultUrl, kWhite, 0, true, 30},
        ContextCase{{"--transparent-painting-enabled"}, kDefaultUrl, kWhite, kWhite, false, 30}));

class MainContextPathsTest : public vantir_test::FrameworkTest {};

TEST_F(MainContextPathsTest, SettingsFollowTheCommandLine) {
  MainContextImpl context(CommandLine({"--external-message-pump", "--cache-path=/tmp/c"}), true);
  CefSettings settings;
  // Filled in advance to prove that the field is overwritten: here by the switch's value, further
  // down by an empty path when the switch is absent.
  settings.cache_path = "stale";
  context.PopulateSettings(&settings);
  EXPECT_TRUE(settings.external_message_pump);
  EXPECT_EQ("/tmp/c", settings.cache_path.ToString());

  MainContextImpl plain(CommandLine({}), true);
  CefSettings other;
  other.cache_path = "stale";
  other.multi_threaded_message_loop = true;
  plain.PopulateSettings(&other);
  EXPECT_FALSE(other.external_message_pump);
  EXPECT_TRUE(other.cache_path.empty());
}

TEST_F(MainContextPathsTest, TouchEventsNeedTheExactValue) {
  // Each context is a temporary that is destroyed at the end of its statement, so no two of them
  // exist at once.
  EXPECT_TRUE(MainContextImpl(CommandLine({"--touch-events=enabled"}), true).TouchEventsEnabled());
  EXPECT_FALSE(MainContextImpl(CommandLine({"--touch-events=Enabled"}), true).TouchEventsEnabled());
  EXPECT_FALSE(MainContextImpl(CommandLine({}), true).TouchEventsEnabled());
}

TEST_F(MainContextPathsTest, ConsoleLogLiesInTheWorkingDirectory) {
  char previous[4096];
  ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
  // A writable array, not a pointer to a literal, because mkdtemp replaces the X characters in
  // place.
  char folder[] = "/tmp/vantir-apps-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folder));
  ASSERT_EQ(0, chdir(folder));
  // Created after chdir, so the new folder is the working directory whenever the context asks for
  // it.
  MainContextImpl context(CommandLine({}), true);
  EXPECT_EQ(std::string(folder) + "/console.log", context.GetConsoleLogPath());
  // No download folder is offered: the path is empty even though a file name was given.
  EXPECT_EQ("", context.GetDownloadPath("file.txt"));
  // The working directory belongs to the whole process; it is put back for later tests and before
  // the folder is removed.
  ASSERT_EQ(0, chdir(previous));
  rmdir(folder);
}

TEST_F(MainContextPathsTest, RegistersItselfAsTheProcessContext) {
  // Also requires that earlier tests in this process left no context behind.
  EXPECT_EQ(nullptr, MainContext::Get());
  {
    // The inner block ends the context's life, so the last check sees the state after its
    // destructor ran.
    MainContextImpl context(CommandLine({}), true);
    EXPECT_EQ(&context, MainContext::Get());
  }
  EXPECT_EQ(nullptr, MainContext::Get());
}

}  // namespace
}  // namespace client
