/*
 * Opens URLs and launches applications, recording both in the platform journal. A launch checks
 * the URL and the arguments, writes the journal entry, finds the executable and starts it as a
 * detached process. Failed launches return nil and describe the cause in an optional NSError with
 * a POSIX code.
 */
#include "AppKit/NSWorkspace.h"

#include <json/json.h>

#include <cstring>
#include <string>
#include <vector>

#include "AppKit/NSRunningApplication.h"
#include "DetachedProcess.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSDictionary.h"
#include "Foundation/NSError.h"
#include "Foundation/NSNumber.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"
#include "PlatformJournal.h"
#include "PlatformLog.h"

NSString* const NSWorkspaceLaunchConfigurationArguments =
    platform::MakeConstantString("NSWorkspaceLaunchConfigurationArguments");

namespace {

// The arguments of a launch configuration; false when they are not all strings.
bool ArgumentsOf(NSDictionary* configuration, std::vector<std::string>* args) {
  // No configuration, or one without the arguments key, means no arguments and is not an error.
  if (configuration == nullptr) return true;
  id value = configuration->objectForKey(NSWorkspaceLaunchConfigurationArguments);
  if (value == nullptr) return true;
  auto* array = dynamic_cast<NSArray*>(value);
  if (array == nullptr) return false;
  for (NSUInteger i = 0; i < array->count(); ++i) {
    auto* text = dynamic_cast<NSString*>(array->objectAtIndex(i));
    // Strings before the bad one are already in the output, so a caller must not use it after
    // false.
    if (text == nullptr) return false;
    args->push_back(text->stdString());
  }
  return true;
}

void SetError(NSError** error, int code, const std::string& description) {
  if (error == nullptr) return;
  NSMutableDictionary* info = NSMutableDictionary::dictionary();
  info->setObject_forKey(platform::MakeString(description), NSLocalizedDescriptionKey);
  *error = NSError::errorWithDomain_code_userInfo(NSPOSIXErrorDomain, code, info);
}

}  // namespace

NSWorkspace* NSWorkspace::sharedWorkspace() {
  static NSWorkspace* workspace = [] {
    auto* w = new NSWorkspace;
    w->MakePermanent();
    return w;
  }();
  return workspace;
}

BOOL NSWorkspace::openURL(NSURL* url) {
  if (url == nullptr) return NO;
  Json::Value entry(Json::objectValue);
  entry["kind"] = "open_url";
  entry["url"] = url->absoluteString()->stdString();
  platform::PlatformJournal::Record(entry);
  // YES says that the request was recorded; nothing is opened here.
  return YES;
}

NSRunningApplication* NSWorkspace::launchApplicationAtURL_options_configuration_error(
    NSURL* url, NSWorkspaceLaunchOptions, NSDictionary* configuration, NSError** error) {
  // Cleared at the start, so after a success the caller does not find an old error.
  if (error != nullptr) *error = nil;
  if (url == nullptr || !url->isFileURL()) {
    SetError(error, EINVAL, "launchApplicationAtURL: not a file URL");
    return nil;
  }
  std::vector<std::string> args;
  if (!ArgumentsOf(configuration, &args)) {
    SetError(error, EINVAL, "launchApplicationAtURL: the arguments are not all strings");
    return nil;
  }
  const std::string path = url->path()->stdString();
  Json::Value entry(Json::objectValue);
  entry["kind"] = "launch";
  entry["path"] = path;
  entry["args"] = Json::Value(Json::arrayValue);
  for (const std::string& arg : args) entry["args"].append(arg);
  // Recorded before the executable is looked up, so the journal also holds launches that fail
  // below, but not those refused above.
  platform::PlatformJournal::Record(entry);

  const std::string executable = platform::ExecutableForApplication(path);
  if (executable.empty()) {
    platform::LogPlatformError("AppKit", "launchApplicationAtURL: no executable in " + path);
    SetError(error, ENOENT, "no executable in " + path);
    return nil;
  }
  int code = 0;
  const pid_t pid = platform::StartDetachedProcess(executable, args, &code);
  // A negative pid means that the start failed, and code is then read as an errno value for the
  // log and the error.
  if (pid < 0) {
    platform::LogPlatformError(
        "AppKit", "launchApplicationAtURL: " + executable + ": " + std::strerror(code));
    SetError(error, code, std::strerror(code));
    return nil;
  }
  // The result is autoreleased, so a caller that keeps it must retain it.
  return static_cast<NSRunningApplication*>((new NSRunningApplication(pid))->autorelease());
}
