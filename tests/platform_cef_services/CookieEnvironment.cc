#include "CookieEnvironment.h"

#include "ServicesTestSupport.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "testing/CefTestingLibraryLoader.h"
#include "testing/ServicesTestHooks.h"

namespace services_test {

namespace {

TempDir* g_folder = nullptr;
std::vector<CefCookie> g_initial;

// Never deleted: the framework stays mapped until the process exits. The
// loader tests cover unloading; an unload at exit would only meet statics of
// the library that are already gone.
CefTestingLibraryLoader* g_loader = nullptr;

class CookieEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    g_loader = new CefTestingLibraryLoader();
    ASSERT_TRUE(g_loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    g_folder = &folder_;
    SaveBeforeTheStart();

    CefSettings settings;
    settings.no_sandbox = 1;
    settings.cache_path = CacheDir();
    settings.log_file = LogPath();
    char program[] = "cookie_tests";
    char* argv[] = {program, nullptr};
    initialized_ = CefInitialize(CefMainArgs(1, argv), settings, nullptr, nullptr);
    ASSERT_TRUE(initialized_);
    g_initial = cef_testing::StoredCookies();
  }

  void TearDown() override {
    if (!initialized_) return;
    // Shutdown saves what is left.
    cef_testing::StoreResponseCookies("http://shutdown.example/", {"at_shutdown=1; Max-Age=600"});
    CefShutdown();
    EXPECT_NE(std::string::npos,
              ReadFile(cef_testing::CookieFilePath(CacheDir())).find("at_shutdown"));
  }

 private:
  // The engine's database is written by an earlier run of a program.
  static void SaveBeforeTheStart() {
    const ToolRun run = RunCookieTool(
        {CacheDir(), "set", "http://preloaded.example/", "saved", "before start", "httponly"});
    ASSERT_EQ(0, run.status) << run.output;
  }

  TempDir folder_;
  bool initialized_ = false;
};

const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new CookieEnvironment);

}  // namespace

std::string CacheDir() { return g_folder->path() + "/cache"; }
std::string LogPath() { return g_folder->path() + "/framework.log"; }
const std::vector<CefCookie>& InitialCookies() { return g_initial; }

}  // namespace services_test
