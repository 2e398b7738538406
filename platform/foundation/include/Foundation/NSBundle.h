// The running program's bundle. When the executable lies in
// X.app/Contents/MacOS/ the bundle is X.app, otherwise the executable's folder.
#pragma once

#include <string>

#include "Foundation/NSObject.h"

class NSArray;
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

  // Loads the interface file `name` of this bundle's resources with `owner`
  // as its owner (AppKit supplies the loader: NO, with a log line, without
  // it). With `top_level_objects` the loaded objects come back in an
  // autoreleased array.
  BOOL loadNibNamed_owner_topLevelObjects(NSString* name, id owner, NSArray** top_level_objects);

  // The string for `key` in Resources/<language>.lproj/<table>.strings
  // ("Localizable" without a table), for the preferred languages, then "en"
  // and "Base"; `value` (autoreleased) when no table has it.
  NSString* localizedStringForKey_value_table(NSString* key, NSString* value,
                                              NSString* table) const;

  explicit NSBundle(const std::string& executable_path);
  ~NSBundle() override;

 private:
  NSString* bundle_path_;
  NSString* executable_path_;
  NSString* resource_path_;
};
