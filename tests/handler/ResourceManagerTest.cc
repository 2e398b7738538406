// The resource manager's provider order and the test origin's URL filter.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "gtest/gtest.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_resource_manager.h"
#include "test_runner.h"

namespace {

// Appends its name to a shared log each time it is asked, then claims the request when the URL
// contains that name. Because declining providers log too, the log shows who was asked and in
// which order, not just who won.
class Claims : public CefResourceManager::Provider {
 public:
  Claims(const std::string& name, std::string* log) : name_(name), log_(log) {}
  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    *log_ += name_;
    if (request->url().find(name_) == std::string::npos) return false;
    request->ContinueWithFile(name_);
    return true;
  }

 private:
  const std::string name_;
  // Not owned. The test declares the log before the manager that holds the providers, so the log
  // is destroyed after the test's own reference to the manager.
  std::string* log_;
};

// Both pointers refer to objects that live in OnIO's stack frame and its caller, so nothing here
// may touch them after set_value lets OnIO return.
void RunAndSignal(const std::function<void()>* work, std::promise<void>* done) {
  (*work)();
  done->set_value();
}

// Runs `work` on the IO thread, after the configuration calls posted there.
void OnIO(const std::function<void()>& work) {
  std::promise<void> done;
  // On failure ASSERT_TRUE returns from OnIO, which avoids waiting for a signal that no task would
  // give.
  ASSERT_TRUE(CefPostTask(TID_IO, base::Bind(&RunAndSignal, &work, &done)));
  done.get_future().wait();
}

TEST(ResourceManagerTest, ProvidersAreAskedInAscendingOrderUntilOneClaims) {
  std::string log;
  scoped_refptr<CefResourceManager> manager = new CefResourceManager();
  // Added first but with order 100, so it must still be asked after the two providers of order 0.
  manager->AddProvider(new Claims("c", &log), 100, "late");
  manager->AddProvider(new Claims("a", &log), 0, "");
  manager->AddProvider(new Claims("b", &log), 0, "");  // after "a": same order
  manager->AddProvider(nullptr, 0, "");

  OnIO([&] {
    // "a" is asked and declines, "b" finds its name in the URL and claims, and "c" is not reached,
    // hence the log "ab".
    scoped_refptr<CefResourceManager::Request> claimed = manager->Resolve("http://x/b", nullptr);
    ASSERT_TRUE(claimed);
    EXPECT_EQ("b", claimed->file_path());
    EXPECT_EQ("ab", log);

    log.clear();
    EXPECT_FALSE(manager->Resolve("http://x/none", nullptr));
    EXPECT_EQ("abc", log);
  });

  manager->RemoveProviders("late");
  // The URL contains "c", so a null result shows that the provider tagged "late" is gone.
  OnIO([&] { EXPECT_FALSE(manager->Resolve("http://x/c", nullptr)); });
}

TEST(ResourceManagerTest, DirectoryProviderServesOnlyFilesBelowItsFolder) {
  // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/vantir-resources-XXXXXX";
  const std::string dir = mkdtemp(pattern);
  std::ofstream(dir + "/page.html") << "x";
  // The file exists on disk, so its refusal below cannot be mistaken for a missing file.
  std::ofstream(dir + "/ProductConfig.xml") << "<secret/>";
  ::mkdir((dir + "/sub").c_str(), 0700);
  scoped_refptr<CefResourceManager> manager = new CefResourceManager();
  manager->AddDirectoryProvider("http://tests/", dir, 100, "");

  // Served: the page's file. Refused: claimed with a "Not Found" answer, so
  // it reaches no other provider. Neither: left to the next provider.
  enum Outcome { kServed, kRefused, kLeft };
  struct Case {
    const char* url;
    Outcome outcome;
  };
  // %70 decodes to "p", and "sub/.." stays inside the folder, so both name page.html. The refused
  // "..%2f" forms show that escapes are decoded before the path is judged.
  const Case cases[] = {
      {"http://tests/page.html", kServed},
      {"http://tests/page.html?q=1", kServed},
      {"http://tests/sub/../page.html", kServed},
      {"http://tests/%70age.html", kServed},
      {"http://tests/missing.html", kLeft},
      {"http://tests/", kRefused},
      {"http://tests/../page.html", kRefused},
      {"http://tests/%2e%2e/page.html", kRefused},
      {"http://tests/%2E%2E%2Fpage.html", kRefused},
      {"http://tests/sub/..%2f..%2fpage.html", kRefused},
      {"http://tests/ProductConfig.xml", kRefused},
      {"http://tests/sub/..%2FProductConfig.xml", kRefused},
      {"http://tests/page.html%00.png", kRefused},
      {"http://other/page.html", kLeft},
  };
  OnIO([&] {
    for (const Case& c : cases) {
      scoped_refptr<CefResourceManager::Request> claimed = manager->Resolve(c.url, nullptr);
      const Outcome outcome =
          !claimed ? kLeft : (claimed->file_path().empty() ? kRefused : kServed);
      EXPECT_EQ(c.outcome, outcome) << c.url;
      if (outcome == kServed) {
        EXPECT_EQ(dir + "/page.html", claimed->file_path());
      }
      if (outcome == kRefused) {
        EXPECT_TRUE(claimed->handler()) << c.url;
      }
    }
  });
}

// The extension goes at the end of the path, before any query or fragment: "dialogs?x=1#top"
// becomes "dialogs.html?x=1#top". A path with an extension, or another host, passes unchanged.
TEST(ResourceManagerTest, TestOriginAddressesWithoutExtensionGetHtml) {
  struct Case {
    const char* url;
    const char* seen;
  };
  const Case cases[] = {
      {"http://tests/request", "http://tests/request.html"},
      {"http://tests/dialogs?x=1#top", "http://tests/dialogs.html?x=1#top"},
      {"http://tests/a#frag", "http://tests/a.html#frag"},
      {"http://tests/logo.png", "http://tests/logo.png"},
      {"http://other/request", "http://other/request"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.seen, client::test_runner::RequestUrlFilter(c.url));
}

}  // namespace
