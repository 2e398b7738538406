// Starts the framework over a cache folder, runs cookie commands in order,
// and shuts down, so that two runs make a restart:
//   cookie_tool CACHE [set URL NAME VALUE persistent|session|httponly]... [list]
// "persistent" and "httponly" cookies expire in 2300; "list" prints one
// "name=value domain" line per stored cookie. Exits 0 when every step worked.
#include <atomic>
#include <iostream>
#include <string>

#include "ServicesTestSupport.h"
#include "include/cef_app.h"
#include "include/cef_cookie.h"
#include "testing/CefTestingLibraryLoader.h"
#include "testing/ServicesTestHooks.h"

namespace {

class SetDone : public CefSetCookieCallback {
 public:
  void OnComplete(bool success) override {
    success_ = success;
    done_ = true;
  }
  bool Wait() { return services_test::WaitUntil([this] { return done_.load(); }, true); }
  bool success() const { return success_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> success_{false};
  IMPLEMENT_REFCOUNTING(SetDone);
};

bool Set(CefRefPtr<CefCookieManager> manager, char** args) {
  const std::string kind = args[3];
  CefCookie cookie;
  cookie.name = args[1];
  cookie.value = args[2];
  cookie.path = "/";
  cookie.httponly = kind == "httponly";
  cookie.has_expires = kind != "session";
  cookie.expires.year = 2300;
  cookie.expires.month = 4;
  cookie.expires.day_of_month = 11;
  CefRefPtr<SetDone> done = new SetDone();
  return manager->SetCookie(args[0], cookie, done) && done->Wait() && done->success();
}

int Run(int argc, char** argv, CefRefPtr<CefCookieManager> manager) {
  for (int i = 2; i < argc;) {
    const std::string command = argv[i];
    if (command == "set" && i + 4 < argc) {
      if (!Set(manager, argv + i + 1)) {
        std::cout << "set " << argv[i + 2] << " failed\n";
        return 1;
      }
      i += 5;
    } else if (command == "list") {
      for (const CefCookie& cookie : cef_testing::StoredCookies()) {
        std::cout << cookie.name.ToString() << "=" << cookie.value.ToString() << " "
                  << cookie.domain.ToString() << "\n";
      }
      ++i;
    } else {
      std::cout << "unknown command " << command << "\n";
      return 2;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // Never deleted, and reachable to the end: the framework stays mapped until
  // the process exits.
  static CefTestingLibraryLoader* loader = new CefTestingLibraryLoader();
  if (!loader->LoadFrom(CEF_FRAMEWORK_LIBRARY_PATH)) return 3;
  CefSettings settings;
  settings.no_sandbox = 1;
  settings.cache_path = argv[1];
  if (!CefInitialize(CefMainArgs(1, argv), settings, nullptr, nullptr)) return 4;
  CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr);
  const int status = manager ? Run(argc, argv, manager) : 5;
  manager = nullptr;
  CefShutdown();
  return status;
}
