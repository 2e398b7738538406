/*
 * Prepares the data that each web process of the engine starts with. Start stores the
 * configuration and connects one handler to the engine context; whenever the engine announces a
 * web process, that handler builds the renderer command line, lets the client's hooks change it
 * and add extra information, and packs everything into one dictionary for the extension. The
 * configuration and the renderer module are shared under one lock, which is held only to copy or
 * replace them.
 */
#include "ui/WebProcessLaunch.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <vector>

#include "channel/ListValueVariant.h"
#include "channel/UserMessages.h"
#include "framework/CommandLineImpl.h"
#include "framework/FrameworkLog.h"
#include "framework/ListValueImpl.h"
#include "net/LoopbackProxy.h"
#include "plugin/PluginProcesses.h"
#include "ui/BrowserList.h"
#include "ui/EngineContext.h"

namespace cef_webkit {

namespace {

std::mutex g_lock;
WebProcessLaunch::Config g_config;
std::string g_renderer_module;
gulong g_handler_id = 0;

std::string ExecutablePath() {
  char path[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length. A
  // failure returns -1 and gives an empty path.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// "/opt/app/lib.so" gives "/opt/app"; a path without a slash gives an empty string.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// This library's own file: the web process loads the same one.
std::string FrameworkLibraryPath() {
  // Asks the loader which file holds this very function, which finds the library wherever it was
  // loaded from.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&FrameworkLibraryPath), &info) == 0 || !info.dli_fname) {
    return std::string();
  }
  return info.dli_fname;
}

// Works on a copy so that the client's hooks run without the lock. They may call back into this
// class, and HelperPath takes the same lock, which is not recursive.
WebProcessLaunch::Config CurrentConfig() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_config;
}

std::vector<std::string> RendererArgv(const WebProcessLaunch::Config& config) {
  CefRefPtr<cef_framework::CommandLineImpl> line = new cef_framework::CommandLineImpl();
  line->SetProgram(WebProcessLaunch::HelperPath());
  line->AppendSwitchWithValue("type", "renderer");
  if (!config.log_file.empty() && config.log_severity != LOGSEVERITY_DISABLE) {
    line->AppendSwitchWithValue("log-file", config.log_file);
    line->AppendSwitchWithValue("log-severity", std::to_string(config.log_severity));
  }
  PluginProcesses::AppendRendererSwitches(line);
  // The hook comes after the switches above and before GetArgv: the client sees the complete
  // command line, and its changes reach the web process.
  if (config.handler) config.handler->OnBeforeChildProcessLaunch(line.get());
  std::vector<CefString> argv;
  line->GetArgv(argv);
  std::vector<std::string> result;
  for (const CefString& arg : argv) result.push_back(arg.ToString());
  return result;
}

void OnInitializeWebExtensions(WebKitWebContext* context, gpointer) {
  const WebProcessLaunch::Config config = CurrentConfig();
  const std::string library = FrameworkLibraryPath();
  const std::vector<std::string> argv = RendererArgv(config);
  BrowserList::Get().AddLaunch(argv);
  CefRefPtr<CefListValue> extra_info = new cef_framework::ListValueImpl();
  if (config.handler) config.handler->OnRenderProcessThreadCreated(extra_info);
  std::string module;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    module = g_renderer_module;
  }

  // The keys and value types below are a contract with the extension that reads them in the web
  // process, so both sides have to change together.
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE("as"));
  for (const std::string& arg : argv) g_variant_builder_add(&args, "s", arg.c_str());
  GVariantBuilder data;
  g_variant_builder_init(&data, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&data, "{sv}", web_process::kFrameworkLibrary,
                        g_variant_new_string(library.c_str()));
  g_variant_builder_add(&data, "{sv}", web_process::kHelperExecutable,
                        g_variant_new_string(WebProcessLaunch::HelperPath().c_str()));
  g_variant_builder_add(&data, "{sv}", web_process::kRendererModule,
                        g_variant_new_string(module.c_str()));
  // Ending the inner builder turns the arguments into a string array stored as one dictionary
  // value.
  g_variant_builder_add(&data, "{sv}", web_process::kArgv, g_variant_builder_end(&args));
  g_variant_builder_add(&data, "{sv}", web_process::kExtraInfo, ListToVariant(extra_info));
  g_variant_builder_add(&data, "{sv}", web_process::kLogFile,
                        g_variant_new_string(config.log_file.c_str()));
  g_variant_builder_add(&data, "{sv}", web_process::kLogSeverity,
                        g_variant_new_int32(config.log_severity));
  LoopbackProxy* proxy = LoopbackProxy::Get();
  // Without a proxy the entry is still present, as an empty string.
  g_variant_builder_add(&data, "{sv}", web_process::kRequestTagSecret,
                        g_variant_new_string(proxy ? proxy->secret().c_str() : ""));

  const std::string extensions = DirectoryOf(library) + "/extensions";
  webkit_web_context_set_web_extensions_directory(context, extensions.c_str());
  // No unref follows: the finished dictionary is a floating reference, which the context takes
  // over.
  webkit_web_context_set_web_extensions_initialization_user_data(context,
                                                                 g_variant_builder_end(&data));
}

}  // namespace

void WebProcessLaunch::Start(const Config& config) {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // Stored before the checks below, so a repeated Start replaces the configuration for later web
    // processes without connecting a second handler.
    g_config = config;
  }
  EngineContext* engine = EngineContext::Get();
  if (engine == nullptr || g_handler_id != 0) return;
  g_handler_id = g_signal_connect(engine->web_context(), "initialize-web-extensions",
                                  G_CALLBACK(OnInitializeWebExtensions), nullptr);
}

void WebProcessLaunch::Stop() {
  EngineContext* engine = EngineContext::Get();
  if (engine != nullptr && g_handler_id != 0) {
    g_signal_handler_disconnect(engine->web_context(), g_handler_id);
  }
  // Cleared even when the engine context is already gone, so that a later Start connects again.
  // The renderer module is not reset here.
  g_handler_id = 0;
  std::lock_guard<std::mutex> guard(g_lock);
  g_config = Config();
}

void WebProcessLaunch::SetRendererModule(const std::string& path) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_renderer_module = path;
}

// A configured path wins. Otherwise the path follows the application bundle layout:
// "/Apps/Demo.app/Contents/MacOS/Demo" gives "/Apps/Demo.app/Contents/MacOS/../Frameworks/Demo
// Helper.app/Contents/MacOS/Demo Helper". It is empty when the program's own path cannot be read.
std::string WebProcessLaunch::HelperPath() {
  const std::string configured = CurrentConfig().subprocess_path;
  if (!configured.empty()) return configured;
  const std::string exe = ExecutablePath();
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return std::string();
  const std::string name = exe.substr(slash + 1) + " Helper";
  return exe.substr(0, slash) + "/../Frameworks/" + name + ".app/Contents/MacOS/" + name;
}

}  // namespace cef_webkit
