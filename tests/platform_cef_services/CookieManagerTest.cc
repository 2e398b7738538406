// The manager API: calls run on the IO thread and always report back there.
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
using services_test::WaitUntil;

class SetCallback : public CefSetCookieCallback {
 public:
  void OnComplete(bool success) override {
    on_io_ = CefCurrentlyOn(TID_IO);
    success_ = success;
    done_ = true;
  }
  bool Wait() { return WaitUntil([this] { return done_.load(); }); }
  bool success() const { return success_; }
  bool on_io() const { return on_io_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> success_{false};
  std::atomic<bool> on_io_{false};
  IMPLEMENT_REFCOUNTING(SetCallback);
};

class DoneCallback : public CefCompletionCallback {
 public:
  void OnComplete() override {
    on_io_ = CefCurrentlyOn(TID_IO);
    on_ui_ = CefCurrentlyOn(TID_UI);
    done_ = true;
  }
  bool Wait(bool pump_ui = false) { return WaitUntil([this] { return done_.load(); }, pump_ui); }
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
    done_ = true;
  }
  bool Wait() { return WaitUntil([this] { return done_.load(); }); }
  int deleted() const { return deleted_; }
  bool on_io() const { return on_io_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<int> deleted_{-1};
  std::atomic<bool> on_io_{false};
  IMPLEMENT_REFCOUNTING(DeleteCallback);
};

// Records every cookie offered; optionally deletes or stops. The visit is
// over when the framework lets the visitor go.
class Visitor : public CefCookieVisitor {
 public:
  struct Record {
    std::vector<CefCookie> cookies;
    std::vector<int> counts;
    int total = -1;
    bool all_on_io = true;
    std::atomic<bool> released{false};
  };

  Visitor(Record* record, int stop_after = -1, const std::string& delete_name = "")
      : record_(record), stop_after_(stop_after), delete_name_(delete_name) {}
  ~Visitor() override { record_->released = true; }

  bool Visit(const CefCookie& cookie, int count, int total, bool& deleteCookie) override {
    record_->cookies.push_back(cookie);
    record_->counts.push_back(count);
    record_->total = total;
    record_->all_on_io = record_->all_on_io && CefCurrentlyOn(TID_IO);
    deleteCookie = cookie.name.ToString() == delete_name_;
    return static_cast<int>(record_->cookies.size()) != stop_after_;
  }

 private:
  Record* record_;
  int stop_after_;
  std::string delete_name_;
  IMPLEMENT_REFCOUNTING(Visitor);
};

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
  bool Set(const std::string& url, const CefCookie& cookie) {
    CefRefPtr<SetCallback> callback = new SetCallback();
    EXPECT_TRUE(manager_->SetCookie(url, cookie, callback));
    EXPECT_TRUE(callback->Wait());
    EXPECT_TRUE(callback->on_io());
    return callback->success();
  }

  void VisitAll(Visitor::Record* record, int stop_after = -1, const std::string& delete_name = "") {
    ASSERT_TRUE(manager_->VisitAllCookies(new Visitor(record, stop_after, delete_name)));
    ASSERT_TRUE(WaitUntil([record] { return record->released.load(); }));
  }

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
  EXPECT_TRUE(manager.get() == manager_.get());
  ASSERT_TRUE(ready->Wait(true));
  EXPECT_TRUE(ready->on_ui());
}

TEST_F(CookieManagerTest, SessionCookiesAsTheLauncherSetsThem) {
  ASSERT_TRUE(Set("https://room.example.com:8443", SessionCookie("PHPSESSID", "example.com")));
  ASSERT_TRUE(Set("https://room.example.com:8443", SessionCookie("JSESSIONID", "")));
  CefRefPtr<DoneCallback> flushed = new DoneCallback();
  ASSERT_TRUE(manager_->FlushStore(flushed));
  ASSERT_TRUE(flushed->Wait());
  EXPECT_TRUE(flushed->on_io());

  Visitor::Record record;
  VisitAll(&record);
  ASSERT_EQ(2U, record.cookies.size());
  EXPECT_TRUE(record.all_on_io);
  EXPECT_EQ((std::vector<int>{0, 1}), record.counts);
  EXPECT_EQ(2, record.total);
  // By domain: the domain cookie, then the host-only one.
  const CefCookie& domain = record.cookies[0];
  EXPECT_EQ("PHPSESSID", domain.name.ToString());
  EXPECT_EQ(".example.com", domain.domain.ToString());
  EXPECT_EQ("token \xE4\xB8\xAD", domain.value.ToString());
  EXPECT_TRUE(domain.has_expires);
  EXPECT_EQ(10422432000LL, static_cast<long long>(domain.expires.GetTimeT()));
  EXPECT_TRUE(domain.creation.IsValid());
  const CefCookie& host = record.cookies[1];
  EXPECT_EQ("room.example.com", host.domain.ToString());

  EXPECT_EQ("PHPSESSID=token \xE4\xB8\xAD",
            cef_testing::CookieHeaderFor("http://www.example.com/page"));
  EXPECT_EQ("PHPSESSID=token \xE4\xB8\xAD; JSESSIONID=token \xE4\xB8\xAD",
            cef_testing::CookieHeaderFor("https://room.example.com/"));
}

TEST_F(CookieManagerTest, RefusedCookiesStillCallBack) {
  const struct {
    const char* what;
    const char* url;
    CefCookie cookie;
  } kCases[] = {
      {"unsupported scheme", "ftp://example.com/", SessionCookie("a", "")},
      {"domain of another site", "http://example.com/", SessionCookie("a", "other.com")},
      {"domain below the host", "http://example.com/", SessionCookie("a", "www.example.com")},
      {"no URL", "", SessionCookie("a", "")},
      {"empty name", "http://example.com/", SessionCookie("", "")},
      {"semicolon in value", "http://example.com/", [] {
         CefCookie cookie = SessionCookie("a", "");
         cookie.value = "x;y";
         return cookie;
       }()},
      {"secure over http", "http://example.com/", [] {
         CefCookie cookie = SessionCookie("a", "");
         cookie.secure = true;
         return cookie;
       }()},
      {"expiry that is no time", "http://example.com/", [] {
         CefCookie cookie = SessionCookie("a", "");
         cookie.expires = CefTime();
         return cookie;
       }()},
      {"relative path", "http://example.com/", [] {
         CefCookie cookie = SessionCookie("a", "");
         cookie.path = "dir";
         return cookie;
       }()},
  };
  for (const auto& test : kCases) {
    EXPECT_FALSE(Set(test.url, test.cookie)) << test.what;
  }
  EXPECT_TRUE(cef_testing::StoredCookies().empty());
}

TEST_F(CookieManagerTest, SupportedSchemesAreReadBackAndApplied) {
  EXPECT_EQ((std::vector<std::string>{"http", "https"}), cef_testing::CookieSchemes());
  CefRefPtr<DoneCallback> done = new DoneCallback();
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

  for (bool include_http_only : {false, true}) {
    Visitor::Record record;
    ASSERT_TRUE(manager_->VisitUrlCookies("http://example.com/x", include_http_only,
                                          new Visitor(&record)));
    ASSERT_TRUE(WaitUntil([&record] { return record.released.load(); }));
    EXPECT_EQ(include_http_only ? 2U : 1U, record.cookies.size());
    EXPECT_TRUE(record.all_on_io);
  }
}

TEST_F(CookieManagerTest, VisitorsDeleteAndStop) {
  for (const char* name : {"a", "b", "c", "d"}) ASSERT_TRUE(Set("http://example.com/", SessionCookie(name, "")));
  Visitor::Record first;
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
  EXPECT_EQ(2, Delete("http://example.com/", "a"));
  EXPECT_EQ(0, Delete("not a url", ""));
  EXPECT_EQ(1, Delete("http://www.example.com/", ""));
  EXPECT_EQ(1, Delete("", ""));
  EXPECT_TRUE(cef_testing::StoredCookies().empty());
}

TEST_F(CookieManagerTest, FlushWritesOnlyPersistentCookiesWithMode0600) {
  ASSERT_TRUE(Set("http://example.com/", SessionCookie("kept", "")));
  CefCookie session = SessionCookie("session", "");
  session.has_expires = false;
  ASSERT_TRUE(Set("http://example.com/", session));
  CefRefPtr<DoneCallback> flushed = new DoneCallback();
  ASSERT_TRUE(manager_->FlushStore(flushed));
  ASSERT_TRUE(flushed->Wait());

  const std::string file = cef_testing::CookieFilePath(folder_.path());
  struct stat info;
  ASSERT_EQ(0, stat(file.c_str(), &info));
  EXPECT_EQ(0600U, info.st_mode & 0777);
  const std::string text = services_test::ReadFile(file);
  EXPECT_NE(std::string::npos, text.find("\"kept\""));
  EXPECT_EQ(std::string::npos, text.find("\"session\""));
}

// Loader threads read and feed the store while the manager works on the IO
// thread.
TEST_F(CookieManagerTest, StoreTakesLoaderAndManagerAtOnce) {
  std::vector<std::thread> loaders;
  for (int t = 0; t < 3; ++t) {
    loaders.emplace_back([t] {
      const std::string url = "http://site" + std::to_string(t) + ".example/";
      for (int i = 0; i < 200; ++i) {
        cef_testing::StoreResponseCookies(url, {"n" + std::to_string(i % 7) + "=" + std::to_string(i) +
                                                "; Max-Age=600"});
        cef_testing::CookieHeaderFor(url);
      }
    });
  }
  for (int i = 0; i < 50; ++i) {
    manager_->SetCookie("http://site0.example/", SessionCookie("m" + std::to_string(i), ""), nullptr);
    manager_->FlushStore(nullptr);
  }
  Visitor::Record record;
  VisitAll(&record);
  for (std::thread& loader : loaders) loader.join();
  EXPECT_EQ("n0=196", cef_testing::CookieHeaderFor("http://site1.example/").substr(0, 6));
  Visitor::Record after;
  VisitAll(&after);
  EXPECT_EQ(3U * 7U + 50U, after.cookies.size());
}

}  // namespace
