// The manager API: accepted calls run on the IO thread and report back
// there; refused cookies are refused at once, without a callback. The tests
// run the main loop while they wait: the engine answers there.
#include <sys/stat.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CookieEnvironment.h"
#include "CookieStoreFixture.h"
#include "include/cef_task.h"

namespace {

using services_test::CookieStoreFixture;
using services_test::ReadFile;
using services_test::WaitUntil;

// Calls the cookie manager as a client would and checks the answers, the stored cookies and the
// thread each answer comes on. The callback classes keep their results in atomics, since they are
// filled on a framework thread while the test polls through Wait. The fixture's Set, Flush,
// VisitAll and Delete each start one call and wait for its end, so the tests read as a plain
// sequence. A callback object serves one call, because its done_ flag is not reset.
class SetCallback : public CefSetCookieCallback {
 public:
  void OnComplete(bool success) override {
    on_io_ = CefCurrentlyOn(TID_IO);
    success_ = success;
    // Stored last: Wait returns once it sees this flag, and the results must already be in place
    // by then.
    done_ = true;
  }
  bool Wait() { return WaitUntil([this] { return done_.load(); }, true); }
  bool done() const { return done_; }
  bool success() const { return success_; }
  bool on_io() const { return on_io_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> success_{false};
  std::atomic<bool> on_io_{false};
  IMPLEMENT_REFCOUNTING(SetCallback);
};

// Records both threads because the same class serves calls that complete on the IO thread and
// GetGlobalManager, which reports on the UI thread.
class DoneCallback : public CefCompletionCallback {
 public:
  void OnComplete() override {
    on_io_ = CefCurrentlyOn(TID_IO);
    on_ui_ = CefCurrentlyOn(TID_UI);
    done_ = true;
  }
  bool Wait() { return WaitUntil([this] { return done_.load(); }, true); }
  bool on_io() const { return on_io_; }
  bool on_ui() const { return on_ui_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> on_io_{false};
  std::atomic<bool> on_ui_{false};
  IMPLEMENT_REFCOUNTING(DoneCallback);
};

class DeleteCallback : public CefDeleteCookiesCallback {
 public:
  void OnComplete(int num_deleted) override {
    deleted_ = num_deleted;
    on_io_ = CefCurrentlyOn(TID_IO);
    // Follows the count and the thread flag, so a finished Wait means both can be read.
    done_ = true;
  }
  bool Wait() { return WaitUntil([this] { return done_.load(); }, true); }
  int deleted() const { return deleted_; }
  bool on_io() const { return on_io_; }

 private:
  std::atomic<bool> done_{false};
  // Starts at -1 so that a callback that never came differs from one that deleted nothing.
  std::atomic<int> deleted_{-1};
  std::atomic<bool> on_io_{false};
  IMPLEMENT_REFCOUNTING(DeleteCallback);
};

// Records every cookie offered; optionally deletes or stops. The visit is
// over when the framework lets the visitor go.
class Visitor : public CefCookieVisitor {
 public:
  // Belongs to the test and has to outlive the visitor, which holds a bare pointer to it. Apart
  // from released the fields are plain, written during visits and meant to be read once released
  // is true.
  struct Record {
    std::vector<CefCookie> cookies;
    std::vector<int> counts;
    // Stays -1 when no cookie is offered.
    int total = -1;
    bool all_on_io = true;
    std::atomic<bool> released{false};
  };

  // With the defaults the visitor only records: a cookie count is never -1, and an empty name
  // matches no cookie that has one.
  Visitor(Record* record, int stop_after = -1, const std::string& delete_name = "")
      : record_(record), stop_after_(stop_after), delete_name_(delete_name) {}
  // Runs when the last reference goes, which is the one sign of the end that also comes when no
  // cookie was offered. It is the last use of record_.
  ~Visitor() override { record_->released = true; }

  bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) override {
    record_->cookies.push_back(cookie);
    record_->counts.push_back(count);
    record_->total = total;
    record_->all_on_io = record_->all_on_io && CefCurrentlyOn(TID_IO);
    deleteCookie = cookie.name.ToString() == delete_name_;
    // False ends the visit. With stop_after 3 the first and second cookie return true and the
    // third returns false, after its own deletion was decided above.
    return static_cast<int>(record_->cookies.size()) != stop_after_;
  }

 private:
  Record* record_;
  int stop_after_;
  std::string delete_name_;
  IMPLEMENT_REFCOUNTING(Visitor);
};

// Carries an expiry date, so the store treats it as persistent; a test that wants a true session
// cookie clears has_expires. An empty domain makes the cookie host-only. The value has a non-ASCII
// character to show that its bytes survive the trip.
CefCookie SessionCookie(const std::string& name, const std::string& domain) {
  CefCookie cookie;
  cookie.name = name;
  cookie.value = "token \xE4\xB8\xAD";
  cookie.domain = domain;
  cookie.path = "/";
  cookie.has_expires = true;
  cookie.expires.year = 2300;
  cookie.expires.month = 4;
  cookie.expires.day_of_week = 5;  // ignored: 2300-04-11 is a Wednesday
  cookie.expires.day_of_month = 11;
  return cookie;
}

class CookieManagerTest : public CookieStoreFixture {
 protected:
  // True once stored; false when refused, which never calls back.
  bool Set(const std::string& url, const CefCookie& cookie) {
    CefRefPtr<SetCallback> callback = new SetCallback();
    if (!manager_->SetCookie(url, cookie, callback)) {
      // A completion would come with the manager's next answer.
      Flush();
      EXPECT_FALSE(callback->done()) << cookie.name.ToString();
      return false;
    }
    // Set and Delete use EXPECT because ASSERT returns without a value, which only a void function
    // can do.
    EXPECT_TRUE(callback->Wait());
    EXPECT_TRUE(callback->on_io());
    EXPECT_TRUE(callback->success());
    return callback->success();
  }

  // Returns once the store has answered, so it also serves as a barrier after a refused cookie. A
  // failed ASSERT here leaves this helper only; the calling test goes on.
  void Flush() {
    CefRefPtr<DoneCallback> flushed = new DoneCallback();
    ASSERT_TRUE(manager_->FlushStore(flushed));
    ASSERT_TRUE(flushed->Wait());
    EXPECT_TRUE(flushed->on_io());
  }

  void VisitAll(Visitor::Record* record, int stop_after = -1, const std::string& delete_name = "") {
    // The visitor is handed over without keeping a reference. One held here would keep it alive
    // and released would not turn true.
    ASSERT_TRUE(manager_->VisitAllCookies(new Visitor(record, stop_after, delete_name)));
    ASSERT_TRUE(WaitUntil([record] { return record->released.load(); }, true));
  }

  // An empty URL with an empty name clears the whole store. The result is the number deleted, or
  // -1 if no answer came.
  int Delete(const std::string& url, const std::string& name) {
    CefRefPtr<DeleteCallback> callback = new DeleteCallback();
    EXPECT_TRUE(manager_->DeleteCookies(url, name, callback));
    EXPECT_TRUE(callback->Wait());
    EXPECT_TRUE(callback->on_io());
    return callback->deleted();
  }
};

TEST_F(CookieManagerTest, GlobalManagerTellsTheUiThreadItIsReady) {
  CefRefPtr<DoneCallback> ready = new DoneCallback();
  CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(ready);
  // Compares pointers: a second request has to return the same manager object.
  EXPECT_TRUE(manager.get() == manager_.get());
  ASSERT_TRUE(ready->Wait());
  EXPECT_TRUE(ready->on_ui());
}

TEST_F(CookieManagerTest, SessionCookiesAsTheLauncherSetsThem) {
  ASSERT_TRUE(Set("https://room.example.com:8443", SessionCookie("PHPSESSID", "example.com")));
  ASSERT_TRUE(Set("https://room.example.com:8443", SessionCookie("JSESSIONID", "")));
  Flush();

  Visitor::Record record;
  VisitAll(&record);
  ASSERT_EQ(2U, record.cookies.size());
  EXPECT_TRUE(record.all_on_io);
  // The count passed to Visit is an index from 0, while the total is the full number, here 2.
  EXPECT_EQ((std::vector<int>{0, 1}), record.counts);
  EXPECT_EQ(2, record.total);
  // By domain: the domain cookie, then the host-only one.
  const CefCookie& domain = record.cookies[0];
  EXPECT_EQ("PHPSESSID", domain.name.ToString());
  EXPECT_EQ(".example.com", domain.domain.ToString());
  EXPECT_EQ("token \xE4\xB8\xAD", domain.value.ToString());
  EXPECT_TRUE(domain.has_expires);
  // 2300-04-11 00:00 UTC is 120630 days after the start of 1970, and 120630 * 86400 = 10422432000.
  // The wrong day of the week in SessionCookie does not shift it.
  EXPECT_EQ(services_test::StoredExpiry(10422432000LL),
            static_cast<long long>(domain.expires.GetTimeT()));
  EXPECT_TRUE(domain.creation.IsValid());
  const CefCookie& host = record.cookies[1];
  EXPECT_EQ("room.example.com", host.domain.ToString());

  // The sibling host gets the domain cookie but not the host-only one. The room host below gets
  // both, without the port they were set with.
  EXPECT_EQ("PHPSESSID=token \xE4\xB8\xAD",
            cef_testing::CookieHeaderFor("http://www.example.com/page"));
  EXPECT_EQ("PHPSESSID=token \xE4\xB8\xAD; JSESSIONID=token \xE4\xB8\xAD",
            cef_testing::CookieHeaderFor("https://room.example.com/"));
}

// What the contract refuses never reaches the store, even where the engine
// would take it: SetCookie says false, nothing calls back, and the log line
// says why without the value.
TEST_F(CookieManagerTest, RefusedCookiesAreNeverStoredNorCalledBack) {
  // Starts from an acceptable cookie and changes at most one thing, so a refusal has a single
  // cause. The value is a marker that the log is searched for at the end.
  auto with = [](void (*change)(CefCookie*)) {
    CefCookie cookie = SessionCookie("a", "");
    cookie.value = "secret";
    change(&cookie);
    return cookie;
  };
  const struct {
    const char* what;
    const char* url;
    CefCookie cookie;
  } kCases[] = {
      {"100 KB value", "http://example.com/",
       with([](CefCookie* c) { c->value = "secret" + std::string(100 * 1024, 'v'); })},
      {"line feed in the value", "http://example.com/",
       with([](CefCookie* c) { c->value = "secret\nSet-Cookie: b=1"; })},
      {"control character in the value", "http://example.com/",
       with([](CefCookie* c) { c->value = "secret\x01"; })},
      {"domain of another site", "http://example.com/",
       with([](CefCookie* c) { c->domain = "other.com"; })},
      {"domain below the host", "http://example.com/",
       with([](CefCookie* c) { c->domain = "www.example.com"; })},
      {"domain that is a top-level name", "http://www.example.com/",
       with([](CefCookie* c) { c->domain = "com"; })},
      {"unsupported scheme", "ftp://example.com/", with([](CefCookie*) {})},
      {"no URL", "", with([](CefCookie*) {})},
      {"empty name", "http://example.com/", with([](CefCookie* c) { c->name = ""; })},
      {"semicolon in the value", "http://example.com/",
       with([](CefCookie* c) { c->value = "secret;x"; })},
      {"secure over http", "http://example.com/", with([](CefCookie* c) { c->secure = true; })},
      {"expiry that is no time", "http://example.com/",
       with([](CefCookie* c) { c->expires = CefTime(); })},
      {"relative path", "http://example.com/", with([](CefCookie* c) { c->path = "dir"; })},
  };
  // The log is shared by the whole program, so only what is added after this point counts.
  const size_t log_before = ReadFile(services_test::LogPath()).size();
  for (const auto& test : kCases) {
    EXPECT_FALSE(Set(test.url, test.cookie)) << test.what;
  }
  EXPECT_TRUE(cef_testing::StoredCookies().empty());

  const std::string log = ReadFile(services_test::LogPath()).substr(log_before);
  size_t refusals = 0;
  // Counts the word wherever it occurs. Thirteen cases must give exactly thirteen hits, so a
  // second mention in one log line would fail the test too.
  for (size_t at = log.find("refused"); at != std::string::npos; at = log.find("refused", at + 1)) {
    ++refusals;
  }
  EXPECT_EQ(sizeof(kCases) / sizeof(kCases[0]), refusals) << log;
  EXPECT_EQ(std::string::npos, log.find("secret")) << log;
}

TEST_F(CookieManagerTest, SupportedSchemesAreReadBackAndApplied) {
  EXPECT_EQ((std::vector<std::string>{"http", "https"}), cef_testing::CookieSchemes());
  CefRefPtr<DoneCallback> done = new DoneCallback();
  // The list replaces the defaults. Names are lowercased and repeats dropped in order of first
  // appearance, so these three entries become http and custom, and the https cookie below is
  // refused.
  manager_->SetSupportedSchemes({"HTTP", "custom", "http"}, done);
  ASSERT_TRUE(done->Wait());
  EXPECT_TRUE(done->on_io());
  EXPECT_EQ((std::vector<std::string>{"http", "custom"}), cef_testing::CookieSchemes());
  EXPECT_FALSE(Set("https://example.com/", SessionCookie("a", "")));
  EXPECT_TRUE(Set("custom://example.com/", SessionCookie("b", "")));
  EXPECT_EQ("b=token \xE4\xB8\xAD", cef_testing::CookieHeaderFor("custom://example.com/"));
}

TEST_F(CookieManagerTest, UrlVisitsFilterHttpOnly) {
  CefCookie hidden = SessionCookie("hidden", "");
  hidden.httponly = true;
  ASSERT_TRUE(Set("http://example.com/", hidden));
  ASSERT_TRUE(Set("http://example.com/", SessionCookie("plain", "")));
  ASSERT_TRUE(Set("http://other.com/", SessionCookie("elsewhere", "")));

  // Without HTTP-only cookies the visit offers just "plain"; with them it offers "hidden" as well.
  // The cookie of other.com stays out both times.
  for (bool include_http_only : {false, true}) {
    Visitor::Record record;
    ASSERT_TRUE(manager_->VisitUrlCookies("http://example.com/x", include_http_only,
                                          new Visitor(&record)));
    ASSERT_TRUE(WaitUntil([&record] { return record.released.load(); }, true));
    EXPECT_EQ(include_http_only ? 2U : 1U, record.cookies.size());
    EXPECT_TRUE(record.all_on_io);
  }
}

TEST_F(CookieManagerTest, VisitorsDeleteAndStop) {
  for (const char* name : {"a", "b", "c", "d"}) ASSERT_TRUE(Set("http://example.com/", SessionCookie(name, "")));
  Visitor::Record first;
  // Sees a, b and c, deletes b and stops. The total is still 4, as it counts what the visit could
  // offer, and d is left unseen but stored, so the second visit finds a, c and d.
  VisitAll(&first, 3, "b");
  EXPECT_EQ(3U, first.cookies.size());
  EXPECT_EQ(4, first.total);

  Visitor::Record second;
  VisitAll(&second);
  ASSERT_EQ(3U, second.cookies.size());
  EXPECT_EQ("a", second.cookies[0].name.ToString());
  EXPECT_EQ("c", second.cookies[1].name.ToString());

  // With nothing to visit the visitor is only let go.
  EXPECT_EQ(3, Delete("", ""));
  Visitor::Record empty;
  VisitAll(&empty);
  EXPECT_TRUE(empty.cookies.empty());
  EXPECT_FALSE(manager_->VisitAllCookies(nullptr));
}

TEST_F(CookieManagerTest, DeleteByUrlAndName) {
  ASSERT_TRUE(Set("http://example.com/", SessionCookie("a", "")));
  ASSERT_TRUE(Set("http://example.com/", SessionCookie("b", "example.com")));
  CefCookie deep = SessionCookie("a", "");
  deep.path = "/deep";
  ASSERT_TRUE(Set("http://example.com/", deep));
  ASSERT_TRUE(Set("http://other.com/", SessionCookie("a", "")));

  EXPECT_EQ(0, Delete("http://example.com/", "missing"));
  // Takes both cookies named "a" on this host, the one under /deep included, though the URL's path
  // is only "/". The "a" of other.com stays.
  EXPECT_EQ(2, Delete("http://example.com/", "a"));
  // An unusable URL deletes nothing; it is not treated like an empty one, which would match
  // everything.
  EXPECT_EQ(0, Delete("not a url", ""));
  // Of the two cookies left, the domain cookie "b" also applies to this subdomain, so the empty
  // name removes it. The last call then finds the one of other.com.
  EXPECT_EQ(1, Delete("http://www.example.com/", ""));
  EXPECT_EQ(1, Delete("", ""));
  EXPECT_TRUE(cef_testing::StoredCookies().empty());
}

TEST_F(CookieManagerTest, FlushWritesOnlyPersistentCookiesWithMode0600) {
  ASSERT_TRUE(Set("http://example.com/", SessionCookie("lasting_one", "")));
  CefCookie session = SessionCookie("session_one", "");
  // Without an expiry the cookie lives in memory and must not show up in the file.
  session.has_expires = false;
  ASSERT_TRUE(Set("http://example.com/", session));
  Flush();

  const std::string file = cef_testing::CookieFilePath(folder_.path());
  struct stat info;
  ASSERT_EQ(0, stat(file.c_str(), &info));
  EXPECT_EQ(0600U, info.st_mode & 0777);
  const std::string text = ReadFile(file);
  EXPECT_NE(std::string::npos, text.find("lasting_one"));
  EXPECT_EQ(std::string::npos, text.find("session_one"));
}

// Callers on several threads at once: every cookie is stored and every
// callback comes on the IO thread.
TEST_F(CookieManagerTest, CallsFromManyThreadsAllComplete) {
  constexpr int kThreads = 4;
  constexpr int kEach = 25;
  std::vector<CefRefPtr<SetCallback>> callbacks;
  // Filled before the threads start, so the vector does not move while they read from it. Caller t
  // uses slots t * 25 to t * 25 + 24; t = 2 and i = 3 gives slot 53.
  for (int i = 0; i < kThreads * kEach; ++i) callbacks.push_back(new SetCallback());
  std::vector<std::thread> callers;
  for (int t = 0; t < kThreads; ++t) {
    callers.emplace_back([this, t, &callbacks] {
      for (int i = 0; i < kEach; ++i) {
        const int n = t * kEach + i;
        EXPECT_TRUE(manager_->SetCookie("http://site" + std::to_string(t) + ".example/",
                                        SessionCookie("c" + std::to_string(n), ""), callbacks[n]));
        // Mixes in three flushes per caller, at 0, 10 and 20, so that saving overlaps with
        // setting. No callback is needed here.
        if (i % 10 == 0) manager_->FlushStore(nullptr);
      }
    });
  }
  // The callers hold references to locals of this test, so they have to end before it can return.
  // Their cookies may still be on the way, hence the waits below.
  for (std::thread& caller : callers) caller.join();
  for (const CefRefPtr<SetCallback>& callback : callbacks) {
    ASSERT_TRUE(callback->Wait());
    EXPECT_TRUE(callback->success());
    EXPECT_TRUE(callback->on_io());
  }
  Visitor::Record record;
  VisitAll(&record);
  EXPECT_EQ(static_cast<size_t>(kThreads * kEach), record.cookies.size());
}

}  // namespace
