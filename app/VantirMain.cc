// Entry of the main program: the whole life of the browser process.
#include <csignal>
#include <memory>
#include <mutex>
#include <string>

#include "AppKit/AppKit.h"
#include "ClientAppBrowser.h"
#include "ClientAppDelegate.h"
#include "ClientApplication.h"
#include "ClientSwitches.h"
#include "ClientUpdateWrapper.h"
#include "CmdLineParser.h"
#include "ConfigParserWrapper.h"
#include "IOKit/pwr_mgt/IOPMLib.h"
#include "LogExcerpt.h"
#include "LogFiles.h"
#include "MainContextImpl.h"
#include "MainMessageLoopExternalPump.h"
#include "MainMessageLoopStd.h"
#include "Utility.h"
#include "easylogging++.h"
#include "include/cef_app.h"
#include "include/wrapper/cef_library_loader.h"
#include "my_runner.h"
#include "test_runner.h"

namespace client {
namespace {

// Must run before CmdLineParser and the context are given the command line, so that both see these
// switches. Without a cache path that switch is left out.
void AppendFixedSwitches(CefRefPtr<CefCommandLine> command_line) {
  static const char* const kFixedSwitches[] = {"no-proxy-server", "no-sandbox", "process-per-site"};
  for (const char* name : kFixedSwitches) command_line->AppendSwitch(name);
  const std::string cache_path = Utility::CreateCachePath();
  if (!cache_path.empty()) command_line->AppendSwitchWithValue(switches::kCachePath, cache_path);
}

void SetFrameworkLogFile(CefSettings* settings) {
  const std::string path = CreateFrameworkLogFile();
  if (!path.empty()) settings->log_file = path;
}

// Admins keep the controls whatever the setting says; for others, any value but the exact text
// "true" hides them, an empty one included. The switch has to be in place before RunMain builds
// the delegate, which reads it.
void HideControlsUnlessAllowed(CefRefPtr<CefCommandLine> command_line) {
  std::string show_control;
  ConfigParserWrapper::getInst().GetValue("ShowControl", show_control);
  if (!Utility::IsAdmin() && show_control != "true") command_line->AppendSwitch(switches::kHideControls);
}

std::unique_ptr<MainMessageLoop> CreateMessageLoop(const CefSettings& settings) {
  if (settings.external_message_pump) return MainMessageLoopExternalPump::Create();
  return std::unique_ptr<MainMessageLoop>(new MainMessageLoopStd());
}

int RunMain(int argc, char* argv[]) {
  // Declared first and so destroyed last: the library stays loaded until the other locals, some of
  // which hold framework objects, are gone.
  CefScopedLibraryLoader library_loader;
  if (!library_loader.LoadInMain()) return 1;

  ConfigPrivateLog();
  Utility::ProcessUpgrade();

  CefMainArgs main_args(argc, argv);
  // No AppKit event loop is running yet to supply a pool, so this one catches objects autoreleased
  // during start-up; both later exits release it.
  NSAutoreleasePool* autopool = new NSAutoreleasePool();
  // The first sharedApplication call decides the class of the application object, so it has to be
  // made on ClientApplication.
  ClientApplication::sharedApplication();

  CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
  command_line->InitFromArgv(argc, argv);
  LOG(INFO) << "cmdline: [" << LogExcerpt(command_line->GetCommandLineString().ToString()) << "]";
  Utility::ParserCommandLine(command_line->GetCommandLineString().ToString());

  AppendFixedSwitches(command_line);
  CmdLineParser(command_line);

  // Stays null when the command line names another process type.
  CefRefPtr<CefApp> app;
  if (ClientApp::GetProcessType(command_line) == ClientApp::BrowserProcess)
    app = new ClientAppBrowser();

  std::unique_ptr<MainContextImpl> context(new MainContextImpl(command_line, true));

  CefSettings settings;
  settings.no_sandbox = true;
  context->PopulateSettings(&settings);

  // Needs the populated settings to choose the loop, and comes before Initialize so that code run
  // during start-up finds MainMessageLoop::Get() set.
  std::unique_ptr<MainMessageLoop> message_loop = CreateMessageLoop(settings);
  SetFrameworkLogFile(&settings);

  if (!context->Initialize(main_args, settings, app, nullptr)) {
    // Nothing past this point can run without the framework.
    LOG(ERROR) << "Failed to initialize the browser framework.";
    message_loop.reset();
    context.reset();
    autopool->release();
    return 1;
  }

  test_runner::RegisterSchemeHandlers();
  HideControlsUnlessAllowed(command_line);

  ClientAppDelegate* delegate = (new ClientAppDelegate)->initWithControls_andOsr(
      !command_line->HasSwitch(switches::kHideControls), settings.windowless_rendering_enabled);
  NSAppleEventManager::sharedAppleEventManager()->setEventHandler_andSelector_forEventClass_andEventID(
      delegate, &ClientAppDelegate::handleURLEvent_withReplyEvent, kInternetEventClass, kAEGetURL);
  // Queued on the main run loop instead of run here, so this call returns before the application's
  // windows are made.
  delegate->performSelectorOnMainThread_withObject_waitUntilDone(&ClientAppDelegate::createApplication,
                                                                 nil, NO);

  IOPMAssertionID assertion_id = 0;
  // Remembered so that the exit path releases the assertion only if it was really taken.
  const bool assertion_taken =
      IOPMAssertionCreateWithName(kIOPMAssertionTypePreventUserIdleDisplaySleep,
                                  kIOPMAssertionLevelOn, CFSTR("Describe Activity Type"),
                                  &assertion_id) == kIOReturnSuccess;
  if (assertion_taken) LOG(INFO) << "prevent display sleep succeed.";

  std::unique_ptr<ClientUpdateWrapper> update_checker(new ClientUpdateWrapper());
  {
    // Normally makes the engine host, which has no main browser yet.
    std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
    my_runner* runner = my_runner::GetInstance(true);
    CefRefPtr<CefBrowser> browser = runner ? runner->getBrowser() : nullptr;
    if (browser) update_checker->m_pParentView = browser->GetHost()->GetWindowHandle();
  }
  update_checker->CheckUpdate(Utility::IsTest(), context->GetMainURL(), false);

  const int result = message_loop->Run();

  // Comes before the loop is deleted because the main-thread macros use MainMessageLoop::Get()
  // without a null test, and code run while windows close may still need them.
  context->Shutdown();
  // Unregistered before the delegate is released, so a late URL event cannot reach a deleted
  // object.
  NSAppleEventManager::sharedAppleEventManager()->removeEventHandlerForEventClass_andEventID(
      kInternetEventClass, kAEGetURL);
  delegate->release();
  message_loop.reset();
  context.reset();
  autopool->release();
  if (assertion_taken && IOPMAssertionRelease(assertion_id) == kIOReturnSuccess)
    LOG(INFO) << "allow display sleep succeed.";
  update_checker.reset();
  // Drops these framework references while the library is still loaded; library_loader unloads it
  // on return.
  app = nullptr;
  command_line = nullptr;
  return result;
}

}  // namespace
}  // namespace client

int main(int argc, char* argv[]) {
  // A peer that hangs up (a helper, the control socket, a room server) must
  // surface as a write error, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  return client::RunMain(argc, argv);
}
