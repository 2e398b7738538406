// The application delegate: menus, first window, URL events, quitting and
// the Tests menu.
#pragma once

#include <string>

#include "AppKit/AppKit.h"
#include "include/internal/cef_types.h"

class ClientAppDelegate : public NSObject, public NSApplicationDelegate {
 public:
  // Makes the menu actions known by name; safe to call more than once.
  static void RegisterMenuActions();
  // "width,height" as the first window's bounds at 0, 0; false, leaving
  // `bounds` alone, when a piece is missing or below the smallest size.
  static bool ParseWindowDefaultSize(const std::string& value, CefRect* bounds);

  ClientAppDelegate* initWithControls_andOsr(bool with_controls, bool with_osr);

  void createApplication(id object);
  void tryToTerminateApplication(NSApplication* app);
  void handleURLEvent_withReplyEvent(NSAppleEventDescriptor* event,
                                     NSAppleEventDescriptor* reply_event);
  void orderFrontStandardAboutPanel(id sender);
  // Runs a built-in test on the key window's browser; nothing without one.
  void testsItemSelected(int command_id);
  void enableAccessibility(bool enable);

  // The Tests menu; each sends testsItemSelected with its command id.
  void menuTestsGetSource(id sender);
  void menuTestsGetText(id sender);
  void menuTestsOtherTests(id sender);
  void menuTestsPluginInfo(id sender);
  void menuTestsWindowNew(id sender);
  void menuTestsWindowPopup(id sender);
  void menuTestsPrint(id sender);
  void menuTestsRequest(id sender);
  void menuTestsTracingBegin(id sender);
  void menuTestsTracingEnd(id sender);
  void menuTestsZoomIn(id sender);
  void menuTestsZoomOut(id sender);
  void menuTestsZoomReset(id sender);
  void menuTestsSetFPS(id sender);
  void menuTestsSetScaleFactor(id sender);
  void menuTestsPrintToPdf(id sender);
  void menuTestsMuteAudio(id sender);
  void menuTestsUnmuteAudio(id sender);

  NSApplicationTerminateReply applicationShouldTerminate(NSApplication* sender) override;

 private:
  bool with_controls_ = true;
  bool with_osr_ = false;
};
