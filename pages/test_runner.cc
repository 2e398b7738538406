/*
 * Runs the commands of the Tests menu and supplies the pieces the test pages rely on: request
 * rewriting, a request dump, prompts, alerts and text escaping. A menu id is looked up in one
 * table of functions, each taking the browser it acts on. Commands that need a value run a script
 * prompt in the page; its answer returns through the message router to a handler that accepts it
 * only if a matching prompt was recorded beforehand. Page loads on the test origin pass a URL
 * filter first, then the dump provider, then the resource folder. Functions bound to one thread
 * post themselves there and return.
 */
#include "test_runner.h"

#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <climits>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "MainContext.h"
#include "MainMessageLoop.h"
#include "PluginInfoVisitor.h"
#include "ResourceUtil.h"
#include "RootWindow.h"
#include "RootWindowConfig.h"
#include "RootWindowManager.h"
#include "TestFileCommands.h"
#include "binding_test.h"
#include "dialog_test.h"
#include "drm_test.h"
#include "preferences_test.h"
#include "response_filter_test.h"
#include "scheme_test.h"
#include "server_test.h"
#include "urlrequest_test.h"
#include "window_test.h"
#include "easylogging++.h"
#include "include/base/cef_bind.h"
#include "include/cef_parser.h"
#include "include/cef_string_visitor.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "include/wrapper/cef_helpers.h"
#include "include/wrapper/cef_stream_resource_handler.h"

namespace client {
namespace test_runner {

namespace {

const char kTestHost[] = "tests";
const char kLocalHost[] = "localhost";
const char kTestOrigin[] = "http://tests/";
const char kPrompt[] = "Prompt.";
const char kPromptFPS[] = "FPS";
const char kPromptDSF[] = "DSF";
// The page the pop-up command opens.
const char kPopupTestURL[] = "http://tests/other_tests";

// ---- Source and text views ----

// Shows the visited text as a generated page; the framework releases the
// visitor after its one Visit.
class Visitor : public CefStringVisitor {
 public:
  // `label` and `url` are kept as bare pointers and read later, when the text arrives, so they
  // must outlive the visitor; the callers here pass string literals.
  Visitor(CefRefPtr<CefBrowser> browser, const char* label, const char* url)
      : browser_(browser), label_(label), url_(url) {}

  void Visit(const CefString& string) override {
    std::string text = string.ToString();
    // The page is put together as markup, so angle brackets in the visited text have to become
    // entities or a page's source would be rendered instead of shown. The order of the two calls
    // does not matter, as neither replacement contains a bracket.
    text = ReplaceAll(ReplaceAll(text, "<", "&lt;"), ">", "&gt;");
    const std::string page = std::string("<html><body bgcolor=\"white\">") + label_ + "<pre>" +
                             text + "</pre></body></html>";
    browser_->GetMainFrame()->LoadString(page, url_);
  }

 private:
  static std::string ReplaceAll(std::string text, const std::string& from,
                                const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains `from` is not
    // replaced again and the loop ends. `from` must not be empty, since an empty string is found
    // at every position.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
    return text;
  }

  const CefRefPtr<CefBrowser> browser_;
  const char* const label_;
  const char* const url_;
  IMPLEMENT_REFCOUNTING(Visitor);
};

void RunGetSourceTest(CefRefPtr<CefBrowser> browser) {
  browser->GetMainFrame()->GetSource(new Visitor(browser, "Source:", "http://tests/getsource"));
}

void RunGetTextTest(CefRefPtr<CefBrowser> browser) {
  browser->GetMainFrame()->GetText(new Visitor(browser, "Text:", "http://tests/gettext"));
}

// ---- Prompts ----

// Prompts the runner started and not yet answered, by browser: only these
// answers are taken, each once, since the prompt runs in whatever page is
// shown. Main thread.
std::multimap<int, std::string>& PendingPrompts() {
  // Built on first use and shared by Prompt, which adds entries, and TakePendingPrompt, which
  // removes them. A multimap lets one browser wait for several answers at once, even two of the
  // same kind.
  static std::multimap<int, std::string> pending;
  return pending;
}

// Looks through the browser's own entries for one of this kind and removes just that one, so two
// open prompts of a kind accept two answers and a third is refused. The function returns right
// after the erase because the iterator is no longer valid then.
bool TakePendingPrompt(int browser_id, const std::string& kind) {
  auto range = PendingPrompts().equal_range(browser_id);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == kind) {
      PendingPrompts().erase(it);
      return true;
    }
  }
  return false;
}

void Prompt(CefRefPtr<CefBrowser> browser, const std::string& kind, const std::string& label,
            const std::string& default_value) {
  // Recorded before the script is sent, so that the answer finds its entry however soon it comes
  // back.
  PendingPrompts().emplace(browser->GetIdentifier(), kind);
  // For the kind "FPS" the page sends "Prompt.FPS:" followed by what the user typed. A cancelled
  // prompt yields null, which the script's string addition turns into "Prompt.FPS:null". The label
  // and default value go between single quotes as they are, so neither may hold a quote, a
  // backslash or a line break.
  const std::string script = std::string("window.cefQuery({'request': '") + kPrompt + kind +
                             ":' + prompt('" + label + "', '" + default_value + "')});";
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  frame->ExecuteJavaScript(script, frame->GetURL(), 0);
}

void PromptFPS(CefRefPtr<CefBrowser> browser) {
  // The frame rate used as the default value can only be read on the UI thread, so the function
  // posts itself there and starts over.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::Bind(&PromptFPS, browser));
    return;
  }
  Prompt(browser, kPromptFPS, "Enter FPS",
         std::to_string(browser->GetHost()->GetWindowlessFrameRate()));
}

// The rate browsers get by default.
int DefaultFrameRate() {
  // Asks the context to fill in a fresh settings object, so the result follows the application's
  // configuration and not the rate a particular browser has been changed to.
  CefBrowserSettings settings;
  if (MainContext* context = MainContext::Get()) context->PopulateBrowserSettings(&settings);
  return settings.windowless_frame_rate;
}

void PromptDSF(CefRefPtr<CefBrowser> browser) {
  // Root windows belong to the main thread, so the lookup and the scale factor query are both done
  // after moving there.
  if (!CURRENTLY_ON_MAIN_THREAD()) {
    MAIN_POST_CLOSURE(base::Bind(&PromptDSF, browser));
    return;
  }
  scoped_refptr<RootWindow> window = RootWindow::GetForBrowser(browser->GetIdentifier());
  if (!window) {
    LOG(WARNING) << "scale factor prompt: the browser has no window";
    return;
  }
  // A stream writes 1.5 as "1.5", where std::to_string would offer the user "1.500000".
  std::ostringstream value;
  value << window->GetDeviceScaleFactor();
  Prompt(browser, kPromptDSF, "Enter Device Scale Factor", value.str());
}

struct ErrorName {
  cef_errorcode_t code;
  const char* name;
};

// The macro builds number and text from the same token, so a name in the table cannot drift from
// its constant. It is undefined after the table to keep the short name out of the rest of the
// file.
#define ERROR_NAME(code) {code, #code}
// Searched from the front by GetErrorString. A code without a row here is reported as "UNKNOWN",
// so a new code needs only a new row.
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

// Looks the window up again instead of carrying it over from the prompt, because it may have
// closed while the user was typing; the answer is then dropped.
void SetDSFOnMainThread(CefRefPtr<CefBrowser> browser, float scale_factor) {
  scoped_refptr<RootWindow> window = RootWindow::GetForBrowser(browser->GetIdentifier());
  if (window) window->SetDeviceScaleFactor(scale_factor);
}

// Answers of the runner's prompts: "Prompt." + kind + ":" + answer, "null"
// when the user cancelled.
class PromptHandler : public CefMessageRouterBrowserSide::Handler {
 public:
  // Takes a request apart by position: in "Prompt.DSF:1.5" the prefix is 7 characters, the colon
  // is at 10, the kind is "DSF" and the answer "1.5". Returning false leaves the query to the
  // other handlers, which is why each check comes before anything is changed, and the pending
  // entry is taken last.
  bool OnQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>, int64, const CefString& request,
               bool, CefRefPtr<Callback> callback) override {
    const std::string text = request.ToString();
    const size_t prefix = sizeof(kPrompt) - 1;
    if (text.compare(0, prefix, kPrompt) != 0) return false;
    // The first colon after the prefix ends the kind, so an answer may contain colons itself.
    const size_t colon = text.find(':', prefix);
    if (colon == std::string::npos) return false;
    const std::string kind = text.substr(prefix, colon - prefix);
    if (!TakePendingPrompt(browser->GetIdentifier(), kind)) return false;
    const std::string answer = text.substr(colon + 1);
    // A cancelled prompt changes nothing, yet it has used up its pending entry and is still
    // answered with success, so the page's query is completed.
    if (answer != "null") Apply(browser, kind, answer);
    callback->Success("");
    return true;
  }

 private:
  static void Apply(CefRefPtr<CefBrowser> browser, const std::string& kind,
                    const std::string& answer) {
    if (kind == kPromptDSF) {
      const float scale_factor = static_cast<float>(std::atof(answer.c_str()));
      // The query does not arrive on the main thread for certain, and the window may only be
      // touched there, so the change is posted.
      MAIN_POST_CLOSURE(base::Bind(&SetDSFOnMainThread, browser, scale_factor));
    } else if (kind == kPromptFPS) {
      browser->GetHost()->SetWindowlessFrameRate(FrameRateOfAnswer(answer, DefaultFrameRate()));
    }
  }
};

// ---- Zoom, windows, pop-ups ----

void ModifyZoom(CefRefPtr<CefBrowser> browser, double delta) {
  // Reading the level and writing it back must happen together on the UI thread; posting the whole
  // step keeps quick repeated commands from working with an outdated level. Two steps of 0.5 from
  // level 0 end at 1.0.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::Bind(&ModifyZoom, browser, delta));
    return;
  }
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  host->SetZoomLevel(host->GetZoomLevel() + delta);
}

void RunNewWindowTest(CefRefPtr<CefBrowser> browser) {
  MainContext* context = MainContext::Get();
  if (!context || !context->GetRootWindowManager()) return;
  RootWindowConfig config;
  config.with_controls = true;
  // The new window uses the same rendering mode as the browser the command came from, off-screen
  // or windowed.
  config.with_osr = browser->GetHost()->IsWindowRenderingDisabled();
  context->GetRootWindowManager()->CreateRootWindow(config);
}

void RunPopupWindowTest(CefRefPtr<CefBrowser> browser) {
  browser->GetMainFrame()->ExecuteJavaScript(
      std::string("window.open('") + kPopupTestURL + "');", "about:blank", 0);
}

// ---- The request dump ----

// Answers the one address it was made for with the dump of the request.
class RequestDumpResourceProvider : public CefResourceManager::Provider {
 public:
  explicit RequestDumpResourceProvider(const std::string& url) : url_(url) {
    // An empty address could never be a request's address, so it is treated as a programming error
    // at construction.
    CHECK(!url_.empty());
  }

  bool OnRequest(scoped_refptr<CefResourceManager::Request> request) override {
    CEF_REQUIRE_IO_THREAD();
    // Returning false passes the request on to the next provider. The address compared here has
    // already been through RequestUrlFilter, so `url_` must be given in its filtered form, with
    // ".html".
    if (request->url() != url_ || !request->request()) return false;
    CefResponse::HeaderMap headers;
    CefRefPtr<CefStreamReader> stream = GetDumpResponse(request->request(), headers);
    // Once true is returned this provider is responsible for the request, so it must be continued
    // with a handler or it would stay open.
    request->Continue(new CefStreamResourceHandler(200, "OK", "text/html", headers, stream));
    return true;
  }

 private:
  const std::string url_;
};

// Exactly "http://tests" or "http://localhost", any port: a prefix test
// would also let "http://localhost.example" through.
bool IsTestOrigin(const std::string& origin) {
  for (const char* host : {kTestHost, kLocalHost}) {
    const std::string start = std::string("http://") + host;
    if (origin.compare(0, start.size(), start) != 0) continue;
    const std::string rest = origin.substr(start.size());
    if (rest.empty() || rest == "/") return true;
    if (rest[0] != ':') continue;
    const std::string port = rest.back() == '/' ? rest.substr(1, rest.size() - 2) : rest.substr(1);
    if (!port.empty() && port.size() <= 5 &&
        port.find_first_not_of("0123456789") == std::string::npos)
      return true;
  }
  return false;
}

std::string OriginOf(CefRefPtr<CefRequest> request) {
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  for (const auto& header : headers) {
    std::string name = header.first.ToString();
    // Header names are case-insensitive, so they are compared in lower case. The cast to unsigned
    // char is required because std::tolower is undefined for negative values, which a plain char
    // may hold.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "origin") return header.second.ToString();
  }
  return std::string();
}

// Adds nothing for a request without a body, so the dump then has no "Post Data:" heading. Files
// are listed by path and not read; elements of other types are passed over.
void AppendPostData(CefRefPtr<CefPostData> post_data, std::string& dump) {
  if (!post_data || post_data->GetElementCount() == 0) return;
  dump += "\nPost Data:";
  CefPostData::ElementVector elements;
  post_data->GetElements(elements);
  for (const CefRefPtr<CefPostDataElement>& element : elements) {
    if (element->GetType() == PDE_TYPE_BYTES) {
      dump += "\n\tBytes: ";
      const size_t size = element->GetBytesCount();
      if (size == 0) {
        dump += "(empty)";
      } else {
        std::string bytes(size, '\0');
        // GetBytes reports how many bytes it copied, and the string is cut to that so no zero
        // padding ends up in the dump.
        bytes.resize(element->GetBytes(size, &bytes[0]));
        dump += bytes;
      }
    } else if (element->GetType() == PDE_TYPE_FILE) {
      dump += "\n\tFile: " + element->GetFile().ToString();
    }
  }
}

// ---- Request ----

// A hand-built POST that the request dump answers.
void RunRequestTest(CefRefPtr<CefBrowser> browser) {
  CefRefPtr<CefRequest> request = CefRequest::Create();
  request->SetURL("http://tests/request");
  static const char kBody[] = "arg1=val1&arg2=val2";
  CefRefPtr<CefPostDataElement> element = CefPostDataElement::Create();
  // The size leaves out the literal's closing zero, so 19 bytes are sent.
  element->SetToBytes(sizeof(kBody) - 1, kBody);
  CefRefPtr<CefPostData> post_data = CefPostData::Create();
  post_data->AddElement(element);
  // No method is set anywhere: a request that carries post data defaults to POST.
  request->SetPostData(post_data);
  CefRequest::HeaderMap headers;
  headers.emplace("X-My-Header", "My Header Value");
  request->SetHeaderMap(headers);
  browser->GetMainFrame()->LoadRequest(request);
}

// ---- Commands ----

typedef void (*TestCommand)(CefRefPtr<CefBrowser> browser);

void OtherTests(CefRefPtr<CefBrowser> browser) {
  browser->GetMainFrame()->LoadURL("http://tests/other_tests");
}
void Print(CefRefPtr<CefBrowser> browser) { browser->GetHost()->Print(); }
void ZoomIn(CefRefPtr<CefBrowser> browser) { ModifyZoom(browser, 0.5); }
void ZoomOut(CefRefPtr<CefBrowser> browser) { ModifyZoom(browser, -0.5); }
void ZoomReset(CefRefPtr<CefBrowser> browser) { browser->GetHost()->SetZoomLevel(0.0); }
void Mute(CefRefPtr<CefBrowser> browser) { browser->GetHost()->SetAudioMuted(true); }
void Unmute(CefRefPtr<CefBrowser> browser) { browser->GetHost()->SetAudioMuted(false); }

// The single place that ties a menu id to its function, built on first use. A new command needs an
// id in the enum and an entry here; a function that has to run on a certain thread must move there
// itself, as RunTest calls it directly.
const std::map<int, TestCommand>& Commands() {
  static const std::map<int, TestCommand> commands = {
      {kGetSource, &RunGetSourceTest}, {kGetText, &RunGetTextTest},
      {kOtherTests, &OtherTests},      {kWindowNew, &RunNewWindowTest},
      {kWindowPopup, &RunPopupWindowTest}, {kPrint, &Print},
      {kZoomIn, &ZoomIn},              {kZoomOut, &ZoomOut},
      {kZoomReset, &ZoomReset},        {kSetScaleFactor, &PromptDSF},
      {kMuteAudio, &Mute},             {kUnmuteAudio, &Unmute},
      {kTracingBegin, &BeginTracing},  {kTracingEnd, &EndTracing},
      {kSetFPS, &PromptFPS},
      {kPrintToPdf, &PrintToPDF},
      {kRequest, &RunRequestTest},
      {kPluginInfo, &RunPluginInfoTest},
  };
  return commands;
}

}  // namespace

void RegisterSchemeHandlers() { scheme_test::RegisterSchemeHandlers(); }

void RunTest(CefRefPtr<CefBrowser> browser, int test_id) {
  if (!browser) return;
  const auto command = Commands().find(test_id);
  if (command == Commands().end()) {
    // An id within the menu's range but without an entry is logged, while any other id is ignored
    // silently because it belongs to something else. The bounds are the first and last enum
    // values, so a command added at either end must move them.
    if (test_id >= kGetSource && test_id <= kUnmuteAudio)
      LOG(WARNING) << "test command " << test_id << " is not available";
    return;
  }
  command->second(browser);
}

int FrameRateOfAnswer(const std::string& answer, int default_rate) {
  // Parsing stops at the first character that is not a digit: "60fps" gives 60, while "abc" gives
  // 0 and "-5" stays negative, and both of those fall back to the default. A number too large for
  // long long is limited to its maximum by strtoll and then to INT_MAX below.
  const long long value = std::strtoll(answer.c_str(), nullptr, 10);
  if (value <= 0) return default_rate;
  return static_cast<int>(std::min<long long>(INT_MAX, value));
}

std::string RequestUrlFilter(const std::string& url) {
  const std::string origin = kTestOrigin;
  if (url.compare(0, origin.size(), origin) != 0) return url;
  size_t suffix = url.find('?');
  if (suffix == std::string::npos) suffix = url.find('#');
  if (suffix == std::string::npos) suffix = url.size();
  const std::string base = url.substr(0, suffix);
  const size_t slash = base.rfind('/');
  if (slash == std::string::npos) return url;
  // The search for a dot starts at the last slash, so dots in the host or in a folder name do not
  // count as an extension.
  if (base.find('.', slash) != std::string::npos) return url;
  return base + ".html" + url.substr(suffix);
}

void SetupResourceManager(CefRefPtr<CefResourceManager> resource_manager) {
  if (!resource_manager) return;
  // Posts this same function to the IO thread; the bound reference keeps the manager alive until
  // the task has run.
  if (!CefCurrentlyOn(TID_IO)) {
    if (CefPostTask(TID_IO, base::Bind(&SetupResourceManager, resource_manager))) return;
  }
  resource_manager->SetUrlFilter(base::Bind(&RequestUrlFilter));
  // Lower order numbers are asked first, so the dump at 0 answers its address before the resource
  // folder at 100 could look for a file of that name. Without a resource folder the dump is the
  // only provider added.
  resource_manager->AddProvider(
      new RequestDumpResourceProvider(std::string(kTestOrigin) + "request.html"), 0,
      std::string());
  std::string resource_dir;
  if (GetResourceDir(resource_dir))
    resource_manager->AddDirectoryProvider(kTestOrigin, resource_dir, 100, std::string());
}

std::string GetDataURI(const std::string& data, const std::string& mime_type) {
  // Base64 may contain "+", "/" and "=", which are percent-encoded here: the data "a" is "YQ==" in
  // Base64 and ends up as "YQ%3D%3D".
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
    // The UTF-8 bytes of U+2028 and U+2029, three each, which is why the loop compares three bytes
    // and skips two more after a match.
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
        // Together with the loop's own increment this steps over the whole three-byte sequence.
        i += 2;
        replaced = true;
        break;
      }
    }
    if (replaced) continue;
    // The backslash must be escaped along with the quote, or a backslash at the end of the text
    // would cancel the closing quote. Double quotes are left alone, so the result fits only a
    // single-quoted string.
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20) {
      static const char kHex[] = "0123456789abcdef";
      // Remaining control characters are written with exactly two hex digits: a tab, 0x09, becomes
      // \x09. The fixed width keeps a following digit from being read as part of the escape.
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
    // There may be no active browser to stand in for the extension's, and the message is then
    // dropped.
    if (!browser) return;
  }
  CefRefPtr<CefFrame> frame = browser->GetMainFrame();
  if (!frame) return;
  frame->ExecuteJavaScript("alert('" + EscapeForScriptString(message) + "');", frame->GetURL(),
                           0);
}

void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  // The set is ordered by pointer value, so the order of these calls does not decide which handler
  // comes first. Each handler must therefore recognise its own requests and refuse the others, as
  // PromptHandler does by its prefix.
  handlers.insert(new PromptHandler());
  binding_test::CreateMessageHandlers(handlers);
  dialog_test::CreateMessageHandlers(handlers);
  drm_test::CreateMessageHandlers(handlers);
  preferences_test::CreateMessageHandlers(handlers);
  server_test::CreateMessageHandlers(handlers);
  urlrequest_test::CreateMessageHandlers(handlers);
  window_test::CreateMessageHandlers(handlers);
}

bool IsTestURL(const std::string& url, const std::string& path) {
  CefURLParts parts;
  if (!CefParseURL(url, parts)) return false;
  const std::string host = parts.host.ToString();
  if (host != kTestHost && host != kLocalHost) return false;
  // A plain prefix comparison: the path "/binding" also matches "/binding_test".
  return parts.path.ToString().compare(0, path.size(), path) == 0;
}

std::string DumpRequestContents(CefRefPtr<CefRequest> request) {
  std::string dump = "URL: " + request->GetURL().ToString() +
                     "\nMethod: " + request->GetMethod().ToString();
  CefRequest::HeaderMap headers;
  request->GetHeaderMap(headers);
  if (!headers.empty()) {
    dump += "\nHeaders:";
    // The header map can hold a name more than once, and each occurrence gets its own line.
    for (const auto& header : headers)
      dump += "\n\t" + header.first.ToString() + ": " + header.second.ToString();
  }
  AppendPostData(request->GetPostData(), dump);
  return dump;
}

CefRefPtr<CefStreamReader> GetDumpResponse(CefRefPtr<CefRequest> request,
                                           CefResponse::HeaderMap& response_headers) {
  const std::string origin = OriginOf(request);
  if (IsTestOrigin(origin)) {
    // The caller's own origin is sent back instead of a wildcard, and only after the exact check.
    // For any other origin the map is left as it was, and the browser keeps the response from
    // cross-origin scripts.
    response_headers.emplace("Access-Control-Allow-Origin", origin);
    response_headers.emplace("Access-Control-Allow-Headers", "My-Custom-Header");
  }
  std::string page = "<html><body bgcolor=\"white\"><pre>" +
                     EscapeHtml(DumpRequestContents(request)) + "</pre></body></html>";
  CefRefPtr<CefStreamReader> stream = CefStreamReader::CreateForData(&page[0], page.size());
  CHECK(stream);
  return stream;
}

std::string EscapeHtml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  // One pass over the input, so the ampersands it inserts are not escaped a second time: "<b>"
  // becomes "&lt;b&gt;".
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

CefRefPtr<CefResponseFilter> GetResourceResponseFilter(CefRefPtr<CefBrowser> browser,
                                                       CefRefPtr<CefFrame> frame,
                                                       CefRefPtr<CefRequest> request,
                                                       CefRefPtr<CefResponse> response) {
  return response_filter_test::GetResourceResponseFilter(browser, frame, request, response);
}

}  // namespace test_runner
}  // namespace client
