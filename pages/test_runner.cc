#include "test_runner.h"

#include <cstdlib>

#include "MainMessageLoop.h"
#include "ResourceUtil.h"
#include "RootWindow.h"
#include "easylogging++.h"
#include "include/base/cef_bind.h"
#include "include/cef_parser.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace client {
namespace test_runner {

namespace {

const char kTestOrigin[] = "http://tests/";
const char kPrompt[] = "Prompt.";
const char kPromptFPS[] = "FPS";
const char kPromptDSF[] = "DSF";

void SetDSFOnMainThread(CefRefPtr<CefBrowser> browser, float scale_factor) {
  scoped_refptr<RootWindow> window = RootWindow::GetForBrowser(browser->GetIdentifier());
  if (window) window->SetDeviceScaleFactor(scale_factor);
}

// Answers of the page's prompts: "Prompt." + kind + ":" + answer, "null"
// when the user cancelled.
class PromptHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, int64, const CefString& request,
               bool, CefRefPtr<Callback> callback) override {
    const std::string text = request.ToString();
    const size_t prefix = sizeof(kPrompt) - 1;
    if (text.compare(0, prefix, kPrompt) != 0) return false;
    const size_t colon = text.find(':', prefix);
    if (colon == std::string::npos) return false;
    const std::string kind = text.substr(prefix, colon - prefix);
    const std::string answer = text.substr(colon + 1);
    if (answer != "null") Apply(browser, kind, answer);
    callback->Success("");
    return true;
  }

 private:
  static void Apply(CefRefPtr<CefBrowser> browser, const std::string& kind,
                    const std::string& answer) {
    if (kind == kPromptDSF) {
      const float scale_factor = static_cast<float>(std::atof(answer.c_str()));
      MAIN_POST_CLOSURE(base::Bind(&SetDSFOnMainThread, browser, scale_factor));
    } else if (kind == kPromptFPS) {
      // Off-screen frame rates cannot be changed on a running browser here.
      LOG(INFO) << "frame rate prompt answered: " << std::atoi(answer.c_str());
    }
  }
};

}  // namespace

void RegisterSchemeHandlers() {}

// The test pages are not built yet; a chosen test does nothing.
void RunTest(CefRefPtr<CefBrowser>, int) {}

std::string RequestUrlFilter(const std::string& url) {
  const std::string origin = kTestOrigin;
  if (url.compare(0, origin.size(), origin) != 0) return url;
  size_t suffix = url.find('?');
  if (suffix == std::string::npos) suffix = url.find('#');
  if (suffix == std::string::npos) suffix = url.size();
  const std::string base = url.substr(0, suffix);
  const size_t slash = base.rfind('/');
  if (slash == std::string::npos) return url;
  if (base.find('.', slash) != std::string::npos) return url;
  return base + ".html" + url.substr(suffix);
}

void SetupResourceManager(CefRefPtr<CefResourceManager> resource_manager) {
  if (!resource_manager) return;
  if (!CefCurrentlyOn(TID_IO)) {
    if (CefPostTask(TID_IO, base::Bind(&SetupResourceManager, resource_manager))) return;
  }
  resource_manager->SetUrlFilter(base::Bind(&RequestUrlFilter));
  std::string resource_dir;
  if (GetResourceDir(resource_dir))
    resource_manager->AddDirectoryProvider(kTestOrigin, resource_dir, 100, std::string());
}

void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  handlers.insert(new PromptHandler());
}

std::string GetErrorString(cef_errorcode_t code) {
  struct Name {
    cef_errorcode_t code;
    const char* text;
  };
#define ERROR_NAME(name) {name, #name}
  static const Name kNames[] = {
      ERROR_NAME(ERR_NONE),
      ERROR_NAME(ERR_FAILED),
      ERROR_NAME(ERR_ABORTED),
      ERROR_NAME(ERR_INVALID_ARGUMENT),
      ERROR_NAME(ERR_INVALID_HANDLE),
      ERROR_NAME(ERR_FILE_NOT_FOUND),
      ERROR_NAME(ERR_TIMED_OUT),
      ERROR_NAME(ERR_FILE_TOO_BIG),
      ERROR_NAME(ERR_UNEXPECTED),
      ERROR_NAME(ERR_ACCESS_DENIED),
      ERROR_NAME(ERR_NOT_IMPLEMENTED),
      ERROR_NAME(ERR_CONNECTION_CLOSED),
      ERROR_NAME(ERR_CONNECTION_RESET),
      ERROR_NAME(ERR_CONNECTION_REFUSED),
      ERROR_NAME(ERR_CONNECTION_ABORTED),
      ERROR_NAME(ERR_CONNECTION_FAILED),
      ERROR_NAME(ERR_NAME_NOT_RESOLVED),
      ERROR_NAME(ERR_INTERNET_DISCONNECTED),
      ERROR_NAME(ERR_SSL_PROTOCOL_ERROR),
      ERROR_NAME(ERR_ADDRESS_INVALID),
      ERROR_NAME(ERR_ADDRESS_UNREACHABLE),
      ERROR_NAME(ERR_CERT_COMMON_NAME_INVALID),
      ERROR_NAME(ERR_CERT_DATE_INVALID),
      ERROR_NAME(ERR_CERT_AUTHORITY_INVALID),
      ERROR_NAME(ERR_CERT_CONTAINS_ERRORS),
      ERROR_NAME(ERR_CERT_NO_REVOCATION_MECHANISM),
      ERROR_NAME(ERR_CERT_UNABLE_TO_CHECK_REVOCATION),
      ERROR_NAME(ERR_CERT_REVOKED),
      ERROR_NAME(ERR_CERT_INVALID),
      ERROR_NAME(ERR_INVALID_URL),
      ERROR_NAME(ERR_DISALLOWED_URL_SCHEME),
      ERROR_NAME(ERR_UNKNOWN_URL_SCHEME),
      ERROR_NAME(ERR_TOO_MANY_REDIRECTS),
      ERROR_NAME(ERR_UNSAFE_REDIRECT),
      ERROR_NAME(ERR_EMPTY_RESPONSE),
      ERROR_NAME(ERR_RESPONSE_HEADERS_TOO_BIG),
  };
#undef ERROR_NAME
  for (const Name& name : kNames) {
    if (name.code == code) return name.text;
  }
  return "UNKNOWN";
}

std::string GetDataURI(const std::string& data, const std::string& mime_type) {
  return "data:" + mime_type + ";base64," +
         CefURIEncode(CefBase64Encode(data.data(), data.size()), false).ToString();
}

}  // namespace test_runner
}  // namespace client
