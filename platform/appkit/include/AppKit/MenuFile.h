// Menu resource files, loaded by NSBundle::loadNibNamed_owner_topLevelObjects
// from Resources/<name>.menu.json. A file is one JSON menu:
//
//   {
//     "main_menu": true,            optional: the menu becomes NSApp's main menu
//     "title": "Main Menu",
//     "items": [
//       {"title": "Tests", "tag": 8, "submenu": {"title": "Tests", "items": [
//         {"title": "Get Source", "action": "menuTestsGetSource:", "tag": 1},
//         {"separator": true},
//         {"title": "Close", "key": "w", "modifiers": ["command"],
//          "action": "performClose:", "target": "first_responder"},
//         {"title": "Later", "action": "menuLater:", "enabled": false}
//       ]}}
//     ]
//   }
//
// Item members, all optional: "title", "key" (key equivalent), "modifiers"
// (any of "command", "shift", "option", "control"; "command" when absent),
// "tag" (integer), "action" (a registered action name, ActionRegistry.h),
// "target" ("owner", the default, or "first_responder": resolved when the
// item runs), "enabled" (true), "submenu" (a nested menu), "separator".
// An action the owner does not answer is logged and left to the
// responder chain.
#pragma once

#include <string>

#include "Foundation/NSObject.h"

class NSMenu;

namespace platform {

struct LoadedMenu {
  NSMenu* menu = nullptr;  // autoreleased
  bool main_menu = false;
};

// Main thread. false with `error` set when the file cannot be read or is
// not a menu.
bool LoadMenuFile(const std::string& path, id owner, LoadedMenu* loaded, std::string* error);

}  // namespace platform
