/*
 * Keeps named pasteboards inside the process, each with a list of declared types whose values are
 * bytes or a property list. A type must be declared before it can be written, and the set methods
 * refuse others. Reads go through Provide, which asks the type's owner for a value that has not
 * been written yet. Declarations and writes are journaled, and plain text on the general
 * pasteboard is also handed to the GTK clipboard.
 */
#include "AppKit/NSPasteboard.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>

#include "PlatformJournal.h"

#define PASTEBOARD_NAME(name, text) NSString* const name = platform::MakeConstantString(text)
PASTEBOARD_NAME(NSGeneralPboard, "NSGeneralPboard");
PASTEBOARD_NAME(NSDragPboard, "NSDragPboard");
// The old string type is the same type as the new one, as on the platform.
PASTEBOARD_NAME(NSStringPboardType, "public.utf8-plain-text");
PASTEBOARD_NAME(NSPasteboardTypeString, "public.utf8-plain-text");
PASTEBOARD_NAME(NSURLPboardType, "public.url");
PASTEBOARD_NAME(NSFilenamesPboardType, "NSFilenamesPboardType");
PASTEBOARD_NAME(NSFilesPromisePboardType, "NSFilesPromisePboardType");
#undef PASTEBOARD_NAME

namespace {

// A static inside a function is built on first use, so the list is ready even for calls made
// during static initialization.
std::vector<NSPasteboard*>& Pasteboards() {
  static std::vector<NSPasteboard*> pasteboards;
  return pasteboards;
}

std::string TypeName(NSString* type) { return type ? type->stdString() : std::string(); }

Json::Value PropertyListJson(id value) {
  if (auto* string = dynamic_cast<NSString*>(value)) return string->stdString();
  if (auto* array = dynamic_cast<NSArray*>(value)) {
    Json::Value list(Json::arrayValue);
    for (NSUInteger i = 0; i < array->count(); ++i) list.append(PropertyListJson(array->objectAtIndex(i)));
    return list;
  }
  // Bytes and other kinds of objects have no JSON form here and become null.
  return Json::Value();
}

// Arrays are checked to their full depth: one unsuitable element refuses the whole value, while an
// empty array passes.
bool IsPropertyList(id value) {
  if (dynamic_cast<NSString*>(value) || dynamic_cast<NSData*>(value)) return true;
  auto* array = dynamic_cast<NSArray*>(value);
  if (!array) return false;
  for (NSUInteger i = 0; i < array->count(); ++i) {
    if (!IsPropertyList(array->objectAtIndex(i))) return false;
  }
  return true;
}

// With an explicit length, GLib also rejects zero bytes, so data containing one counts as binary.
bool IsText(const std::string& bytes) { return g_utf8_validate(bytes.data(), bytes.size(), nullptr); }

}  // namespace

// Items point to their owner without retaining it, so a dying owner must be taken out of all
// pasteboards.
NSPasteboardOwner::~NSPasteboardOwner() { NSPasteboard::ForgetOwner(this); }

// Equal names give the same object. It stays in the list, and the caller gets no reference of its
// own to release.
NSPasteboard* NSPasteboard::pasteboardWithName(NSString* name) {
  const std::string wanted = TypeName(name);
  for (NSPasteboard* pasteboard : Pasteboards()) {
    if (pasteboard->name_ == wanted) return pasteboard;
  }
  auto* made = new NSPasteboard(wanted);
  Pasteboards().push_back(made);
  return made;
}

NSString* NSPasteboard::name() const { return platform::MakeString(name_); }

NSInteger NSPasteboard::declareTypes_owner(NSArray* types, NSPasteboardOwner* owner) {
  // Clearing does not count as a change itself; addTypes_owner raises the count once for both
  // steps.
  Clear();
  return addTypes_owner(types, owner);
}

NSInteger NSPasteboard::addTypes_owner(NSArray* types, NSPasteboardOwner* owner) {
  // The count goes up even when the list of types is null or empty.
  ++change_count_;
  for (NSUInteger i = 0; types && i < types->count(); ++i) {
    auto* type = dynamic_cast<NSString*>(types->objectAtIndex(i));
    if (!type) continue;
    // Declaring a type again keeps its value and only replaces the owner.
    Item* item = Find(type->stdString());
    if (!item) {
      items_.emplace_back(type->stdString(), Item());
      item = &items_.back().second;
    }
    item->owner = owner;
    // Lets Provide ask the new owner even if the previous one was already asked.
    item->asked = false;
    Journal("declare", type->stdString());
  }
  return change_count_;
}

NSArray* NSPasteboard::types() const {
  std::vector<id> names;
  for (const auto& item : items_) names.push_back(platform::MakeString(item.first));
  return static_cast<NSArray*>((new NSArray(names))->autorelease());
}

NSPasteboard::Item* NSPasteboard::Find(const std::string& type) {
  for (auto& item : items_) {
    if (item.first == type) return &item.second;
  }
  return nullptr;
}

void NSPasteboard::Store(const std::string& type, NSData* data, id property_list) {
  // The type must already be declared, since the result of Find is used unchecked; the set methods
  // test this first.
  Item* item = Find(type);
  // Retained before the old values go: they may be the same objects.
  NSData* old_data = item->data;
  id old_list = item->property_list;
  // One of the two values is null in each call, so writing bytes drops an earlier property list
  // and the other way round.
  item->data = data ? static_cast<NSData*>(data->retain()) : nullptr;
  item->property_list = property_list ? property_list->retain() : nullptr;
  if (old_data) old_data->release();
  if (old_list) old_list->release();
  Journal("write", type);
}

BOOL NSPasteboard::setData_forType(NSData* data, NSString* type) {
  if (!data || !Find(TypeName(type))) return NO;
  Store(type->stdString(), data, nullptr);
  return YES;
}

BOOL NSPasteboard::setString_forType(NSString* string, NSString* type) {
  if (!string || !Find(TypeName(type))) return NO;
  // The length is in UTF-8 bytes, not characters, and leaves out the terminating zero.
  Store(type->stdString(), NSData::dataWithBytes_length(string->UTF8String(), string->stdString().size()),
        nullptr);
  // The window system's clipboard is the real general pasteboard.
  if (name_ == TypeName(NSGeneralPboard) && type->isEqual(NSPasteboardTypeString) &&
      gdk_display_get_default()) {
    // This needs a display, hence the test above; -1 lets GTK measure the text up to its
    // terminating zero.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), string->UTF8String(), -1);
  }
  return YES;
}

BOOL NSPasteboard::setPropertyList_forType(id property_list, NSString* type) {
  if (!property_list || !IsPropertyList(property_list) || !Find(TypeName(type))) return NO;
  Store(type->stdString(), nullptr, property_list);
  return YES;
}

// Gives the item of a declared type, filled by its owner if need be. The item may still be empty
// when the owner wrote nothing, and the result is null for an undeclared type.
NSPasteboard::Item* NSPasteboard::Provide(NSString* type) {
  const std::string name = TypeName(type);
  Item* item = Find(name);
  if (!item) return nullptr;
  if (!item->data && !item->property_list && item->owner && !item->asked) {
    // Set before the call, so an owner that reads this type from its callback is not asked again
    // without end.
    item->asked = true;
    NSPasteboardOwner* owner = item->owner;
    // The owner may declare again while it writes; look the type up anew.
    owner->pasteboard_provideDataForType(this, type);
    item = Find(name);
  }
  return item;
}

NSData* NSPasteboard::dataForType(NSString* type) {
  Item* item = Provide(type);
  if (!item) return nil;
  // The extra retain and autorelease keep the object alive for the caller even if the pasteboard
  // is cleared meanwhile.
  if (item->data) return static_cast<NSData*>(item->data->retain()->autorelease());
  // A string stored as a property list can be read as its UTF-8 bytes; an array gives nil.
  if (auto* string = dynamic_cast<NSString*>(item->property_list)) {
    return NSData::dataWithBytes_length(string->UTF8String(), string->stdString().size());
  }
  return nil;
}

NSString* NSPasteboard::stringForType(NSString* type) {
  Item* item = Provide(type);
  if (!item) return nil;
  if (auto* string = dynamic_cast<NSString*>(item->property_list)) {
    return static_cast<NSString*>(string->retain()->autorelease());
  }
  // Bytes that are not valid UTF-8 give nil rather than a damaged string.
  if (!item->data || !IsText(item->data->Bytes())) return nil;
  return platform::MakeString(item->data->Bytes());
}

id NSPasteboard::propertyListForType(NSString* type) {
  Item* item = Provide(type);
  // Bytes are not converted, so a type written with setData_forType or setString_forType gives nil
  // here.
  if (!item || !item->property_list) return nil;
  return item->property_list->retain()->autorelease();
}

Json::Value NSPasteboard::ReadAll() {
  Json::Value types(Json::arrayValue);
  std::vector<std::string> names;
  // The names are copied first because Provide may run an owner that changes items_ during the
  // loop.
  for (const auto& item : items_) names.push_back(item.first);
  for (const std::string& name : names) {
    Json::Value entry(Json::objectValue);
    entry["type"] = name;
    Item* item = Provide(platform::MakeString(name));
    if (item && item->property_list) {
      entry["property_list"] = PropertyListJson(item->property_list);
    } else if (item && item->data) {
      const std::string& bytes = item->data->Bytes();
      entry["size"] = static_cast<Json::UInt64>(bytes.size());
      // Text goes in as it is; other bytes are base64-encoded, as a JSON string cannot carry them.
      if (IsText(bytes)) {
        entry["string"] = bytes;
      } else {
        gchar* encoded =
            g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
        entry["data"] = encoded;
        g_free(encoded);
      }
    }
    types.append(entry);
  }
  Json::Value out(Json::objectValue);
  out["name"] = name_;
  out["change_count"] = static_cast<Json::Int64>(change_count_);
  out["types"] = types;
  return out;
}

void NSPasteboard::Clear() {
  for (auto& item : items_) {
    // Each item holds its own references, which must be dropped before the list forgets them.
    if (item.second.data) item.second.data->release();
    if (item.second.property_list) item.second.property_list->release();
  }
  items_.clear();
}

void NSPasteboard::ResetAll() {
  // The pasteboards are emptied, not deleted, so pointers to them stay valid, and the raised count
  // shows the change.
  for (NSPasteboard* pasteboard : Pasteboards()) {
    pasteboard->Clear();
    ++pasteboard->change_count_;
  }
}

void NSPasteboard::ForgetOwner(NSPasteboardOwner* owner) {
  for (NSPasteboard* pasteboard : Pasteboards()) {
    for (auto& item : pasteboard->items_) {
      // Values already written remain; only the chance to ask for missing ones is gone.
      if (item.second.owner == owner) item.second.owner = nullptr;
    }
  }
}

void NSPasteboard::Journal(const char* action, const std::string& type) const {
  Json::Value entry(Json::objectValue);
  entry["kind"] = "pasteboard";
  entry["pasteboard"] = name_;
  entry["action"] = action;
  entry["type"] = type;
  platform::PlatformJournal::Record(entry);
}

void NSURLWriteToPasteboard(NSURL* url, NSPasteboard* pasteboard) {
  if (!url || !pasteboard) return;
  // Has an effect only when the URL type was declared before, as setString_forType refuses
  // undeclared types.
  pasteboard->setString_forType(url->absoluteString(), NSURLPboardType);
}
