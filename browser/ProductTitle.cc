/*
 * Looks up the key "title" in the main bundle's strings at each call, giving an empty string when
 * no name comes back.
 */
#include "ProductTitle.h"

#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"

namespace client {

std::string LocalizedProductTitle() {
  NSString* name = NSBundle::mainBundle()->localizedStringForKey_value_table(
      NSString::stringWithUTF8String("title"), NSString::stringWithUTF8String(""), nil);
  return name ? name->stdString() : std::string();
}

}  // namespace client
