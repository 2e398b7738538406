/*
 * Keeps preference values over a fixed table of registered names and passes them to WebKit
 * settings. The table gives each name its type, its default and the engine setter it drives. Set
 * checks a value against the table before storing it, Get falls back to the table's default, and
 * ApplyTo relies on those checks when it calls the setters. GetAll returns the same values as a
 * tree of nested dictionaries.
 */
#include "ui/Preferences.h"

#include "framework/services/DictionaryValueImpl.h"
#include "framework/services/ValueImpl.h"

namespace cef_webkit {

namespace {

typedef void (*BoolSetting)(WebKitSettings*, gboolean);
typedef void (*IntSetting)(WebKitSettings*, guint32);
typedef void (*TextSetting)(WebKitSettings*, const gchar*);

// One row of the table. The type tells which of the three defaults counts, and just the setter of
// that type is non-null; a new row must keep the two in step, since ApplyTo goes by the setter and
// not by the type.
struct Registered {
  const char* name;
  cef_value_type_t type;
  bool bool_default;
  int int_default;
  const char* text_default;
  BoolSetting bool_setting;
  IntSetting int_setting;
  TextSetting text_setting;
};

// The names the engine can follow, with the engine's own defaults.
const Registered kRegistered[] = {
    {"webkit.webprefs.javascript_enabled", VTYPE_BOOL, true, 0, nullptr,
     webkit_settings_set_enable_javascript, nullptr, nullptr},
    {"webkit.webprefs.loads_images_automatically", VTYPE_BOOL, true, 0, nullptr,
     webkit_settings_set_auto_load_images, nullptr, nullptr},
    {"webkit.webprefs.text_areas_are_resizable", VTYPE_BOOL, true, 0, nullptr,
     webkit_settings_set_enable_resizable_text_areas, nullptr, nullptr},
    {"webkit.webprefs.tabs_to_links", VTYPE_BOOL, true, 0, nullptr,
     webkit_settings_set_enable_tabs_to_links, nullptr, nullptr},
    {"webkit.webprefs.javascript_can_access_clipboard", VTYPE_BOOL, false, 0, nullptr,
     webkit_settings_set_javascript_can_access_clipboard, nullptr, nullptr},
    {"webkit.webprefs.default_font_size", VTYPE_INT, false, 16, nullptr, nullptr,
     webkit_settings_set_default_font_size, nullptr},
    {"webkit.webprefs.default_fixed_font_size", VTYPE_INT, false, 13, nullptr, nullptr,
     webkit_settings_set_default_monospace_font_size, nullptr},
    {"webkit.webprefs.minimum_font_size", VTYPE_INT, false, 0, nullptr, nullptr,
     webkit_settings_set_minimum_font_size, nullptr},
    {"webkit.webprefs.default_encoding", VTYPE_STRING, false, 0, "iso-8859-1", nullptr, nullptr,
     webkit_settings_set_default_charset},
    {"webkit.webprefs.fonts.standard", VTYPE_STRING, false, 0, "sans-serif", nullptr, nullptr,
     webkit_settings_set_default_font_family},
    {"webkit.webprefs.fonts.fixed", VTYPE_STRING, false, 0, "monospace", nullptr, nullptr,
     webkit_settings_set_monospace_font_family},
};

// Matches the full dotted name exactly, case included. The result points into the static table, so
// it stays valid and must not be freed.
const Registered* Find(const std::string& name) {
  for (const Registered& entry : kRegistered) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// Builds a new value on each call, so a caller may change the result without touching the table.
CefRefPtr<CefValue> DefaultOf(const Registered& entry) {
  CefRefPtr<CefValue> value = new cef_framework::ValueImpl();
  if (entry.type == VTYPE_BOOL) value->SetBool(entry.bool_default);
  if (entry.type == VTYPE_INT) value->SetInt(entry.int_default);
  if (entry.type == VTYPE_STRING) value->SetString(entry.text_default);
  return value;
}

const char* TypeName(cef_value_type_t type) {
  switch (type) {
    case VTYPE_NULL: return "null";
    case VTYPE_BOOL: return "boolean";
    case VTYPE_INT: return "integer";
    case VTYPE_DOUBLE: return "double";
    case VTYPE_STRING: return "string";
    case VTYPE_BINARY: return "binary";
    case VTYPE_DICTIONARY: return "dictionary";
    case VTYPE_LIST: return "list";
    default: return "invalid";
  }
}

// Puts `value` at the dotted `name` inside `tree`, making the dictionaries
// on the way.
void Place(CefRefPtr<CefDictionaryValue> tree, const std::string& name, CefRefPtr<CefValue> value) {
  // Each call peels off one part of the name. For "webkit.webprefs.default_font_size" the first
  // call makes or finds "webkit", the second "webprefs", and the third has no dot left and stores
  // the value.
  const size_t dot = name.find('.');
  if (dot == std::string::npos) {
    tree->SetValue(name, value);
    return;
  }
  const std::string head = name.substr(0, dot);
  // Reuses a dictionary that an earlier name has put there, so names with a common prefix end up
  // side by side. A value of another type under this key would be replaced.
  CefRefPtr<CefDictionaryValue> child = tree->GetType(head) == VTYPE_DICTIONARY
                                            ? tree->GetDictionary(head)
                                            : CefRefPtr<CefDictionaryValue>(
                                                  new cef_framework::DictionaryValueImpl());
  Place(child, name.substr(dot + 1), value);
  // Needed after filling the child, because a newly made dictionary is not yet part of the tree.
  tree->SetDictionary(head, child);
}

}  // namespace

bool Preferences::Has(const std::string& name) const { return Find(name) != nullptr; }

CefRefPtr<CefValue> Preferences::Get(const std::string& name) const {
  const Registered* entry = Find(name);
  if (!entry) return nullptr;
  auto set = values_.find(name);
  // A copy, so that changing the result cannot alter the stored value without the checks in Set.
  return set != values_.end() ? set->second->Copy() : DefaultOf(*entry);
}

CefRefPtr<CefDictionaryValue> Preferences::GetAll(bool include_defaults) const {
  CefRefPtr<CefDictionaryValue> tree = new cef_framework::DictionaryValueImpl();
  for (const Registered& entry : kRegistered) {
    // Without defaults, only names with a value set appear, even if that value equals the default.
    if (!include_defaults && values_.count(entry.name) == 0) continue;
    Place(tree, entry.name, Get(entry.name));
  }
  return tree;
}

// On failure the stored value stays as it was and `error`, which must not be null, is written; on
// success `error` is left untouched.
bool Preferences::Set(const std::string& name, CefRefPtr<CefValue> value, std::string* error) {
  const Registered* entry = Find(name);
  if (!entry) {
    *error = "Trying to modify an unregistered preference: " + name;
    return false;
  }
  // Tested before the type, since a null value would otherwise be refused as a mismatch. Succeeds
  // even if nothing was set.
  if (!value || value->GetType() == VTYPE_NULL) {
    values_.erase(name);
    return true;
  }
  // No conversion is made: a double of 16.0 for a font size is refused, although its value is
  // whole.
  if (value->GetType() != entry->type) {
    *error = std::string("Trying to set a preference of type ") + TypeName(entry->type) +
             " to value of type " + TypeName(value->GetType()) + ".";
    return false;
  }
  // The integer settings are unsigned in the engine, and the cast in ApplyTo would turn -1 into
  // 4294967295.
  if (entry->type == VTYPE_INT && value->GetInt() < 0) {
    *error = "Trying to set a preference to a negative size.";
    return false;
  }
  values_[name] = value->Copy();
  return true;
}

// Walks only the values that were set; settings whose preference has none are left as they are.
void Preferences::ApplyTo(WebKitSettings* settings) const {
  for (const auto& set : values_) {
    const Registered* entry = Find(set.first);
    if (!entry) continue;
    // One of these three calls runs for each entry, and Set has already made sure that the value
    // has the type it reads.
    if (entry->bool_setting) entry->bool_setting(settings, set.second->GetBool() ? TRUE : FALSE);
    if (entry->int_setting) entry->int_setting(settings, static_cast<guint32>(set.second->GetInt()));
    if (entry->text_setting) entry->text_setting(settings, set.second->GetString().ToString().c_str());
  }
}

}  // namespace cef_webkit
