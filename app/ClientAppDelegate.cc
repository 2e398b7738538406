#include "ClientAppDelegate.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "ConfigParserWrapper.h"
#include "MainContext.h"
#include "ProtocolString.h"
#include "RootWindowManager.h"
#include "easylogging++.h"
#include "my_runner.h"

namespace {

// Smallest width and height taken from "WindowDefaultSize".
constexpr int kMinDefaultSize = 11;

bool ReadDefaultWindowSize(CefRect* bounds) {
  std::string value;
  ConfigParserWrapper::getInst().GetValue("WindowDefaultSize", value);
  if (value.empty()) return false;
  const std::size_t comma = value.find(',');
  if (comma == std::string::npos) return false;
  const int width = atoi(value.substr(0, comma).c_str());
  const int height = atoi(value.substr(comma + 1).c_str());
  if (width < kMinDefaultSize || height < kMinDefaultSize) return false;
  *bounds = CefRect(0, 0, width, height);
  return true;
}

}  // namespace

ClientAppDelegate* ClientAppDelegate::initWithControls_andOsr(bool with_controls, bool with_osr) {
  with_controls_ = with_controls;
  with_osr_ = with_osr;
  return this;
}

void ClientAppDelegate::createApplication(id) {
  NSApplication::sharedApplication()->setDelegate(this);

  client::RootWindowConfig window_config;
  window_config.with_controls = with_controls_;
  window_config.with_osr = with_osr_;
  ReadDefaultWindowSize(&window_config.bounds);
  client::MainContext::Get()->GetRootWindowManager()->CreateRootWindow(window_config);
}

void ClientAppDelegate::tryToTerminateApplication(NSApplication*) {
  client::MainContext::Get()->GetRootWindowManager()->CloseAllWindows(false);
}

NSApplicationTerminateReply ClientAppDelegate::applicationShouldTerminate(NSApplication*) {
  return NSTerminateNow;
}

void ClientAppDelegate::handleURLEvent_withReplyEvent(NSAppleEventDescriptor* event,
                                                      NSAppleEventDescriptor*) {
  NSAppleEventDescriptor* param = event->paramDescriptorForKeyword(keyDirectObject);
  NSString* url_string = param ? param->stringValue() : nil;
  std::string url = url_string ? url_string->UTF8String() : "";
  LOG(INFO) << "hand url event: " << client::RedactToken(url);

  std::string protocol;
  ConfigParserWrapper::getInst().GetValue("Protocol", protocol);
  if (url.size() < protocol.size()) return;
  url = url.substr(protocol.size());

  std::lock_guard<std::mutex> guard(client::my_runner::m_Runner_lock);
  client::my_runner* runner = client::my_runner::GetInstance(true);
  if (runner) runner->DealProtocolStr(url);
}
