// The update checker against a local update server: the reply forms, the
// version rules, the updater's copy and start with its arguments, and the
// watch's own data. Runs from a bundle of its own, made per process, whose
// configuration points at the server.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "ClientUpdateWrapper.h"
#include "Foundation/NSAutoreleasePool.h"
#include "FoundationTesting.h"
#include "KOVJsNativeWrapper.h"
#include "PlatformJournal.h"
#include "UpdateServer.h"
#include "easylogging++.h"
#include "gtest/gtest.h"

namespace bridge_test {
namespace {

// The tests drive a ClientUpdateWrapper through CheckUpdate and judge it from two sides: the
// reports it makes to a RecordingTable, and the updater starts, read back from a file of one JSON
// argument list per line. Reports are there when CheckUpdate returns, but a started updater writes
// its line in its own time, so starts are awaited with WaitFor. One UpdaterWorld (bundle, server,
// record path) serves the whole process, while each test gets a fresh checker and table. The
// server's reply and its list of targets carry over from test to test, so tests set the reply
// first and count targets from a remembered size.
const std::string kBuiltUpdater =
    std::string(VANTIR_BUNDLE_DIR) + "/Contents/Frameworks/dwlUpdater.app";

// A file that cannot be opened gives an empty string, which is how UpdaterRuns yields no runs
// before the first updater has written.
std::string ReadFile(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// lstat looks at the entry itself, so a symbolic link counts as present even when its target is
// gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The condition is tried before the clock is read, so it runs at least once even with a timeout of
// zero. The steady clock keeps changes of the system time from stretching or cutting the wait.
bool WaitFor(const std::function<bool()>& condition, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The process's bundle, HOME and update server.
class UpdaterWorld : public ::testing::Environment {
 public:
  // The steps depend on each other: the folders come before the files in them, and the server
  // before the configuration that names its port. The ASSERT on the copy leaves SetUp early,
  // before the executable path is overridden.
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/vantir-updater-XXXXXX";
    root = mkdtemp(pattern);
    setenv("HOME", (root + "/home").c_str(), 1);
    mkdir((root + "/home").c_str(), 0700);
    bundle = root + "/UpdaterTests.app";
    // mkdir makes one level at a time, so parents stand before children; the empty entry makes the
    // bundle folder itself.
    for (const char* folder : {"", "/Contents", "/Contents/MacOS", "/Contents/Resources",
                               "/Contents/Frameworks"})
      mkdir((bundle + folder).c_str(), 0755);
    server.reset(new UpdateServer());
    // The stream is a temporary that closes at the end of the statement, so the configuration is
    // complete on disk before the next step.
    std::ofstream(bundle + "/Contents/Resources/ProductConfig.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ProductConfig>\n"
        << "<AppName>UpdaterTests.app</AppName>\n<CacheName>UpdaterTests</CacheName>\n"
        << "<UpdateURL>" << server->Url("/update/check") << "</UpdateURL>\n"
        << "<TestURL>" << server->Url("/update/test") << "</TestURL>\n"
        << "<Version>1.0.0</Version>\n</ProductConfig>\n";
    // The target is an existing folder, so cp places dwlUpdater.app inside it under its own name.
    const std::string copy = "cp -R '" + kBuiltUpdater + "' '" + bundle + "/Contents/Frameworks/'";
    ASSERT_EQ(0, system(copy.c_str()));
    platform::OverrideMainExecutablePath(bundle + "/Contents/MacOS/UpdaterTests");
    record = root + "/updater-runs.txt";
    // The record path travels in the environment, where a started updater can inherit it; its
    // arguments stay exactly those under test.
    setenv("DWL_UPDATER_RECORD", record.c_str(), 1);
  }
  void TearDown() override {
    server.reset();
    const std::string remove = "rm -rf '" + root + "'";
    if (system(remove.c_str()) != 0) fprintf(stderr, "left %s\n", root.c_str());
  }

  std::string root;
  std::string bundle;
  std::string record;
  std::unique_ptr<UpdateServer> server;
};

// Registered during static initialization, before the tests run; googletest owns the object and
// deletes it. Its members stay empty until its SetUp, so no static initializer may read them.
UpdaterWorld* const g_world =
    static_cast<UpdaterWorld*>(::testing::AddGlobalTestEnvironment(new UpdaterWorld));

// The page bridge's table with its reports caught on the spot.
class RecordingTable : public client::KOVJsNativeWrapper {
 public:
  RecordingTable() : client::KOVJsNativeWrapper(nullptr) {}
  // Verdict and version are joined into one string, for example "newer 1.5.0" or "same 1.0.0", so
  // a test can compare order, number and content of the reports at once.
  void cbVersionCheckDone(bool has_update, std::string version) override {
    reports.push_back(std::string(has_update ? "newer " : "same ") + version);
  }
  void cbUpdaterProcessRunningStateNotify(bool running) override {
    reports.push_back(running ? "running" : "gone");
  }
  std::vector<std::string> reports;
};

// Every updater start so far: its arguments, one list per start.
std::vector<std::vector<std::string>> UpdaterRuns() {
  std::vector<std::vector<std::string>> runs;
  std::istringstream lines(ReadFile(g_world->record));
  std::string line;
  while (std::getline(lines, line)) {
    Json::Value args;
    std::istringstream(line) >> args;
    std::vector<std::string> run;
    for (const Json::Value& arg : args) run.push_back(arg.asString());
    runs.push_back(run);
  }
  return runs;
}

class UpdaterTest : public ::testing::Test {
 protected:
  // Clears what outlives a single test: the record file, the journal and the server's delay. Tests
  // index runs and journal entries from 0, so leftovers of an earlier test would shift them. The
  // bundle's temp folder is not cleared.
  void SetUp() override {
    table_ = new RecordingTable();
    checker_.m_pCallback = table_.get();
    std::remove(g_world->record.c_str());
    platform::PlatformJournal::Clear();
    g_world->server->SetDelayMs(0);
  }
  std::string Temp() const { return g_world->bundle + "/Contents/Frameworks/temp/"; }

  // Declared ahead of checker_ and therefore destroyed after it, so the table is still alive while
  // the checker that points at it is torn down.
  CefRefPtr<RecordingTable> table_;
  ClientUpdateWrapper checker_;
};

TEST(CompareVerTest, VersionRules) {
  struct Case {
    const char* a;
    const char* b;
    // 0 for equal, 1 when the first version is higher, 2 when the second is.
    int result;
  } cases[] = {
      {"1.2.10", "1.2.9", 1}, {"1.2", "1.2.0", 0},     {"2.0.0", "10.0.0", 2}, {"1.2.3b", "1.2.3", 0},
      {"1.2.3.9", "1.2.3", 0}, {"", "0.0.0", 0},      {"x.y", "0", 0},         {"1.0.0", "1.0.1", 2},
      {"0.10", "0.9.9", 1},    {"99999999999999999999.0", "1", 1},            {"-1.0", "0", 2},
  };
  // Parts compare as numbers from the left: "1.2.10" beats "1.2.9" because 10 > 9, and "0.10"
  // beats "0.9.9" at the second part. A missing part counts as 0, a fourth part is ignored, and
  // text after the digits, as in "3b", is dropped.
  for (const Case& c : cases)
    EXPECT_EQ(c.result, ClientUpdateWrapper::CompareVer(c.a, c.b)) << c.a << " vs " << c.b;
  // A null version is accepted and ranks equal to "0".
  EXPECT_EQ(0, ClientUpdateWrapper::CompareVer(nullptr, "0"));
}

TEST(GetTextByValueTest, ValuesAreFoundAsText) {
  struct Case {
    const char* reply;
    const char* value;
  } cases[] = {
      {"<ver>1.5.0</ver>", "1.5.0"},
      {"junk <ver> 1.5 </ver> more <ver>2</ver>", " 1.5 "},  // first pair; spaces kept
      {"</ver>x<ver>", ""},                                  // closing tag first
      {"<ver>1.5.0", ""},                                    // no closing tag
      {"<ver></ver>", ""},
      {"<ver><ver></ver>", "<ver>"},  // the checker refuses this value
      {"<newver>2</newver>", ""},     // another tag
      {"", ""},
  };
  for (const Case& c : cases) {
    // The output starts filled, so a lookup that finds nothing must empty it rather than leave the
    // old value standing.
    std::string text = "left over";
    ClientUpdateWrapper::getTextByValue(c.reply, "ver", text);
    EXPECT_EQ(c.value, text) << c.reply;
  }
}

// Check-only: what each reply form reports, and that nothing is started.
TEST_F(UpdaterTest, ReplyFormsReportOnlyCompleteReplies) {
  struct Case {
    const char* name;
    std::string reply;
    // True sends the case to a port without a listener instead of to the server.
    bool refused;
    std::vector<std::string> reports;
  } cases[] = {
      {"complete", UpdateReply::Complete("1.5.0", "2.1.0"), false, {"newer 1.5.0"}},
      {"other order",
       "<newmd5>m</newmd5><newurl>u</newurl><newver>2.1.0</newver><zipmd5>m</zipmd5>"
       "<zipurl>u</zipurl><ver>1.5.0</ver>",
       false,
       {"newer 1.5.0"}},
      {"a tag missing", UpdateReply::Without("zipmd5"), false, {}},
      {"closing tag first", UpdateReply::ClosingTagFirst(), false, {}},
      {"empty", "", false, {}},
      {"a value that is its opening tag", "<ver><ver></ver>" + UpdateReply::Without("ver"), false,
       {}},
      {"refused", UpdateReply::Complete("1.5.0", "2.1.0"), true, {}},
  };
  for (const Case& c : cases) {
    // One table and one checker serve all cases, so the reports of the case before must go first.
    table_->reports.clear();
    g_world->server->SetReply(c.reply);
    if (c.refused) {
      // The address the check uses is the configuration's; here it is
      // pointed at a closed port by hand.
      checker_.m_bCheckOnly = true;
      checker_.m_UpdateUrl = "http://127.0.0.1:" + std::to_string(UpdateServer::ClosedPort()) + "/";
      // CheckUpdate is bypassed in this case, which is why the check-only flag had to be set by
      // hand above.
      checker_.DoCheckInternal();
    } else {
      checker_.CheckUpdate(false, "", true);
    }
    // An incomplete reply or a failed request yields no report at all, not even a "same" one.
    EXPECT_EQ(c.reports, table_->reports) << c.name;
  }
  // Even the complete replies with a newer version copied and started nothing. SetUp does not
  // empty the temp folder, so this relies on the tests that start updaters coming later in the
  // file.
  EXPECT_FALSE(Exists(Temp() + "dwlUpdater.app"));
  EXPECT_TRUE(UpdaterRuns().empty());
  EXPECT_TRUE(platform::PlatformJournal::Entries().empty());
}

TEST_F(UpdaterTest, SlowServerHoldsTheCallerUntilItAnswers) {
  g_world->server->SetReply(UpdateReply::Complete("0.9.0", "1.0.0"));
  g_world->server->Hold();
  std::atomic<bool> released(false);
  const size_t before = g_world->server->Targets().size();
  std::thread release([&] {
    // EXPECT and not ASSERT: an early return here would skip Release and leave CheckUpdate waiting
    // on the held server. The time limit serves the same end when no request arrives.
    EXPECT_TRUE(g_world->server->WaitForRequests(before + 1, 10000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Set before Release, so a CheckUpdate that returns with the flag still false cannot have
    // waited for the answer.
    released = true;
    g_world->server->Release();
  });
  checker_.CheckUpdate(false, "", true);
  EXPECT_TRUE(released);
  // The installed version is 1.0.0: 0.9.0 is not above it and 1.0.0 equals it, so the report is
  // "same" with the second version.
  EXPECT_EQ(std::vector<std::string>{"same 1.0.0"}, table_->reports);
  release.join();
}

TEST_F(UpdaterTest, TestModeAsksTheTestAddressWithTheTimeOfDay) {
  // An empty reply leads to no report, so only the requested addresses matter here.
  g_world->server->SetReply("");
  const size_t before = g_world->server->Targets().size();
  checker_.CheckUpdate(true, "", true);
  checker_.CheckUpdate(false, "", true);
  const std::vector<std::string> targets = g_world->server->Targets();
  ASSERT_EQ(before + 2, targets.size());
  const std::string test = targets[before];
  // The prefix has 13 characters and six digits follow, 19 in all; the digit search below
  // therefore starts at index 13.
  ASSERT_EQ(std::string("/update/test?").size() + 6, test.size()) << test;
  EXPECT_EQ(0u, test.find("/update/test?")) << test;
  EXPECT_EQ(std::string::npos, test.find_first_not_of("0123456789", 13)) << test;
  // The second check goes back to the plain address: test mode holds for one call and does not
  // stick to the checker.
  EXPECT_EQ("/update/check", targets[before + 1]);
}

// Which package the updater gets, and its exact arguments.
TEST_F(UpdaterTest, DecisionsStartTheUpdaterCopyWithTheirArguments) {
  // With 1.0.0 installed, `ver` is weighed first: 1.5.0 is higher, so the full package goes out as
  // forced. With 0.9.0 the choice falls on `newver` and the unforced package, and the updater is
  // started even when `newver` equals the installed version. version_info names the installed
  // version and `newver` in either case.
  struct Case {
    const char* ver;
    const char* newver;
    const char* report;
    const char* url;
    const char* md5;
    const char* forced;
    const char* version_info;
  } cases[] = {
      {"1.5.0", "2.1.0", "newer 1.5.0", "http://127.0.0.1/full.zip",
       "0123456789abcdef0123456789abcdef", "1", "1.0.0,2.1.0"},
      {"0.9.0", "2.1.0", "newer 2.1.0", "http://127.0.0.1/new.zip",
       "fedcba9876543210fedcba9876543210", "0", "1.0.0,2.1.0"},
      {"0.9.0", "1.0.0", "same 1.0.0", "http://127.0.0.1/new.zip",
       "fedcba9876543210fedcba9876543210", "0", "1.0.0,1.0.0"},
  };
  const std::string copy = Temp() + "dwlUpdater.app";
  // Starts seen so far in this test, and so the index of the current case in both the record and
  // the journal.
  size_t runs = 0;
  for (const Case& c : cases) {
    table_->reports.clear();
    g_world->server->SetReply(UpdateReply::Complete(c.ver, c.newver));
    checker_.CheckUpdate(false, "https://h/p?a=1&b=2", false);
    EXPECT_EQ(std::vector<std::string>{c.report}, table_->reports);
    // Compared as a whole list, so the order counts too. Each "&" of the page address becomes
    // "-amp-", and the four window values are 0 because no parent view is set.
    const std::vector<std::string> expected = {
        std::string("-url=") + c.url,
        std::string("-md5=") + c.md5,
        "-pagecallparam=-loginurl=https://h/p?a=1-amp-b=2-endloginurl",
        std::string("-forcedupdate=") + c.forced,
        "-zipsavepath=" + Temp() + "update.zip",
        std::string("-version_info=") + c.version_info,
        "-prompt_before_update=1",
        "-prompt_no_update=0",
        "-parent_wnd_x=0",
        "-parent_wnd_y=0",
        "-parent_wnd_width=0",
        "-parent_wnd_height=0"};
    // An ASSERT, because the next line indexes the run that this waits for.
    ASSERT_TRUE(WaitFor([&] { return UpdaterRuns().size() == runs + 1; }, 10000)) << c.ver;
    EXPECT_EQ(expected, UpdaterRuns()[runs]) << c.ver;
    const Json::Value launch = platform::PlatformJournal::Entries()[static_cast<int>(runs)];
    EXPECT_EQ("launch", launch["kind"].asString());
    EXPECT_EQ(copy, launch["path"].asString());
    EXPECT_EQ(expected.size(), launch["args"].size());
    ++runs;
  }
  // The page address keeps its rewritten form.
  EXPECT_EQ("https://h/p?a=1-amp-b=2", checker_.m_PageUrl);
  struct stat st;
  ASSERT_EQ(0, stat(Temp().c_str(), &st));
  // The mask leaves only the permission bits, as st_mode also holds the file type.
  EXPECT_EQ(0755u, st.st_mode & 0777);
}

TEST_F(UpdaterTest, WithoutPageAddressTheLoginArgumentIsEmptyAndThePromptFlagsPassThrough) {
  g_world->server->SetReply(UpdateReply::Complete("0.9.0", "1.0.0"));
  checker_.m_pCallback = nullptr;  // as at start-up: nothing reported, still started
  checker_.m_bPromptBeforeUpdate = false;
  checker_.m_bPromptNoUpdate = true;
  checker_.CheckUpdate(false, "", false);
  ASSERT_TRUE(WaitFor([] { return UpdaterRuns().size() == 1; }, 10000));
  // Indexes 2, 6 and 7 follow the argument order spelled out in the test before; the size check
  // guards them.
  const std::vector<std::string> args = UpdaterRuns()[0];
  ASSERT_EQ(12u, args.size());
  EXPECT_EQ("-pagecallparam=", args[2]);
  EXPECT_EQ("-prompt_before_update=0", args[6]);
  EXPECT_EQ("-prompt_no_update=1", args[7]);
  EXPECT_TRUE(table_->reports.empty());
}

TEST_F(UpdaterTest, ASecondUpdateStartsAFreshCopyNotANestedOldOne) {
  const std::string copy = Temp() + "dwlUpdater.app";
  // The result is not checked, since an earlier test may already have made the folder.
  mkdir(Temp().c_str(), 0755);
  ASSERT_EQ(0, system(("rm -rf '" + copy + "' && cp -R '" + kBuiltUpdater + "' '" + copy + "'").c_str()));
  // A marker that can only survive if the old copy is reused or copied over.
  std::ofstream(copy + "/stale") << "old";
  g_world->server->SetReply(UpdateReply::Complete("0.9.0", "2.1.0"));
  checker_.CheckUpdate(false, "", false);
  EXPECT_FALSE(Exists(copy + "/stale"));
  // Copying a folder onto one that exists puts it inside, so a nested bundle would show that the
  // old copy was never removed.
  EXPECT_FALSE(Exists(copy + "/dwlUpdater.app"));
  EXPECT_TRUE(Exists(copy + "/Contents/MacOS/dwlUpdater"));
  // Waits for the record line, so that this updater does not write into the file of the next test.
  EXPECT_TRUE(WaitFor([] { return UpdaterRuns().size() == 1; }, 10000));
}

TEST_F(UpdaterTest, UpdaterProcessIsSeenWhileItRunsByItsExactName) {
  // Set only around the start: the new process takes the value with it, and later updaters do not
  // get it. The lifetime must outlast the name checks below.
  setenv("DWL_UPDATER_LIFETIME_MS", "1500", 1);
  g_world->server->SetReply(UpdateReply::Complete("0.9.0", "2.1.0"));
  checker_.CheckUpdate(false, "", false);
  unsetenv("DWL_UPDATER_LIFETIME_MS");
  ASSERT_TRUE(WaitFor([] { return UpdaterRuns().size() == 1; }, 10000));
  EXPECT_TRUE(ClientUpdateWrapper::isProcessRunning("dwlUpdater"));
  // One letter less and one letter more must both miss, so neither a prefix nor a substring match
  // would pass.
  EXPECT_FALSE(ClientUpdateWrapper::isProcessRunning("dwlUpdate"));
  EXPECT_FALSE(ClientUpdateWrapper::isProcessRunning("dwlUpdaterX"));
  // Gone, not left behind as a zombie that still carries the name.
  EXPECT_TRUE(WaitFor([] { return !ClientUpdateWrapper::isProcessRunning("dwlUpdater"); }, 10000));
}

TEST_F(UpdaterTest, AWatchOutlivesItsCheckerWithoutTouchingIt) {
  setenv("DWL_UPDATER_LIFETIME_MS", "2500", 1);
  g_world->server->SetReply(UpdateReply::Complete("0.9.0", "2.1.0"));
  // Shared ownership keeps the watch's data readable here after the checker in the inner block is
  // destroyed.
  std::shared_ptr<ClientUpdateWrapper::WatchState> watch;
  {
    ClientUpdateWrapper checker;
    checker.m_pCallback = table_.get();
    checker.CheckUpdate(false, "", false);
    watch = checker.m_hWatchThread;
    ASSERT_TRUE(watch);
    // A second check while the watch runs starts no second one.
    g_world->server->SetReply("");
    checker.CheckUpdate(false, "", true);
    EXPECT_EQ(watch, checker.m_hWatchThread);
  }
  unsetenv("DWL_UPDATER_LIFETIME_MS");
  // The checker is gone while the updater still runs: it did not wait.
  EXPECT_TRUE(watch->m_bStopped);
  EXPECT_TRUE(WaitFor([] { return ClientUpdateWrapper::isProcessRunning("dwlUpdater"); }, 5000));
  EXPECT_TRUE(WaitFor([&] { return !watch->m_bRunning; }, 10000));
  // The table is still alive, yet the stopped watch adds neither "running" nor "gone".
  EXPECT_EQ(std::vector<std::string>{"newer 2.1.0"}, table_->reports);
}

TEST_F(UpdaterTest, ParentWindowFrameIsHandedOverCutToWholePoints) {
  NSAutoreleasePool* pool = new NSAutoreleasePool();
  NSWindow* window = (new NSWindow)->initWithContentRect_styleMask_backing_defer(
      NSMakeRect(100.7, 200.2, 1280.9, 720.0), NSWindowStyleMaskBorderless,
      NSBackingStoreBuffered, NO);
  // Without this, close would release the window as well, and the explicit release at the end
  // would be one too many.
  window->setReleasedWhenClosed(NO);
  // The expected values come from the frame the window really has, since the system may adjust the
  // one asked for. The fixed check on 1280 shows that 1280.9 is cut and not rounded.
  const NSRect frame = window->frame();
  checker_.m_pParentView = window->contentView();
  g_world->server->SetReply(UpdateReply::Complete("0.9.0", "1.0.0"));
  checker_.CheckUpdate(false, "", false);
  ASSERT_TRUE(WaitFor([] { return UpdaterRuns().size() == 1; }, 10000));
  const std::vector<std::string> args = UpdaterRuns()[0];
  ASSERT_EQ(12u, args.size());
  const std::vector<std::string> placed(args.end() - 4, args.end());
  const std::vector<std::string> expected = {
      "-parent_wnd_x=" + std::to_string(static_cast<int>(frame.origin.x)),
      "-parent_wnd_y=" + std::to_string(static_cast<int>(frame.origin.y)),
      "-parent_wnd_width=" + std::to_string(static_cast<int>(frame.size.width)),
      "-parent_wnd_height=" + std::to_string(static_cast<int>(frame.size.height))};
  EXPECT_EQ(expected, placed);
  EXPECT_EQ("-parent_wnd_width=1280", placed[2]);
  window->close();
  window->release();
  pool->release();
}

class LogLines : public el::LogDispatchCallback {
 public:
  // The logging library creates the callback object itself from the type, so the lines are kept in
  // a static list that the test can reach.
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }

 protected:
  void handle(const el::LogDispatchData* data) override {
    Lines().push_back(data->logMessage()->message());
  }
};

TEST_F(UpdaterTest, SessionTokensOfThePageAddressStayOutOfTheLog) {
  el::Helpers::installLogDispatchCallback<LogLines>("UpdaterTestLog");
  g_world->server->SetReply(UpdateReply::Complete("0.9.0", "1.0.0"));
  // The token sits between "&" signs on this first pass, and between "-amp-" marks on the second,
  // so both spellings must be caught.
  checker_.CheckUpdate(false, "https://h/room?id=1&token=S3CR3T&x=2", false);
  // A second update reads the address in its rewritten form.
  checker_.CheckUpdate(false, "", false);
  ASSERT_TRUE(WaitFor([] { return UpdaterRuns().size() == 2; }, 10000));
  el::Helpers::uninstallLogDispatchCallback<LogLines>("UpdaterTestLog");
  int seen = 0;
  for (const std::string& line : LogLines::Lines()) {
    EXPECT_EQ(std::string::npos, line.find("S3CR3T")) << line;
    // A result of 0 means the line begins with this text. The token's name stays while "=" and its
    // value are cut.
    if (line.find("url pass to Update.exe [-loginurl=https://h/room?id=1-amp-token-amp-x=2") == 0)
      ++seen;
  }
  // One such line per update; without this count the search for the token would also pass on an
  // empty log.
  EXPECT_EQ(2, seen);
  // The updater itself gets the address whole.
  EXPECT_EQ("-pagecallparam=-loginurl=https://h/room?id=1-amp-token=S3CR3T-amp-x=2-endloginurl",
            UpdaterRuns()[1][2]);
}

}  // namespace
}  // namespace bridge_test
