// The workspace opens nothing: openURL records {"kind":"open_url","url":...}
// in the platform journal. Launching an application records
// {"kind":"launch","path":...,"args":[...]} and really starts the bundle's
// executable (X.app/Contents/MacOS/X, or the file itself when the path is a
// program) with the configuration's arguments as its argument vector, never
// through a shell, detached: in a session of its own, standard input and
// output on /dev/null, not waited for.
#pragma once

#include "Foundation/NSObject.h"

class NSDictionary;
class NSError;
class NSRunningApplication;
class NSString;
class NSURL;

// Key of the launch configuration: an NSArray of NSString arguments.
extern NSString* const NSWorkspaceLaunchConfigurationArguments;

typedef NSUInteger NSWorkspaceLaunchOptions;
enum : NSWorkspaceLaunchOptions {
  NSWorkspaceLaunchAndPrint = 0x2,
  NSWorkspaceLaunchWithoutActivation = 0x200,
  NSWorkspaceLaunchAsync = 0x10000,
  NSWorkspaceLaunchNewInstance = 0x80000,
  NSWorkspaceLaunchDefault = NSWorkspaceLaunchAsync,
};

class NSWorkspace : public NSObject {
 public:
  static NSWorkspace* sharedWorkspace();

  // NO for nil.
  BOOL openURL(NSURL* url);

  // The started application (autoreleased), or nil with `error` (when not
  // null) set to an autoreleased NSError in NSPOSIXErrorDomain.
  NSRunningApplication* launchApplicationAtURL_options_configuration_error(
      NSURL* url, NSWorkspaceLaunchOptions options, NSDictionary* configuration, NSError** error);
};
