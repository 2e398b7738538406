// Errors returned through NSError** out-parameters (autoreleased).
#pragma once

#include "Foundation/NSObject.h"

class NSDictionary;
class NSString;

extern NSString* const NSCocoaErrorDomain;
extern NSString* const NSPOSIXErrorDomain;
extern NSString* const NSLocalizedDescriptionKey;
extern NSString* const NSFilePathErrorKey;

// Codes of NSCocoaErrorDomain used by the file manager.
enum : NSInteger {
  NSFileNoSuchFileError = 4,
  NSFileReadNoSuchFileError = 260,
  NSFileWriteUnknownError = 512,
  NSFileWriteNoPermissionError = 513,
  NSFileWriteInvalidFileNameError = 514,
  NSFileWriteFileExistsError = 516,
  NSFileWriteOutOfSpaceError = 640,
};

class NSError : public NSObject {
 public:
  NSError(NSString* domain, NSInteger code, NSDictionary* user_info);
  ~NSError() override;

  static NSError* errorWithDomain_code_userInfo(NSString* domain, NSInteger code,
                                                NSDictionary* user_info);

  NSString* domain() const { return domain_; }
  NSInteger code() const { return code_; }
  NSDictionary* userInfo() const { return user_info_; }
  // NSLocalizedDescriptionKey of userInfo, or a text naming domain and code.
  NSString* localizedDescription() const;

 private:
  NSString* domain_;
  NSInteger code_;
  NSDictionary* user_info_;
};
