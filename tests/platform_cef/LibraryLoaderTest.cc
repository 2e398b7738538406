/*
 * Checks what the library loaders do when loading fails, succeeds, is repeated or is undone, and
 * how the API behaves while nothing is loaded. The outcome is read from the loader's return value,
 * from IsFrameworkLoaded and from captured output. Loading is state of the whole process, so the
 * tests keep their loaders in local scopes and rely on the destructors to leave the next test with
 * no framework loaded.
 */
#include <dlfcn.h>

#include <fstream>
#include <memory>
#include <string>

#include "CefTestSupport.h"
#include "gtest/gtest.h"
#include "include/cef_app.h"
#include "include/cef_command_line.h"
#include "include/cef_values.h"
#include "include/wrapper/cef_closure_task.h"
#include "testing/CefTestingLibraryLoader.h"
#include "testing/FrameworkTestHooks.h"

namespace {

void Nothing() {}

struct BadLibrary {
  const char* name;
  const char* path;  // null: a file that is not a library at all
};

class LibraryLoaderFailureTest : public testing::TestWithParam<BadLibrary> {};

TEST_P(LibraryLoaderFailureTest, FailsCleanlyAndSilently) {
  cef_test::TempDir dir;
  // With a null path the test writes a text file into its own temporary directory and tries to
  // load that.
  const std::string path = GetParam().path ? GetParam().path : dir.path() + "/libBrowserFramework.so";
  if (!GetParam().path) std::ofstream(path) << "not an ELF file\n";
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  {
    // The loader dies before the captured output is read, so anything printed by its destructor
    // counts as well.
    CefTestingLibraryLoader loader;
    EXPECT_FALSE(loader.LoadFrom(path));
    EXPECT_FALSE(cef_testing::IsFrameworkLoaded());
  }
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  // dlerror reports a failure once and then clears it. Null here means the loader has already
  // collected the message and left no stale error for later dl calls.
  EXPECT_EQ(nullptr, dlerror());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryLoaderFailureTest,
    testing::Values(BadLibrary{"missing", "/nonexistent/BrowserFramework.framework/lib.so"},
                    BadLibrary{"not_elf", nullptr},
                    // A real library without the entry table.
                    BadLibrary{"no_entry_table", CEF_NO_ENTRY_LIBRARY_PATH}),
    [](const testing::TestParamInfo<BadLibrary>& info) { return std::string(info.param.name); });

TEST(LibraryLoaderTest, BundleLoadersFailOutsideTheBundle) {
  // Test programs do not live inside an application bundle.
  testing::internal::CaptureStderr();
  CefScopedLibraryLoader main_loader;
  EXPECT_FALSE(main_loader.LoadInMain());
  CefScopedLibraryLoader helper_loader;
  EXPECT_FALSE(helper_loader.LoadInHelper());
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
}

TEST(LibraryLoaderTest, WithoutFrameworkCallsFailSafely) {
  // The null and false results below mean something only if no earlier test left the library
  // loaded.
  ASSERT_FALSE(cef_testing::IsFrameworkLoaded());
  EXPECT_EQ(nullptr, CefCommandLine::CreateCommandLine().get());
  EXPECT_EQ(nullptr, CefCommandLine::GetGlobalCommandLine().get());
  EXPECT_EQ(nullptr, CefListValue::Create().get());
  EXPECT_FALSE(CefPostTask(TID_UI, base::Bind(&Nothing)));
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  // Failing to initialise is the one case here that must say something, in contrast to the silent
  // loader failures.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
  EXPECT_NE("", testing::internal::GetCapturedStderr());
  // These calls have no result to check; the test passes them by returning.
  CefDoMessageLoopWork();
  CefRunMessageLoop();  // returns at once
  CefShutdown();
}

TEST(LibraryLoaderTest, OneLoaderAtATimeAndReloadable) {
  {
    CefTestingLibraryLoader first;
    ASSERT_TRUE(first.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    EXPECT_TRUE(cef_testing::IsFrameworkLoaded());
    // A loader that already holds the library refuses a second load, even of the same path, and so
    // does a second loader while the first is alive.
    EXPECT_FALSE(first.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    CefTestingLibraryLoader second;
    EXPECT_FALSE(second.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
  }
  EXPECT_FALSE(cef_testing::IsFrameworkLoaded());

  // The scope above has released the library, so a new loader can take it again and the API works
  // once more.
  CefTestingLibraryLoader again;
  ASSERT_TRUE(again.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
  EXPECT_TRUE(CefCommandLine::CreateCommandLine().get() != nullptr);
}

TEST(LibraryLoaderTest, HeldObjectsSurviveTheLoader) {
  // Declared outside the loader's scope so that it outlives the loader.
  CefRefPtr<CefCommandLine> line;
  {
    CefTestingLibraryLoader loader;
    ASSERT_TRUE(loader.LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH));
    line = CefCommandLine::CreateCommandLine();
    ASSERT_TRUE(line.get() != nullptr);
  }
  // The library stays mapped while the program holds its objects.
  line->AppendSwitchWithValue("still", "here");
  EXPECT_EQ("here", line->GetSwitchValue("still").ToString());
  // The last reference is dropped with the loader already gone, so releasing the object is covered
  // as well as using it.
  line = nullptr;
}

}  // namespace
