// The running program's bundle. When the executable lies in
// X.app/Contents/MacOS/ the bundle is X.app, otherwise the executable's folder.
#pragma once

#include <string>

#include "Foundation/NSObject.h"

class NSString;

class NSBundle : public NSObject {
 public:
  static NSBundle* mainBundle();  // not retained; lives as long as the process

  NSString* bundlePath() const;
  NSString* executablePath() const;
  NSString* resourcePath() const;  // bundlePath + "/Contents/Resources"
  // resourcePath/name.type (or name alone without a type) when that file
  // exists; nil otherwise.
  NSString* pathForResource_ofType(NSString* name, NSString* type) const;
  // CFBundleIdentifier of Contents/Info.plist; nil without one.
  NSString* bundleIdentifier() const;

  explicit NSBundle(const std::string& executable_path);
  ~NSBundle() override;

 private:
  NSString* bundle_path_;
  NSString* executable_path_;
  NSString* resource_path_;
};
