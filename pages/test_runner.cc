#include "test_runner.h"

#include <cstdlib>

#include "MainContext.h"
#include "MainMessageLoop.h"
#include "ResourceUtil.h"
#include "RootWindow.h"
#include "RootWindowManager.h"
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

struct ErrorName {
  cef_errorcode_t code;
  const char* name;
};

#define ERROR_NAME(code) {code, #code}
const ErrorName kErrorNames[] = {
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
    ERROR_NAME(ERR_SSL_CLIENT_AUTH_CERT_NEEDED),
    ERROR_NAME(ERR_TUNNEL_CONNECTION_FAILED),
    ERROR_NAME(ERR_NO_SSL_VERSIONS_ENABLED),
    ERROR_NAME(ERR_SSL_VERSION_OR_CIPHER_MISMATCH),
    ERROR_NAME(ERR_SSL_RENEGOTIATION_REQUESTED),
    ERROR_NAME(ERR_CERT_COMMON_NAME_INVALID),
    ERROR_NAME(ERR_CERT_DATE_INVALID),
    ERROR_NAME(ERR_CERT_AUTHORITY_INVALID),
    ERROR_NAME(ERR_CERT_CONTAINS_ERRORS),
    ERROR_NAME(ERR_CERT_NO_REVOCATION_MECHANISM),
    ERROR_NAME(ERR_CERT_UNABLE_TO_CHECK_REVOCATION),
    ERROR_NAME(ERR_CERT_REVOKED),
    ERROR_NAME(ERR_CERT_INVALID),
    ERROR_NAME(ERR_CERT_END),
    ERROR_NAME(ERR_INVALID_URL),
    ERROR_NAME(ERR_DISALLOWED_URL_SCHEME),
    ERROR_NAME(ERR_UNKNOWN_URL_SCHEME),
    ERROR_NAME(ERR_TOO_MANY_REDIRECTS),
    ERROR_NAME(ERR_UNSAFE_REDIRECT),
    ERROR_NAME(ERR_UNSAFE_PORT),
    ERROR_NAME(ERR_INVALID_RESPONSE),
    ERROR_NAME(ERR_INVALID_CHUNKED_ENCODING),
    ERROR_NAME(ERR_METHOD_NOT_SUPPORTED),
    ERROR_NAME(ERR_UNEXPECTED_PROXY_AUTH),
    ERROR_NAME(ERR_EMPTY_RESPONSE),
    ERROR_NAME(ERR_RESPONSE_HEADERS_TOO_BIG),
    ERROR_NAME(ERR_CACHE_MISS),
    ERROR_NAME(ERR_INSECURE_RESPONSE),
};
#undef ERROR_NAME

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

std::string GetDataURI(const std::string& data, const std::string& mime_type) {
  return "data:" + mime_type + ";base64," +
         CefURIEncode(CefBase64Encode(data.data(), data.size()), false).ToString();
}

std::string GetErrorString(cef_errorcode_t code) {
  for (const ErrorName& entry : kErrorNames) {
    if (entry.code == code) return entry.name;
  }
  return "UNKNOWN";
}

std::string EscapeForScriptString(const std::string& text) {
  // Line separator and paragraph separator end a script line too.
  static const struct {
    const char* raw;
    const char* escaped;
  } kMultiByte[] = {{"\xE2\x80\xA8", "\\u2028"}, {"\xE2\x80\xA9", "\\u2029"}};
  std::string out;
  out.reserve(text.size() + 8);
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    bool replaced = false;
    for (const auto& entry : kMultiByte) {
      if (text.compare(i, 3, entry.raw) == 0) {
        out += entry.escaped;
        i += 2;
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void Alert(CefRefPtr<CefBrowser> browser, const std::string& message) {
  if (!browser) return;
  if (browser->GetHost()->GetExtension()) {
    MainContext* context = MainContext::Get();
    browser = context ? context->GetRootWindowManager()->GetActiveBrowser() : nullptr;
    if (!browser) return;
  }
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  if (!frame) return;
  frame->ExecuteJavaScript("alert('" + EscapeForScriptString(message) + "');", frame->GetURL(),
                           0);
}

void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  handlers.insert(new PromptHandler());
}

}  // namespace test_runner
}  // namespace client
