/*
 * Checks that registering a Widevine CDM records its path and reports an outcome through the
 * callback. CdmCallback keeps what it was told, and the tests wait for it before they look. Both
 * outcomes are errors: not supported for a path that is recorded, incorrect contents for an empty
 * one.
 */
#include <atomic>
#include <string>

#include "ServicesTestSupport.h"
#include "gtest/gtest.h"
#include "include/cef_task.h"
#include "include/cef_web_plugin.h"
#include "testing/ServicesTestHooks.h"

namespace {

class CdmCallback : public CefRegisterCdmCallback {
 public:
  void OnCdmRegistrationComplete(cef_cdm_registration_error_t result,
                                 const CefString& error_message) override {
    result_ = result;
    message_ = error_message.ToString();
    on_ui_ = CefCurrentlyOn(TID_UI);
    // Set last: the fields above are plain, so they may be read only after Wait has seen this
    // flag.
    done_ = true;
  }
  bool Wait() { return services_test::WaitUntil([this] { return done_.load(); }, true); }

  cef_cdm_registration_error_t result_ = CEF_CDM_REGISTRATION_ERROR_NONE;
  std::string message_;
  bool on_ui_ = false;

 private:
  std::atomic<bool> done_{false};
  IMPLEMENT_REFCOUNTING(CdmCallback);
};

TEST(WidevineTest, RegistrationIsRecordedAndReportedUnsupported) {
  CefRefPtr<CdmCallback> callback = new CdmCallback();
  CefRegisterWidevineCdm("/opt/cdm folder", callback);
  ASSERT_TRUE(callback->Wait());
  EXPECT_EQ(CEF_CDM_REGISTRATION_ERROR_NOT_SUPPORTED, callback->result_);
  EXPECT_FALSE(callback->message_.empty());
  EXPECT_TRUE(callback->on_ui_);
  EXPECT_EQ("/opt/cdm folder", cef_testing::WidevineCdmPath());

  // The callback is optional, and a later path replaces the earlier one.
  CefRegisterWidevineCdm("/opt/other", nullptr);
  EXPECT_EQ("/opt/other", cef_testing::WidevineCdmPath());
}

TEST(WidevineTest, AnEmptyPathIsRefused) {
  // Records a known path first, so that a refusal can be told from an overwrite.
  CefRegisterWidevineCdm("/opt/kept", nullptr);
  CefRefPtr<CdmCallback> callback = new CdmCallback();
  CefRegisterWidevineCdm("", callback);
  ASSERT_TRUE(callback->Wait());
  EXPECT_EQ(CEF_CDM_REGISTRATION_ERROR_INCORRECT_CONTENTS, callback->result_);
  EXPECT_EQ("/opt/kept", cef_testing::WidevineCdmPath());
}

}  // namespace
