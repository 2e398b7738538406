// Named pasteboards: the types an owner declared, and their data, produced
// lazily by the owner when a reader first asks for a type. The drag
// pasteboard lives in this process (a drag session's destinations read it);
// the general pasteboard also hands its text to the window system's
// clipboard. Every write and every type declared is journalled ("pasteboard"
// entries) so tests can read what was offered. Main thread.
#pragma once

#include <json/json.h>

#include <map>
#include <string>
#include <vector>

#include "CoreFoundation/CFString.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSData.h"
#include "Foundation/NSObject.h"
#include "Foundation/NSString.h"
#include "Foundation/NSURL.h"

class NSPasteboard;

extern NSString* const NSGeneralPboard;
extern NSString* const NSDragPboard;
// NSStringPboardType is the same type as NSPasteboardTypeString.
extern NSString* const NSStringPboardType;
extern NSString* const NSPasteboardTypeString;
extern NSString* const NSURLPboardType;
extern NSString* const NSFilenamesPboardType;
extern NSString* const NSFilesPromisePboardType;

// The owner's side: asked for a declared type's data on first read. An owner
// that goes away is forgotten by every pasteboard.
class NSPasteboardOwner {
 public:
  NSPasteboardOwner() = default;
  NSPasteboardOwner(const NSPasteboardOwner&) = delete;
  NSPasteboardOwner& operator=(const NSPasteboardOwner&) = delete;
  virtual void pasteboard_provideDataForType(NSPasteboard* sender, NSString* type) = 0;

 protected:
  virtual ~NSPasteboardOwner();
};

class NSPasteboard : public NSObject {
 public:
  // The pasteboard of that name, made on first use; it lives as long as the
  // process (not autoreleased).
  static NSPasteboard* pasteboardWithName(NSString* name);

  NSString* name() const;
  // Forgets the types and data held so far; the change count.
  NSInteger declareTypes_owner(NSArray* types, NSPasteboardOwner* owner);
  NSInteger addTypes_owner(NSArray* types, NSPasteboardOwner* owner);
  NSInteger changeCount() const { return change_count_; }
  // The declared types in order (autoreleased).
  NSArray* types() const;

  // False for a type that was not declared.
  BOOL setData_forType(NSData* data, NSString* type);
  BOOL setString_forType(NSString* string, NSString* type);
  // Strings, arrays of strings, data.
  BOOL setPropertyList_forType(id property_list, NSString* type);

  // nil for a type that is not declared or has no data once its owner was
  // asked (autoreleased).
  NSData* dataForType(NSString* type);
  NSString* stringForType(NSString* type);
  id propertyListForType(NSString* type);

  // Hooks for tests and drivers: every declared type with its data, read as
  // a destination would (owners are asked); strings stay text, property
  // lists become JSON, other bytes are base64 in "data".
  Json::Value ReadAll();
  // Drops every pasteboard's types and data.
  static void ResetAll();
  static void ForgetOwner(NSPasteboardOwner* owner);

 private:
  explicit NSPasteboard(std::string name) : name_(std::move(name)) {}

  struct Item {
    NSPasteboardOwner* owner = nullptr;
    bool asked = false;
    // Exactly one of these, once there is data.
    NSData* data = nullptr;
    id property_list = nullptr;
  };
  Item* Find(const std::string& type);
  // Asks the owner once, if it promised the type.
  Item* Provide(NSString* type);
  void Store(const std::string& type, NSData* data, id property_list);
  void Clear();
  void Journal(const char* action, const std::string& type) const;

  const std::string name_;
  std::vector<std::pair<std::string, Item>> items_;
  NSInteger change_count_ = 0;
};

// AppKit's NSURL addition: writes the URL's text for NSURLPboardType.
void NSURLWriteToPasteboard(NSURL* url, NSPasteboard* pasteboard);

// CoreServices' uniform type identifiers for the pasteboard's types.
extern const CFStringRef kUTTagClassMIMEType;
extern const CFStringRef kUTTagClassFilenameExtension;
// The preferred identifier for a tag (a MIME type or an extension); a
// dynamic "dyn." identifier when the tag is unknown; null for a null tag or
// an unknown class. The caller releases it.
CFStringRef UTTypeCreatePreferredIdentifierForTag(CFStringRef tag_class, CFStringRef tag,
                                                  CFStringRef conforming_to);
