// Menu files name their actions as text ("menuTestsGetSource:"). A class
// registers the methods its objects answer to under those names, so a
// loaded menu can send them:
//
//   platform::RegisterAction<ClientAppDelegate>("menuTestsGetSource:",
//                                               &ClientAppDelegate::menuTestsGetSource);
//
// The method takes the sender (the menu item) or nothing.
#pragma once

#include <functional>
#include <string>

#include "Foundation/NSObject.h"

namespace platform {

class ActionRegistry {
 public:
  using Matcher = std::function<bool(id)>;

  // Any thread. `matches` tells whether a receiver is of the class.
  static void Register(const std::string& name, Matcher matches, SEL selector);
  // The selector registered under `name` for `receiver`'s class (the one
  // registered last when several classes match); empty when none.
  static SEL Resolve(const std::string& name, id receiver);
};

template <class T, class R, class... P>
void RegisterAction(const std::string& name, R (T::*method)(P...)) {
  ActionRegistry::Register(
      name, [](id receiver) { return dynamic_cast<T*>(receiver) != nullptr; }, SEL(method));
}

}  // namespace platform
