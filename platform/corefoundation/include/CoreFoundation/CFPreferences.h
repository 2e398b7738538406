// Reading the user's preferences: one property list per domain in
// ~/Library/Preferences/<domain>.plist.
#pragma once

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFString.h"

// The boolean value of `key` in the domain `application_id`: <true/>,
// <false/> or an <integer> (non-zero is true). False, with
// `key_exists_and_has_valid_format` false, when the key is missing or holds
// anything else.
Boolean CFPreferencesGetAppBooleanValue(CFStringRef key, CFStringRef application_id,
                                        Boolean* key_exists_and_has_valid_format);
