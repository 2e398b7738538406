/*
 * Builds NSMenu trees from JSON files and serves as the loader for nib names. LoadNib turns a name
 * into a path, LoadMenuFile parses the file, and a MenuReader builds the tree: ReadMenu hands each
 * entry to ReadItem, which returns to ReadMenu for a submenu. Structural mistakes end the load
 * with an error text, while an unusable property of an item is passed over, mostly with a warning.
 * The menus are autoreleased.
 */
#include "AppKit/MenuFile.h"

#include <json/json.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "AppKit/ActionRegistry.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSMenu.h"
#include "AppKit/NSMenuItem.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSString.h"
#include "FoundationTesting.h"
#include "PlatformLog.h"

namespace platform {

namespace {

// Bounds the recursion of ReadMenu. The root has depth 0 and only depths above the limit fail, so
// 16 levels of submenus fit below it.
constexpr int kMaxDepth = 16;

struct Modifier {
  const char* name;
  NSEventModifierFlags flag;
};

constexpr Modifier kModifiers[] = {
    {"command", NSEventModifierFlagCommand},
    {"shift", NSEventModifierFlagShift},
    {"option", NSEventModifierFlagOption},
    {"control", NSEventModifierFlagControl},
};

void Warn(const std::string& path, const std::string& message) {
  LogPlatformError("AppKit", path + ": " + message);
}

// One unknown entry fails the whole list: ["shift", "hyper"] returns false with `bad` set to
// "hyper", and `flags` then holds a partial result the caller must not use. An empty list succeeds
// with no flags.
bool ParseModifiers(const Json::Value& list, NSEventModifierFlags* flags, std::string* bad) {
  *flags = 0;
  if (!list.isArray()) return false;
  for (const Json::Value& entry : list) {
    bool known = false;
    for (const Modifier& modifier : kModifiers) {
      if (entry.isString() && entry.asString() == modifier.name) {
        *flags |= modifier.flag;
        known = true;
      }
    }
    if (!known) {
      *bad = entry.isString() ? entry.asString() : "(not a text)";
      return false;
    }
  }
  return true;
}

// Carries what the recursion shares: the path, used in warnings, and the owner, the default target
// of actions. The owner is not retained here, so it must outlive the reader.
class MenuReader {
 public:
  MenuReader(std::string path, id owner) : path_(std::move(path)), owner_(owner) {}

  NSMenu* ReadMenu(const Json::Value& node, int depth, std::string* error) {
    if (!node.isObject()) return Fail(error, "a menu is not an object");
    if (depth > kMaxDepth) return Fail(error, "menus nest too deep");
    // Looking up a missing key in a const value yields null, so a menu without "items" is simply
    // empty.
    const Json::Value& items = node["items"];
    if (!items.isNull() && !items.isArray()) return Fail(error, "\"items\" is not a list");
    NSMenu* menu = (new NSMenu)->initWithTitle(MakeString(Text(node, "title")));
    menu->autorelease();
    for (const Json::Value& item_node : items) {
      NSMenuItem* item = ReadItem(item_node, depth, error);
      // The half-built menu is already autoreleased, so giving up here leaks nothing.
      if (item == nullptr) return nullptr;
      menu->addItem(item);
    }
    return menu;
  }

 private:
  NSMenu* Fail(std::string* error, const std::string& message) {
    *error = message;
    return nullptr;
  }

  // A missing key gives "" silently; a value of another type gives "" with a warning.
  std::string Text(const Json::Value& node, const char* key) {
    const Json::Value& value = node[key];
    if (value.isString()) return value.asString();
    if (!value.isNull()) Warn(path_, std::string("\"") + key + "\" is not a text; ignored");
    return "";
  }

  NSMenuItem* ReadItem(const Json::Value& node, int depth, std::string* error) {
    if (!node.isObject()) {
      *error = "a menu item is not an object";
      return nullptr;
    }
    // A separator ends the reading here; its other keys are not looked at.
    if (node["separator"].isBool() && node["separator"].asBool())
      return NSMenuItem::separatorItem();
    NSMenuItem* item = new NSMenuItem;
    item->autorelease();
    item->setTitle(MakeString(Text(node, "title")));
    item->setKeyEquivalent(MakeString(Text(node, "key")));
    // Tells a missing key, which keeps the item's default mask, from an empty list, which sets the
    // mask to 0.
    if (node.isMember("modifiers")) {
      NSEventModifierFlags flags = 0;
      std::string bad;
      if (ParseModifiers(node["modifiers"], &flags, &bad)) {
        item->setKeyEquivalentModifierMask(flags);
      } else {
        Warn(path_, "unknown key modifier \"" + bad + "\"; ignored");
      }
    }
    if (node["tag"].isInt()) {
      item->setTag(node["tag"].asInt());
    } else if (!node["tag"].isNull()) {
      Warn(path_, "\"tag\" is not an integer; ignored");
    }
    if (node["enabled"].isBool()) item->setEnabled(node["enabled"].asBool());
    const std::string action = Text(node, "action");
    if (!action.empty()) SetAction(item, action, Text(node, "target"));
    if (node.isMember("submenu")) {
      NSMenu* submenu = ReadMenu(node["submenu"], depth + 1, error);
      // A broken submenu fails the whole file, since the null travels up through each enclosing
      // ReadMenu.
      if (submenu == nullptr) return nullptr;
      item->setSubmenu(submenu);
    }
    return item;
  }

  void SetAction(NSMenuItem* item, const std::string& action, const std::string& target) {
    // The name is stored in every case. ChooseMenuItem falls back on it, asking the responder
    // chain, when the item has no selector and target.
    item->setActionName(MakeString(action));
    if (target == "first_responder") return;
    if (!target.empty() && target != "owner") {
      Warn(path_, "unknown target \"" + target + "\" of " + action + "; the owner is used");
    }
    const SEL selector = ActionRegistry::Resolve(action, owner_);
    if (!selector) {
      Warn(path_, "the owner does not answer " + action + "; left to the responder chain");
      return;
    }
    item->setAction(selector);
    item->setTarget(owner_);
  }

  std::string path_;
  id owner_;
};

// "Main" and "Main.nib" both give "Main.menu.json".
std::string NibFileName(const std::string& name) {
  const std::string suffix = ".nib";
  std::string base = name;
  if (base.size() > suffix.size() &&
      base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
    base.resize(base.size() - suffix.size());
  return base + ".menu.json";
}

bool LoadNib(NSBundle* bundle, NSString* name, id owner, NSArray** top_level_objects) {
  // A slash is refused so that the name stays a file directly inside the resource folder.
  if (name == nullptr || name->stdString().empty() ||
      name->stdString().find('/') != std::string::npos) {
    LogPlatformError("AppKit", "loadNibNamed: no such interface file name");
    return false;
  }
  const std::string path =
      bundle->resourcePath()->stdString() + "/" + NibFileName(name->stdString());
  LoadedMenu loaded;
  std::string error;
  if (!LoadMenuFile(path, owner, &loaded, &error)) {
    LogPlatformError("AppKit", "loadNibNamed: " + path + ": " + error);
    return false;
  }
  if (loaded.main_menu) {
    // Without an application the menu is not installed, yet the load still succeeds and hands it
    // out below.
    if (NSApp != nullptr) {
      NSApp->setMainMenu(loaded.menu);
    } else {
      LogPlatformError("AppKit", "loadNibNamed: no application for the main menu of " + path);
    }
  }
  if (top_level_objects != nullptr) *top_level_objects = NSArray::arrayWithObjects({loaded.menu});
  return true;
}

// The variable exists for its initialiser, which registers LoadNib during static initialisation.
[[maybe_unused]] const bool g_nib_loader_installed = [] {
  SetNibLoader(LoadNib);
  return true;
}();

}  // namespace

bool LoadMenuFile(const std::string& path, id owner, LoadedMenu* loaded, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    *error = "cannot be read";
    return false;
  }
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  Json::Value root;
  std::string parse_error;
  bool parsed = false;
  // JsonCpp throws on some input, such as nesting beyond its stack limit; that becomes an ordinary
  // error text.
  try {
    parsed = Json::parseFromStream(builder, file, &root, &parse_error);
  } catch (const std::exception& e) {
    parse_error = e.what();
  }
  if (!parsed) {
    *error = "not JSON: " + parse_error;
    return false;
  }
  MenuReader reader(path, owner);
  NSMenu* menu = reader.ReadMenu(root, 0, error);
  if (menu == nullptr) return false;
  loaded->menu = menu;
  // ReadMenu has already refused a root that is not an object, so the key lookup is valid.
  // `loaded` is written only on success.
  loaded->main_menu = root["main_menu"].isBool() && root["main_menu"].asBool();
  return true;
}

}  // namespace platform
