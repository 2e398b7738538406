/*
 * Starts the framework once for the whole test program and shuts it down after the last test. One
 * scheme table feeds both the application object, which registers the entries during
 * initialisation, and the tests that later compare against it.
 */
#include "EngineEnvironment.h"

#include "ServicesTestSupport.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "include/cef_scheme.h"
#include "testing/CefTestingLibraryLoader.h"

namespace services_test {

const SchemeCase kRegisteredSchemes[] = {
    {"test-local", CEF_SCHEME_OPTION_STANDARD | CEF_SCHEME_OPTION_LOCAL},
    {"test-secure", CEF_SCHEME_OPTION_SECURE | CEF_SCHEME_OPTION_CORS_ENABLED},
    {"test-isolated", CEF_SCHEME_OPTION_DISPLAY_ISOLATED | CEF_SCHEME_OPTION_FETCH_ENABLED},
    {"test-plain", CEF_SCHEME_OPTION_STANDARD},
};
// The header declares the array without a size, so other sources cannot compute the count
// themselves.
const size_t kRegisteredSchemeCount = sizeof(kRegisteredSchemes) / sizeof(kRegisteredSchemes[0]);

namespace {

class SchemeApp : public CefApp {
 public:
  // CEF calls this while CefInitialize runs, the only time custom schemes can be registered, so
  // the environment passes the application in there.
  void OnRegisterCustomSchemes(CefRawPtr<CefSchemeRegistrar> registrar) override {
    for (const SchemeCase& scheme : kRegisteredSchemes) {
      EXPECT_TRUE(registrar->AddCustomScheme(scheme.name, scheme.options)) << scheme.name;
    }
  }

 private:
  IMPLEMENT_REFCOUNTING(SchemeApp);
};

// Never deleted: the framework stays mapped until the process exits.
CefTestingLibraryLoader* g_loader = nullptr;

class EngineEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    g_loader = new CefTestingLibraryLoader();
    ASSERT_TRUE(g_loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    CefSettings settings;
    settings.no_sandbox = 1;
    settings.cache_path = folder_.path() + "/cache";
    settings.log_file = folder_.path() + "/framework.log";
    // argv needs writable characters, hence an array and not a string literal.
    char program[] = "engine_tests";
    char* argv[] = {program, nullptr};
    initialized_ = CefInitialize(CefMainArgs(1, argv), settings, new SchemeApp(), nullptr);
    ASSERT_TRUE(initialized_);
  }

  void TearDown() override {
    // googletest runs TearDown even after a failed SetUp, and CefShutdown is valid only after a
    // successful CefInitialize.
    if (initialized_) CefShutdown();
  }

 private:
  TempDir folder_;
  bool initialized_ = false;
};

// The initialiser registers the environment before main runs. googletest takes ownership, so
// nothing here deletes it.
const testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new EngineEnvironment);

}  // namespace

}  // namespace services_test
