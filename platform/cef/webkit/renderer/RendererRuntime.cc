/*
 * Brings up the application's side of a web process from a dictionary sent by the program, then
 * keeps one RendererPage for each engine page. Start runs once: it opens the log, rebuilds the
 * command line, registers custom schemes and starts the task runner before it creates the single
 * runtime and calls the handler. The runtime's constructor connects the engine signals, so later
 * work arrives through static callbacks that get the runtime back from their user data. Pages are
 * found by engine id while they live, and by object address when they go away.
 */
#include "renderer/RendererRuntime.h"

#include <string>
#include <vector>

#include "channel/ListValueVariant.h"
#include "channel/UserMessages.h"
#include "framework/CustomSchemeRegistry.h"
#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "framework/ListValueImpl.h"
#include "framework/SchemeRegistrarImpl.h"
#include "renderer/RendererPage.h"
#include "renderer/RendererStart.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;

namespace {

RendererRuntime* g_runtime = nullptr;

// Gives an empty string both for a missing key and for a value that is not a string, so callers
// cannot tell these from an empty value.
std::string StringField(GVariant* data, const char* key) {
  GVariant* value = g_variant_lookup_value(data, key, G_VARIANT_TYPE_STRING);
  if (!value) return std::string();
  std::string text = g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return text;
}

// The renderer's command line as the program built it (after its launch
// hook), so the application sees the switches it added.
void RebuildCommandLine(GVariant* data, CefRefPtr<CefApp> app) {
  // Static because argv holds raw pointers into these strings, which therefore stay valid after
  // this function returns.
  static std::vector<std::string> words;
  static std::vector<char*> argv;
  GVariant* list = g_variant_lookup_value(data, web_process::kArgv, G_VARIANT_TYPE("as"));
  if (list) {
    GVariantIter iter;
    g_variant_iter_init(&iter, list);
    const gchar* word = nullptr;
    while (g_variant_iter_next(&iter, "&s", &word)) words.push_back(word);
    g_variant_unref(list);
  }
  // Pointers are taken only once all the words are in, since growing the vector could move the
  // strings. Two words give three argv entries, the last null, and an argc of 2.
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  CefRefPtr<cef_framework::CommandLineImpl> line =
      cef_framework::FrameworkContext::Get().global_command_line().Rebuild(
          CefMainArgs(static_cast<int>(words.size()), argv.data()), false);
  if (app) app->OnBeforeCommandLineProcessing(line->GetSwitchValue("type"), line.get());
  // The application can change the switches only during the hook above.
  line->SetReadOnly(true);
}

void RegisterCustomSchemes(CefRefPtr<CefApp> app) {
  if (!app) return;
  // Kept for the life of the process, so a kept registrar is refused rather
  // than dangling.
  static cef_framework::CustomSchemeRegistry registry;
  static cef_framework::SchemeRegistrarImpl registrar(&registry);
  registrar.Open();
  app->OnRegisterCustomSchemes(&registrar);
  registrar.Close();
}

void OpenLog(GVariant* data) {
  const std::string path = StringField(data, web_process::kLogFile);
  GVariant* severity = g_variant_lookup_value(data, web_process::kLogSeverity, G_VARIANT_TYPE_INT32);
  // A missing severity means the default level, while a missing path means that no log file is
  // opened.
  const int level = severity ? g_variant_get_int32(severity) : LOGSEVERITY_DEFAULT;
  if (severity) g_variant_unref(severity);
  if (!path.empty() && level != LOGSEVERITY_DISABLE) {
    FrameworkLog::Open(path, static_cast<cef_log_severity_t>(level));
  }
}

}  // namespace

bool RendererRuntime::Start(WebKitWebExtension* extension, GVariant* data,
                            CefRefPtr<CefApp> app) {
  // A second call changes nothing. A call refused below leaves g_runtime null, so a later one can
  // still succeed.
  if (g_runtime) return false;
  if (!extension || !data || !g_variant_is_of_type(data, G_VARIANT_TYPE("a{sv}"))) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "web process started without the program's data");
    return false;
  }
  OpenLog(data);
  RebuildCommandLine(data, app);
  RegisterCustomSchemes(app);
  cef_framework::FrameworkContext::Get().tasks().Start();
  g_runtime = new RendererRuntime(extension, app);
  g_runtime->tag_secret_ = StringField(data, web_process::kRequestTagSecret);
  CefRefPtr<CefListValue> extra_info;
  if (GVariant* extra = g_variant_lookup_value(data, web_process::kExtraInfo, G_VARIANT_TYPE("av"))) {
    extra_info = ListFromVariant(extra);
    g_variant_unref(extra);
  }
  // The handler is given an empty list rather than null when the program sent no extra info.
  if (!extra_info) extra_info = new cef_framework::ListValueImpl();
  if (g_runtime->handler_) {
    g_runtime->handler_->OnRenderThreadCreated(extra_info);
    g_runtime->handler_->OnWebKitInitialized();
  }
  return true;
}

RendererRuntime* RendererRuntime::Get() { return g_runtime; }

bool StartRendererRuntime(void* extension, void* data, CefRefPtr<CefApp> app) {
  return RendererRuntime::Start(static_cast<WebKitWebExtension*>(extension),
                                static_cast<GVariant*>(data), app);
}

RendererRuntime::RendererRuntime(WebKitWebExtension* extension, CefRefPtr<CefApp> app)
    : extension_(extension), app_(app) {
  // Without an application handler_ stays null, and pages are still created and tracked with that
  // null handler.
  if (app_) handler_ = app_->GetRenderProcessHandler();
  isolated_world_ = webkit_script_world_new_with_name("vantir-frames");
  g_signal_connect(extension_, "page-created", G_CALLBACK(OnPageCreated), this);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(OnWindowObjectCleared), this);
}

CefRefPtr<RendererPage> RendererRuntime::FindPage(guint64 page_id) {
  auto it = pages_.find(page_id);
  return it == pages_.end() ? nullptr : it->second;
}

void RendererRuntime::OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer self) {
  auto* runtime = static_cast<RendererRuntime*>(self);
  const guint64 id = webkit_web_page_get_id(page);
  runtime->pages_[id] = new RendererPage(page, runtime->handler_, runtime->isolated_world_);
  runtime->page_ids_[G_OBJECT(page)] = id;
  // The weak reference does not keep the page alive; it only reports its end to OnPageGone.
  g_object_weak_ref(G_OBJECT(page), &RendererRuntime::OnPageGone, runtime);
}

void RendererRuntime::OnWindowObjectCleared(WebKitScriptWorld*, WebKitWebPage* page,
                                            WebKitFrame* frame, gpointer self) {
  auto* runtime = static_cast<RendererRuntime*>(self);
  if (CefRefPtr<RendererPage> found = runtime->FindPage(webkit_web_page_get_id(page))) {
    found->OnWindowObjectCleared(frame);
  }
}

void RendererRuntime::OnPageGone(gpointer self, GObject* page) {
  auto* runtime = static_cast<RendererRuntime*>(self);
  // The engine object is already being disposed of here, so its address serves only as a key and
  // the id comes from page_ids_, not from the page.
  auto id = runtime->page_ids_.find(page);
  if (id == runtime->page_ids_.end()) return;
  auto found = runtime->pages_.find(id->second);
  runtime->page_ids_.erase(id);
  if (found == runtime->pages_.end()) return;
  // This reference keeps the page alive through Close after the map drops its own. Erasing first
  // means that a lookup made during Close no longer finds it.
  CefRefPtr<RendererPage> gone = found->second;
  runtime->pages_.erase(found);
  gone->Close();
}

}  // namespace cef_webkit
