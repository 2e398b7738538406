/*
 * Carries a domain, a code and optional user info, holding a reference to both objects for its
 * whole life. The description is worked out on each call and not stored.
 */
#include "Foundation/NSError.h"

#include <string>

#include "Foundation/NSDictionary.h"
#include "Foundation/NSString.h"

NSString* const NSCocoaErrorDomain = platform::MakeConstantString("NSCocoaErrorDomain");
NSString* const NSPOSIXErrorDomain = platform::MakeConstantString("NSPOSIXErrorDomain");
NSString* const NSLocalizedDescriptionKey = platform::MakeConstantString("NSLocalizedDescription");
NSString* const NSFilePathErrorKey = platform::MakeConstantString("NSFilePath");

NSError::NSError(NSString* domain, NSInteger code, NSDictionary* user_info)
    : domain_(domain), code_(code), user_info_(user_info) {
  // Domain and user info may each be null, so every retain here has a matching guarded release in
  // the destructor.
  if (domain_ != nullptr) domain_->retain();
  if (user_info_ != nullptr) user_info_->retain();
}

NSError::~NSError() {
  if (domain_ != nullptr) domain_->release();
  if (user_info_ != nullptr) user_info_->release();
}

NSError* NSError::errorWithDomain_code_userInfo(NSString* domain, NSInteger code,
                                                NSDictionary* user_info) {
  return static_cast<NSError*>((new NSError(domain, code, user_info))->autorelease());
}

NSString* NSError::localizedDescription() const {
  if (user_info_ != nullptr) {
    auto* text = dynamic_cast<NSString*>(user_info_->objectForKey(NSLocalizedDescriptionKey));
    // A missing entry or one that is not a string falls through to the built text, such as "The
    // operation couldn't be completed. (NSPOSIXErrorDomain error 2.)".
    if (text != nullptr) return text;
  }
  const std::string domain = domain_ != nullptr ? domain_->stdString() : std::string("(no domain)");
  return platform::MakeString("The operation couldn't be completed. (" + domain + " error " +
                              std::to_string(code_) + ".)");
}
