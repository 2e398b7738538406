// File operations on the real file system, never through a shell. Failures
// return NO and, when `error` is not null, an autoreleased NSError in
// NSCocoaErrorDomain (userInfo: NSLocalizedDescriptionKey, NSFilePathErrorKey,
// "NSPOSIXErrorCode" with errno as NSNumber).
//
// Attributes are an NSDictionary; the one understood key is
// NSFilePosixPermissions with an NSNumber (e.g. 0700). Others are ignored.
#pragma once

#include "Foundation/NSObject.h"

class NSDictionary;
class NSError;
class NSString;

extern NSString* const NSFilePosixPermissions;

class NSFileManager : public NSObject {
 public:
  static NSFileManager* defaultManager();

  // Follows symbolic links, as stat does.
  BOOL fileExistsAtPath(NSString* path);
  BOOL fileExistsAtPath_isDirectory(NSString* path, BOOL* is_directory);

  // Without intermediate folders the parent must exist and an existing item
  // is an error; with them, an existing folder is accepted. The permissions
  // apply to every folder created (the process umask does not narrow them).
  BOOL createDirectoryAtPath_withIntermediateDirectories_attributes_error(NSString* path,
                                                                          BOOL create_intermediates,
                                                                          NSDictionary* attributes,
                                                                          NSError** error);

  // Removes a file, a link (not what it points to) or a folder tree. Links
  // inside the tree are removed, never followed.
  BOOL removeItemAtPath_error(NSString* path, NSError** error);

  // Renames; across file systems copies (files, folders, links; permissions
  // kept) and then removes the source. An existing destination is an error.
  BOOL moveItemAtPath_toPath_error(NSString* source, NSString* destination, NSError** error);

  // Copies a file, link or folder tree (permissions kept; links copied as
  // links). An existing destination is an error; a failed copy leaves none.
  BOOL copyItemAtPath_toPath_error(NSString* source, NSString* destination, NSError** error);

  // Applies NSFilePosixPermissions to the item (following a final link).
  BOOL setAttributes_ofItemAtPath_error(NSDictionary* attributes, NSString* path, NSError** error);
};
