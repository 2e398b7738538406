// Running menu items, and finding them in a menu tree.
#include "AppKit/ActionRegistry.h"
#include "AppKit/NSApplication.h"
#include "AppKit/NSMenu.h"
#include "AppKit/NSMenuItem.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "Foundation/NSString.h"
#include "UserGestures.h"

namespace platform {

namespace {

// A selector without parameters is sent bare; otherwise the item goes along as the sender.
bool Send(SEL selector, id target, NSMenuItem* item) {
  return selector.arity() == 0 ? selector.Send(target) : selector.Send(target, item);
}

// The key window, its delegate, the application, its delegate: the objects
// an action without a target is offered to, in order.
std::vector<id> ResponderChain() {
  std::vector<id> chain;
  if (NSApp == nullptr) return chain;
  if (NSWindow* key = NSApp->keyWindow()) {
    chain.push_back(key);
    // The cast leaves out a null delegate and one that is not an NSObject.
    if (auto* delegate = dynamic_cast<NSObject*>(key->delegate())) chain.push_back(delegate);
  }
  chain.push_back(NSApp);
  if (auto* delegate = dynamic_cast<NSObject*>(NSApp->delegate())) chain.push_back(delegate);
  return chain;
}

}  // namespace

bool PerformMenuItem(NSMenuItem* item, std::string* error) {
  // Comes before the action runs, so that an alert it raises does not wait for a person. Clicks in
  // the menu bar call ChooseMenuItem directly and skip this.
  MarkProcessDriven();
  return ChooseMenuItem(item, error);
}

bool ChooseMenuItem(NSMenuItem* item, std::string* error) {
  if (item == nullptr) {
    *error = "no menu item";
    return false;
  }
  if (!item->isEnabled()) {
    *error = "the menu item \"" + item->title()->stdString() + "\" is disabled";
    return false;
  }
  // The action may replace the menu that owns the item, whose title is still needed for the error
  // text.
  item->retain();
  bool sent = false;
  // An item with both selector and target never consults the chain, even when the send fails.
  if (item->action() && item->target() != nullptr) {
    sent = Send(item->action(), item->target(), item);
  } else if (item->actionName() != nullptr) {
    const std::string name = item->actionName()->stdString();
    for (id candidate : ResponderChain()) {
      const SEL selector = ActionRegistry::Resolve(name, candidate);
      if (selector) {
        sent = Send(selector, candidate, item);
        // The first object that resolves the name ends the search, whatever its Send returns.
        break;
      }
    }
  }
  if (!sent) {
    *error = "nothing answers the action of \"" + item->title()->stdString() + "\"";
  }
  item->release();
  return sent;
}

// Depth first: an item is tested before its submenu, and the submenu before the next item. An item
// without a submenu ends the recursion through the null test.
NSMenuItem* FindMenuItem(NSMenu* menu, const std::function<bool(NSMenuItem*)>& matches) {
  if (menu == nullptr) return nullptr;
  for (NSInteger i = 0; i < menu->numberOfItems(); ++i) {
    NSMenuItem* item = menu->itemAtIndex(i);
    if (matches(item)) return item;
    if (NSMenuItem* found = FindMenuItem(item->submenu(), matches)) return found;
  }
  return nullptr;
}

}  // namespace platform
