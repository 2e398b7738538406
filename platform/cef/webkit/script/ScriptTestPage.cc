/*
 * Builds a context of its own with a few page globals and records what scripts do with them.
 * Create makes the context state, installs the globals and then the extensions. The native
 * callbacks get no pointer to the page: they look up the state of the JSC context that is running
 * and reach the page as its host. Console lines, uncaught exceptions and the title end up in the
 * page's members, while running code is left to the state.
 */
#include "script/ScriptTestPage.h"

#include <cstdlib>

#include "script/JscText.h"
#include "script/JscV8Context.h"
#include "script/JscV8Exception.h"

namespace cef_webkit {

namespace {

// Serves both as the source URI of the globals script and as the mark by which CallerPlace skips
// that script's frames.
const char kGlobalsUri[] = "cef-internal://test-page";

// The page's globals over three natives: write(level, text, stack),
// getTitle() and setTitle(text). Console lines carry the caller's place,
// read from the stack.
const char kGlobalsSource[] =
    "(function (global, write, getTitle, setTitle) {\n"
    "  var defineProperty = Object.defineProperty;\n"
    "  var String_ = String;\n"
    "  var ErrorType = Error;\n"
    "  defineProperty(global, 'window', {value: global, enumerable: true});\n"
    "  defineProperty(global, 'self', {value: global, enumerable: true});\n"
    "  var console = {};\n"
    "  ['log', 'info', 'warn', 'error', 'debug'].forEach(function (name, level) {\n"
    "    console[name] = function () {\n"
    "      var text = '';\n"
    "      for (var i = 0; i < arguments.length; i++) text += (i ? ' ' : '') + String_(arguments[i]);\n"
    "      write(level, text, new ErrorType().stack || '');\n"
    "    };\n"
    "  });\n"
    "  defineProperty(global, 'console', {value: console, writable: true, configurable: true});\n"
    "  var document = {};\n"
    "  defineProperty(document, 'title', {get: function () { return getTitle(); },\n"
    "      set: function (t) { setTitle(String_(t)); }, enumerable: true, configurable: true});\n"
    "  defineProperty(global, 'document', {value: document, enumerable: true});\n"
    "})";

// Indexed by the position of the method name in the script's list (log, info, warn, error, debug):
// console.warn passes 2 and gets LOGSEVERITY_WARNING. The two lists have to change together.
const cef_log_severity_t kLevels[] = {LOGSEVERITY_INFO, LOGSEVERITY_INFO, LOGSEVERITY_WARNING,
                                      LOGSEVERITY_ERROR, LOGSEVERITY_DEBUG};

// The returned pointer is borrowed. It is null when no context is running or no state with a host
// is found for it, so callers test it.
ContextHost* CurrentHost() {
  JSCContext* js = jsc_context_get_current();
  std::shared_ptr<ContextState> state = js ? ContextState::Find(js) : nullptr;
  return state ? state->host() : nullptr;
}

// Script may call a native with fewer arguments than it expects; a missing one comes back as null
// instead of reading past the array.
JSCValue* Argument(GPtrArray* arguments, guint index) {
  return arguments && index < arguments->len
             ? static_cast<JSCValue*>(g_ptr_array_index(arguments, index))
             : nullptr;
}

// "name@https://page.test/app.js:20:8" of the first frame outside the
// globals: the URL and line.
void CallerPlace(const std::string& stack, std::string* source, int* line) {
  size_t start = 0;
  while (start < stack.size()) {
    size_t end = stack.find('\n', start);
    if (end == std::string::npos) end = stack.size();
    const std::string frame = stack.substr(start, end - start);
    // For a last line without a newline this goes one past the size, which ends the loop.
    start = end + 1;
    if (frame.find(kGlobalsUri) != std::string::npos) continue;
    // A frame without a function name may have no '@'; the whole frame is then the place.
    const size_t at = frame.rfind('@');
    const std::string place = at == std::string::npos ? frame : frame.substr(at + 1);
    const size_t column = place.rfind(':');
    const size_t row = column == std::string::npos ? std::string::npos : place.rfind(':', column - 1);
    if (row == std::string::npos) return;
    *source = place.substr(0, row);
    *line = std::atoi(place.substr(row + 1, column - row - 1).c_str());
    return;
  }
}

JSCValue* WriteConsole(GPtrArray* arguments, gpointer /*user_data*/) {
  JSCContext* js = jsc_context_get_current();
  ContextHost* host = CurrentHost();
  JSCValue* level = Argument(arguments, 0);
  if (host && level) {
    const int index = static_cast<int>(jsc_value_to_double(level));
    std::string source;
    int line = 0;
    CallerPlace(ReadUtf8(Argument(arguments, 2)), &source, &line);
    // An index outside 0 to 4 falls back to the first entry, LOGSEVERITY_INFO, so the array is not
    // read out of bounds.
    host->OnConsoleMessage(kLevels[index >= 0 && index < 5 ? index : 0],
                           ReadUtf8(Argument(arguments, 1)), source, line);
  }
  return jsc_value_new_undefined(js);
}

JSCValue* ReadTitle(GPtrArray* /*arguments*/, gpointer /*user_data*/) {
  JSCContext* js = jsc_context_get_current();
  ContextHost* host = CurrentHost();
  // Without a host the script still gets a string, an empty one.
  return NewUtf8String(js, host ? host->GetTitle() : std::string());
}

JSCValue* WriteTitle(GPtrArray* arguments, gpointer /*user_data*/) {
  JSCContext* js = jsc_context_get_current();
  ContextHost* host = CurrentHost();
  if (host) host->SetTitle(ReadUtf8(Argument(arguments, 0)));
  return jsc_value_new_undefined(js);
}

// Variadic, so the callback receives all arguments as one GPtrArray of JSCValue. JSC takes over
// the value a callback returns, which is why each of them returns a new one.
JSCValue* Native(JSCContext* js, GCallback callback) {
  return jsc_value_new_function_variadic(js, nullptr, callback, nullptr, nullptr, JSC_TYPE_VALUE);
}

}  // namespace

CefRefPtr<ScriptTestPage> ScriptTestPage::Create(CefRefPtr<CefBrowser> browser,
                                                 CefRefPtr<CefFrame> frame,
                                                 const std::string& /*url*/) {
  CefRefPtr<ScriptTestPage> page = new ScriptTestPage();
  JSCContext* js = jsc_context_new();
  page->state_ = ContextState::Create(js, browser, frame, page.get());
  // The state still uses the context below, so it has to hold its own reference by now.
  g_object_unref(js);
  // On failure the local reference is the last one, and the destructor disposes of whatever state
  // was made.
  if (!page->state_ || !page->InstallGlobals()) return nullptr;
  // Extensions come after the globals, so their code can already use window, console and document.
  page->state_->InstallExtensions();
  page->context_ = page->state_->context().get();
  return page;
}

ScriptTestPage::~ScriptTestPage() { Dispose(); }

bool ScriptTestPage::InstallGlobals() {
  JSCContext* js = state_->js();
  JSCValue* install =
      jsc_context_evaluate_with_source_uri(js, kGlobalsSource, -1, kGlobalsUri, 1);
  // Evaluating the source only yields the installer function; the globals appear when it is called
  // below.
  if (state_->TakeException() || !install) {
    if (install) g_object_unref(install);
    return false;
  }
  JSCValue* global = jsc_context_get_global_object(js);
  JSCValue* write = Native(js, G_CALLBACK(&WriteConsole));
  JSCValue* get_title = Native(js, G_CALLBACK(&ReadTitle));
  JSCValue* set_title = Native(js, G_CALLBACK(&WriteTitle));
  CefRefPtr<JscV8Exception> exception;
  JSCValue* result = state_->Call(install, {global, write, get_title, set_title}, &exception);
  // The script's closures keep the natives alive, so these references can go whether or not the
  // call succeeded.
  for (JSCValue* value : {install, global, write, get_title, set_title}) g_object_unref(value);
  if (!result) return false;
  g_object_unref(result);
  return true;
}

CefRefPtr<CefV8Context> ScriptTestPage::GetContext() { return context_; }

bool ScriptTestPage::Run(const std::string& code, const std::string& url, int line) {
  return state_->Run(code, url, line);
}

bool ScriptTestPage::EvaluateAsJson(const std::string& code, std::string* out) {
  return state_->EvaluateAsJson(code, out);
}

void ScriptTestPage::Dispose() {
  // The state is null when Create failed early. Otherwise it stays set, so Release runs again from
  // the destructor after an explicit Dispose and has to bear a second call.
  if (state_) state_->Release();
}

void ScriptTestPage::OnConsoleMessage(cef_log_severity_t level, const std::string& text,
                                      const std::string& source, int line) {
  CefScriptTestConsoleLine entry;
  entry.level = level;
  entry.message = text;
  entry.source = source;
  entry.line = line;
  console_.push_back(entry);
}

void ScriptTestPage::OnUncaughtException(CefRefPtr<JscV8Exception> exception) {
  uncaught_.push_back(exception->GetMessage().ToString());
}

}  // namespace cef_webkit
