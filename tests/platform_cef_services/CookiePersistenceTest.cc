// The cookie file: loaded at start-up, kept with mode 0600 in folders of
// mode 0700, set aside (with a log line) when it is no cookie file.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "CookieEnvironment.h"
#include "CookieStoreFixture.h"
#include "include/cef_task.h"

namespace {

using services_test::CookieStoreFixture;

// Saves cookies, reloads the store from a folder and checks what came back, along with the modes
// and names of the files on disk. The tests that write follow one path: StoreResponseCookies fills
// the store, Flush waits until the save is reported, and ReloadCookieStore or a look at the disk
// shows the result. The flush has to come before the look, as its callback is what tells that the
// file is written. The first test reads the snapshot that the environment took right after
// CefInitialize.
class FlushDone : public CefCompletionCallback {
 public:
  void OnComplete() override { done_ = true; }
  bool Wait() { return services_test::WaitUntil([this] { return done_.load(); }, true); }

 private:
  std::atomic<bool> done_{false};
  IMPLEMENT_REFCOUNTING(FlushDone);
};

class CookiePersistenceTest : public CookieStoreFixture {
 protected:
  void Flush() {
    CefRefPtr<FlushDone> done = new FlushDone();
    ASSERT_TRUE(manager_->FlushStore(done));
    ASSERT_TRUE(done->Wait());
  }
  std::string File() { return cef_testing::CookieFilePath(folder_.path()); }
};

TEST_F(CookiePersistenceTest, CookiesSavedBeforeTheStartWereLoaded) {
  const std::vector<CefCookie>& initial = services_test::InitialCookies();
  // The environment saved exactly one cookie before the start. The snapshot is a copy, so cookies
  // stored by other tests do not change this count.
  ASSERT_EQ(1U, initial.size());
  EXPECT_EQ("saved", initial[0].name.ToString());
  EXPECT_EQ("before start", initial[0].value.ToString());
  EXPECT_TRUE(initial[0].httponly);
  EXPECT_EQ(services_test::StoredExpiry(10422432000LL),
            static_cast<long long>(initial[0].expires.GetTimeT()));
}

TEST_F(CookiePersistenceTest, PersistentCookiesSurviveAReload) {
  // "lasting" names a domain and is read back with a leading dot, while "hosted" names none and
  // stays with the exact host. Neither gives a path, so it comes from the URL: /app/x yields /app.
  cef_testing::StoreResponseCookies(
      "https://www.example.com/app/x",
      {"lasting=1; Max-Age=86400; Domain=example.com; Secure; HttpOnly",
       "hosted=2; Expires=Wed, 11 Apr 2300 00:00:00 GMT", "session=3"});
  Flush();

  // Switching away first shows that the store in memory is really emptied, so what the next reload
  // finds has to come from the file.
  cef_testing::ReloadCookieStore("");
  EXPECT_TRUE(cef_testing::StoredCookies().empty());
  cef_testing::ReloadCookieStore(folder_.path());

  EXPECT_FALSE(Find("session"));
  const CefCookie* lasting = Find("lasting");
  ASSERT_TRUE(lasting);
  EXPECT_EQ(".example.com", lasting->domain.ToString());
  EXPECT_EQ("/app", lasting->path.ToString());
  EXPECT_TRUE(lasting->secure);
  EXPECT_TRUE(lasting->httponly);
  const CefCookie* hosted = Find("hosted");
  ASSERT_TRUE(hosted);
  EXPECT_EQ("www.example.com", hosted->domain.ToString());
  EXPECT_EQ(services_test::StoredExpiry(10422432000LL),
            static_cast<long long>(hosted->expires.GetTimeT()));
  EXPECT_EQ("lasting=1; hosted=2", cef_testing::CookieHeaderFor("https://www.example.com/app/"));
}

TEST_F(CookiePersistenceTest, FileIsPrivateAndReplacedWithoutLeftovers) {
  cef_testing::StoreResponseCookies("http://example.com/", {"a=1; Max-Age=600"});
  Flush();
  // A Max-Age of 0 deletes the cookie, so the second flush has to replace a file that already
  // exists.
  cef_testing::StoreResponseCookies("http://example.com/", {"a=; Max-Age=0"});
  Flush();

  struct stat info;
  ASSERT_EQ(0, stat(File().c_str(), &info));
  EXPECT_EQ(0600U, info.st_mode & 0777);
  int entries = 0;
  // The folder may hold nothing but the cookie file itself: a temporary or side file left by the
  // two saves would fail here.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_EQ(File(), entry.path().string());
    ++entries;
  }
  EXPECT_EQ(1, entries);
  // The deletion was saved too.
  cef_testing::ReloadCookieStore(folder_.path());
  EXPECT_TRUE(cef_testing::StoredCookies().empty());
}

TEST_F(CookiePersistenceTest, MissingCacheFoldersAreMadePrivate) {
  // Two levels are missing, so the store has to create the parent as well as the folder itself.
  const std::string nested = folder_.path() + "/new/cache";
  cef_testing::ReloadCookieStore(nested);
  cef_testing::StoreResponseCookies("http://example.com/", {"a=1; Max-Age=600"});
  Flush();
  struct stat info;
  ASSERT_EQ(0, stat(nested.c_str(), &info));
  EXPECT_EQ(0700U, info.st_mode & 0777);
  EXPECT_EQ(0, stat(cef_testing::CookieFilePath(nested).c_str(), &info));
}

// A file that is no cookie store at all, where the store should be: set
// aside with a log line, and the store goes on keeping cookies there.
TEST_F(CookiePersistenceTest, ForeignFilesAreSetAsideAndTheStoreWorksOn) {
  // Plain text, two well-formed but unsuitable JSON values, and 100000 open brackets, which would
  // nest very deeply if a parser followed them.
  const std::string kForeign[] = {"garbage", "[]", "{}", std::string(100000, '[')};
  for (const std::string& text : kForeign) {
    // Taken anew in each round, because the earlier rounds logged the same line for the same path.
    const size_t log_before = services_test::ReadFile(services_test::LogPath()).size();
    services_test::WriteFile(File(), text);
    cef_testing::ReloadCookieStore(folder_.path());
    EXPECT_TRUE(cef_testing::StoredCookies().empty()) << text.substr(0, 20);
    EXPECT_NE(std::string::npos, services_test::ReadFile(services_test::LogPath())
                                     .substr(log_before)
                                     .find("cookie file " + File() + " ignored"))
        << text.substr(0, 20);

    cef_testing::StoreResponseCookies("http://example.com/", {"after=1; Max-Age=600"});
    Flush();
    cef_testing::ReloadCookieStore(folder_.path());
    // Finding the cookie after another reload shows that a proper file has taken the place of the
    // foreign one.
    EXPECT_TRUE(Find("after")) << text.substr(0, 20);
    struct stat info;
    ASSERT_EQ(0, stat(File().c_str(), &info));
    EXPECT_EQ(0600U, info.st_mode & 0777);
  }
}

}  // namespace
