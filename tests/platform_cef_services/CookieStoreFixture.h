// Each cookie test starts from an empty store of its own folder, keeping
// cookies for http and https.
#pragma once

#include <string>
#include <vector>

#include "CookieEnvironment.h"
#include "ServicesTestSupport.h"
#include "gtest/gtest.h"
#include "include/cef_cookie.h"
#include "testing/ServicesTestHooks.h"

namespace services_test {

class CookieStoreFixture : public testing::Test {
 protected:
  void SetUp() override {
    manager_ = CefCookieManager::GetGlobalManager(nullptr);
    ASSERT_TRUE(manager_);
    manager_->SetSupportedSchemes({"http", "https"}, nullptr);
    cef_testing::ReloadCookieStore(folder_.path());
    ASSERT_TRUE(cef_testing::StoredCookies().empty());
  }

  // Back to the program's own folder, which the shutdown flush writes.
  void TearDown() override { cef_testing::ReloadCookieStore(CacheDir()); }

  const CefCookie* Find(const std::string& name) {
    stored_ = cef_testing::StoredCookies();
    for (const CefCookie& cookie : stored_) {
      if (cookie.name.ToString() == name) return &cookie;
    }
    return nullptr;
  }

  TempDir folder_;
  CefRefPtr<CefCookieManager> manager_;
  std::vector<CefCookie> stored_;
};

}  // namespace services_test
