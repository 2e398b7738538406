/*
 * Turns a JSON query from the "/drm" page into a registration of the folder it names. The handler
 * checks the message and answers a malformed one itself with code 1. Otherwise it gives the page's
 * callback to a CdmCallback, which answers later with an empty success, or with code 2 and the
 * framework's error text.
 */
#include "drm_test.h"

#include <string>

#include "include/cef_parser.h"
#include "include/cef_web_plugin.h"
#include "test_runner.h"

namespace client {
namespace drm_test {

namespace {

const char kTestUrlPath[] = "/drm";
const char kWidevineCdmPathKey[] = "widevine_cdm_path";
const int kMessageFormatError = 1;
const int kCdmRegistrationError = 2;

// Answers the page once the framework has the outcome.
class CdmCallback : public CefRegisterCdmCallback {
 public:
  explicit CdmCallback(CefRefPtr<CefMessageRouterBrowserSide::Callback> callback)
      : callback_(callback) {}

  void OnCdmRegistrationComplete(cef_cdm_registration_error_t result,
                                 const CefString& error_message) override {
    // Cleared after the first answer, so a repeated completion does nothing.
    if (!callback_) return;
    if (result == CEF_CDM_REGISTRATION_ERROR_NONE)
      callback_->Success("");
    else
      callback_->Failure(kCdmRegistrationError, error_message);
    callback_ = nullptr;
  }

 private:
  CefRefPtr<CefMessageRouterBrowserSide::Callback> callback_;
  IMPLEMENT_REFCOUNTING(CdmCallback);
};

class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int64, const CefString& request,
               bool, CefRefPtr<Callback> callback) override {
    if (!frame || !test_runner::IsTestURL(frame->GetURL().ToString(), kTestUrlPath)) return false;
    CefRefPtr<CefValue> value = CefParseJSON(request, JSON_PARSER_RFC);
    // Valid JSON of another kind, such as [1], is refused here too, since the keys are looked up
    // in a dictionary.
    if (!value || value->GetType() != VTYPE_DICTIONARY) {
      callback->Failure(kMessageFormatError, "Incorrect message format");
      return true;
    }
    CefRefPtr<CefDictionaryValue> message = value->GetDictionary();
    // The type is tested before the read, so {"widevine_cdm_path":5} gets this message and not the
    // one for an empty path.
    if (!message->HasKey(kWidevineCdmPathKey) ||
        message->GetType(kWidevineCdmPathKey) != VTYPE_STRING) {
      callback->Failure(kMessageFormatError,
                        std::string("Missing or incorrectly formatted message key: ") +
                            kWidevineCdmPathKey);
      return true;
    }
    const CefString path = message->GetString(kWidevineCdmPathKey);
    // The key is there but holds "", which is reported apart from a missing key.
    if (path.empty()) {
      callback->Failure(kMessageFormatError, "Empty widevine CDM path");
      return true;
    }
    // The framework only records the folder; nothing from it is loaded.
    CefRegisterWidevineCdm(path, new CdmCallback(callback));
    return true;
  }
};

}  // namespace

void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  handlers.insert(new Handler());
}

}  // namespace drm_test
}  // namespace client
