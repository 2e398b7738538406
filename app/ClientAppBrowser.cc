/*
 * Prepares the browser process for the framework: completes its command line, registers the
 * bundled plug-ins, sets up cookies once the context is ready and passes scheduling requests to
 * the external pump. The constructor collects the delegates, and the hooks that forward to them do
 * so as their last step. For a room launch, OnContextInitialized reads a flag from the shared
 * my_runner host and posts SetCookie to the IO thread. Both take the same lock around that host,
 * because CmdLineParser and URL events use it too.
 */
#include "ClientAppBrowser.h"

#include <unistd.h>

#include <mutex>
#include <string>

#include "ClientBrowserDelegate.h"
#include "ClientSwitches.h"
#include "ConfigParserWrapper.h"
#include "Foundation/Foundation.h"
#include "MainMessageLoopExternalPump.h"
#include "SessionCookies.h"
#include "Utility.h"
#include "easylogging++.h"
#include "include/cef_command_line.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"
#include "my_runner.h"

namespace client {

namespace {

// The leading slash matters: RegisterPlugins puts the bundle's own folder name in front, so
// "Demo.app" gives "Demo.app/Contents/Frameworks/plugins/Vidorra.plugin".
const char kVideoPluginPath[] = "/Contents/Frameworks/plugins/Vidorra.plugin";
const char kVideoPluginMimeType[] = "application/x-ppapi-release";
const char kFlashPluginPath[] = "/Contents/Frameworks/plugins/PepperFlashPlayer.plugin";
const char kFlashVersion[] = "32.0.0.238";
// Goes into the user agent only; kFlashVersion above goes into a switch of its own.
const char kChromeVersion[] = "74.0.3729.157";

// Switches every browser process gets, without value.
const char* const kFixedSwitches[] = {
    "no-proxy-server",       "no-sandbox",          "process-per-site",
    "ui-disable-partial-swap", "enable-media-stream", "enable-speech-input",
    "enable-usermedia-screen-capture", "enable-experimental-web-platform-features",
};

// The result of GetValue is ignored, so a key it leaves unset yields an empty string.
std::string ConfigValue(const char* key) {
  std::string value;
  ConfigParserWrapper::getInst().GetValue(key, value);
  return value;
}

// Version and date are joined without a separator: "A", "1.2" and "0101" end the string with
// "A-1.20101)".
std::string UserAgent() {
  return "Mozilla/5.0 (Macintosh; Intel Mac OS X " + Utility::getOSVersion() +
         ") AppleWebKit/537.36 (KHTML, like Gecko) Chrome/" + kChromeVersion +
         " Safari/537.36 (VelmoCloudClient-Mac OS-" + ConfigValue("UserAgent") + "-" +
         ConfigValue("Version") + ConfigValue("Date") + ")";
}

// Read and search for everyone, write for the owner; failures are ignored.
void MakeAccessible(const std::string& path) {
  NSDictionary* attributes = NSDictionary::dictionaryWithObject_forKey(
      NSNumber::numberWithInt(0755), NSFilePosixPermissions);
  NSString* ns_path = NSString::stringWithUTF8String(path.c_str());
  // Bytes that are not valid UTF-8 give no string; the path is then left as it is.
  if (ns_path) NSFileManager::defaultManager()->setAttributes_ofItemAtPath_error(attributes, ns_path, nil);
}

}  // namespace

// Fills the set before the framework can call a hook on this object.
ClientAppBrowser::ClientAppBrowser() { CreateDelegates(delegates_); }

// The qualifier is needed: an unqualified CreateDelegates would find this member again and recurse
// without end.
void ClientAppBrowser::CreateDelegates(DelegateSet& delegates) {
  browser::CreateDelegates(delegates);
}

CefRefPtr<CefPrintHandler> ClientAppBrowser::CreatePrintHandler() { return nullptr; }

void ClientAppBrowser::OnBeforeCommandLineProcessing(const CefString& process_type,
                                                     CefRefPtr<CefCommandLine> command_line) {
  // The type is empty for the browser process and a name such as "renderer" for children, which
  // must not get these switches.
  if (!process_type.empty()) return;

  // Off-screen rendering alone turns the GPU off; adding either "shared-texture-enabled" or
  // "enable-gpu" keeps both disabling switches away.
  if (command_line->HasSwitch(switches::kOffScreenRenderingEnabled) &&
      !command_line->HasSwitch(switches::kSharedTextureEnabled) &&
      !command_line->HasSwitch(switches::kEnableGPU)) {
    command_line->AppendSwitch("disable-gpu");
    command_line->AppendSwitch("disable-gpu-compositing");
  }
  // A "top-chrome-md" value already on the command line wins over this one.
  if (command_line->HasSwitch(switches::kUseViews) && !command_line->HasSwitch("top-chrome-md"))
    command_line->AppendSwitchWithValue("top-chrome-md", "non-material");
  // Without a cache path no folder has been chosen for a shader cache, so it is turned off.
  if (!command_line->HasSwitch(switches::kCachePath) &&
      !command_line->HasSwitch("disable-gpu-shader-disk-cache")) {
    command_line->AppendSwitch("disable-gpu-shader-disk-cache");
  }
  for (const char* name : kFixedSwitches) command_line->AppendSwitch(name);
  command_line->AppendSwitchWithValue("autoplay-policy", "no-user-gesture-required");

  // Changes the working directory besides adding switches, so later relative paths,
  // MainContextImpl's console log among them, depend on it.
  RegisterPlugins(command_line);

  command_line->AppendSwitchWithValue("user-agent", UserAgent());
  command_line->AppendSwitchWithValue("lang",
                                      ConfigParserWrapper::getInst().m_isChinese ? "zh-CN" : "en-US");

  // Delegates come last, so they see the switches added above.
  for (const auto& delegate : delegates_) delegate->OnBeforeCommandLineProcessing(this, command_line);
}

// Splits "/Applications/Demo.app" into the folder "/Applications" and the name "Demo.app", then
// enters the folder so that the relative paths in the switches resolve. A failed chdir is only
// logged, and the plug-ins are registered all the same.
void ClientAppBrowser::RegisterPlugins(CefRefPtr<CefCommandLine> command_line) {
  const std::string bundle = NSBundle::mainBundle()->bundlePath()->UTF8String();
  const std::size_t slash = bundle.rfind('/');
  const std::string folder = slash == std::string::npos ? bundle : bundle.substr(0, slash);
  const std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  // Relative plug-in paths and the console log resolve from here on.
  if (chdir(folder.c_str()) != 0) LOG(WARNING) << "cannot enter the bundle's folder";

  const std::string video_plugin = name + kVideoPluginPath;
  // The full path is used here, so the mode change does not depend on chdir having worked.
  MakeAccessible(folder + "/" + video_plugin);
  command_line->AppendSwitch(switches::kPpapiOutOfProcess);
  // The value has the form "path;MIME type".
  command_line->AppendSwitchWithValue(switches::kRegisterPepperPlugins,
                                      video_plugin + ";" + kVideoPluginMimeType);

  const std::string flash_plugin = name + kFlashPluginPath;
  MakeAccessible(folder + "/" + flash_plugin);
  command_line->AppendSwitchWithValue("ppapi-flash-version", kFlashVersion);
  command_line->AppendSwitchWithValue("ppapi-flash-path", flash_plugin);
}

void ClientAppBrowser::OnContextInitialized() {
  CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr);
  CHECK(manager.get());
  // Done before SetCookie is posted, so that the schemes are set by the time the session cookies
  // are written.
  manager->SetSupportedSchemes(cookieable_schemes_, nullptr);

  {
    // The inner block releases the lock before the delegates run; a delegate that takes it would
    // otherwise block on itself.
    std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
    my_runner* runner = my_runner::GetInstance(true);
    if (runner && runner->m_bProtocolLaunch)
      CefPostTask(TID_IO, base::Bind(&ClientAppBrowser::SetCookie, this));
  }

  print_handler_ = CreatePrintHandler();

  for (const auto& delegate : delegates_) delegate->OnContextInitialized(this);
}

// Runs on the IO thread. The lock is held until WriteSessionCookies returns, so address, token and
// domain belong to the same launch.
void ClientAppBrowser::SetCookie() {
  CefRefPtr<CefCookieManager> manager = CefCookieManager::GetGlobalManager(nullptr);
  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* runner = my_runner::GetInstance(true);
  if (!runner || !manager) return;
  WriteSessionCookies(manager, runner->m_CookieUrl, runner->m_Token, runner->m_CookieDomain, this);
}

// The interface asks for this method; the outcome of writing a cookie is not used.
void ClientAppBrowser::OnComplete(bool) {}

// The framework may call this on the UI or the IO thread, depending on the kind of child, so
// delegates must cope with both.
void ClientAppBrowser::OnBeforeChildProcessLaunch(CefRefPtr<CefCommandLine> command_line) {
  for (const auto& delegate : delegates_) delegate->OnBeforeChildProcessLaunch(this, command_line);
}

void ClientAppBrowser::OnRenderProcessThreadCreated(CefRefPtr<CefListValue> extra_info) {
  for (const auto& delegate : delegates_) delegate->OnRenderProcessThreadCreated(this, extra_info);
}

void ClientAppBrowser::OnScheduleMessagePumpWork(int64 delay) {
  // Only the external pump asks the framework for this.
  MainMessageLoopExternalPump* message_pump = MainMessageLoopExternalPump::Get();
  // Without an external pump the request is dropped.
  if (message_pump) message_pump->OnScheduleMessagePumpWork(delay);
}

}  // namespace client
