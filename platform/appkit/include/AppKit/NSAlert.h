// Modal alerts, shown as message dialogs. runModal takes its answer from a
// queue that tests and the control socket fill (AppKitTesting.h) without
// showing anything; with the queue empty a person answers the dialog, or,
// in a process a test drives or run with PLATFORM_UNATTENDED=1, the first
// button (1000) answers. Each alert
// is recorded in the platform journal as {"kind":"alert","message":...,
// "informative":...,"style":n,"buttons":[...],"answer":n}.
#pragma once

#include <vector>

#include "Foundation/NSObject.h"

class NSArray;
class NSButton;
class NSString;

typedef NSInteger NSModalResponse;
enum : NSModalResponse {
  NSModalResponseCancel = 0,
  NSModalResponseOK = 1,
  NSAlertFirstButtonReturn = 1000,
  NSAlertSecondButtonReturn = 1001,
  NSAlertThirdButtonReturn = 1002,
};

enum NSAlertStyle : NSUInteger {
  NSAlertStyleWarning = 0,
  NSAlertStyleInformational = 1,
  NSAlertStyleCritical = 2,
};

class NSAlert : public NSObject {
 public:
  ~NSAlert() override;

  NSString* messageText() const;  // "" when never set
  void setMessageText(NSString* text);
  NSString* informativeText() const;
  void setInformativeText(NSString* text);
  NSAlertStyle alertStyle() const { return style_; }
  void setAlertStyle(NSAlertStyle style) { style_ = style; }
  BOOL showsHelp() const { return shows_help_; }
  void setShowsHelp(BOOL flag) { shows_help_ = flag; }

  // The new button, owned by the alert.
  NSButton* addButtonWithTitle(NSString* title);
  NSArray* buttons() const;  // autoreleased

  // Main thread. 1000 + the index of the button chosen.
  NSModalResponse runModal();

 private:
  NSString* message_text_ = nullptr;
  NSString* informative_text_ = nullptr;
  std::vector<NSButton*> buttons_;
  NSAlertStyle style_ = NSAlertStyleWarning;
  bool shows_help_ = false;
};
