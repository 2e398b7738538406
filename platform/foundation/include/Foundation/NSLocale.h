// The user's preferred languages as tags in the form "zh-Hans-CN", "en-US".
// Taken from PLATFORM_PREFERRED_LANGUAGES (comma-separated tags, as given)
// when set, otherwise from LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
#pragma once

#include "Foundation/NSObject.h"

class NSArray;

class NSLocale : public NSObject {
 public:
  static NSArray* preferredLanguages();  // autoreleased array of NSString
};
