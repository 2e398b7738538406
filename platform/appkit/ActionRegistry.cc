/*
 * Keeps a process-wide list that maps an action name and a kind of receiver to a selector.
 * Register appends entries, and Resolve returns the selector of the newest entry whose name is
 * equal and whose matcher accepts the receiver, or an empty SEL. A mutex guards the list during
 * both.
 */
#include "AppKit/ActionRegistry.h"

#include <mutex>
#include <vector>

#include "AppKit/NSApplication.h"
#include "AppKit/NSWindow.h"

namespace platform {

namespace {

struct Entry {
  std::string name;
  ActionRegistry::Matcher matches;
  SEL selector;
};

struct Table {
  std::mutex lock;
  std::vector<Entry> entries;
};

Table& Get() {
  // Built on first use, since g_standard_actions registers during static initialization, when the
  // order between source files is not fixed.
  static Table* table = new Table;
  return *table;
}

// The standard actions of menus that reach the application and windows.
[[maybe_unused]] const bool g_standard_actions = [] {
  RegisterAction<NSApplication>("terminate:", &NSApplication::terminate);
  RegisterAction<NSApplication>("orderFrontStandardAboutPanel:",
                                &NSApplication::orderFrontStandardAboutPanel);
  RegisterAction<NSApplication>("hide:", &NSApplication::hide);
  RegisterAction<NSApplication>("unhide:", &NSApplication::unhide);
  RegisterAction<NSWindow>("performClose:", &NSWindow::performClose);
  RegisterAction<NSWindow>("performMiniaturize:", &NSWindow::performMiniaturize);
  RegisterAction<NSWindow>("performZoom:", &NSWindow::performZoom);
  RegisterAction<NSWindow>("toggleFullScreen:", &NSWindow::toggleFullScreen);
  return true;
}();

}  // namespace

void ActionRegistry::Register(const std::string& name, Matcher matches, SEL selector) {
  if (name.empty() || !matches || !selector) return;
  Table& table = Get();
  std::lock_guard<std::mutex> guard(table.lock);
  table.entries.push_back(Entry{name, std::move(matches), selector});
}

SEL ActionRegistry::Resolve(const std::string& name, id receiver) {
  if (receiver == nullptr) return SEL();
  // Matchers run on copies after the lock is released: the mutex is not recursive, so a matcher
  // that registered or resolved an action would deadlock.
  std::vector<Entry> candidates;
  {
    Table& table = Get();
    std::lock_guard<std::mutex> guard(table.lock);
    for (const Entry& entry : table.entries) {
      if (entry.name == name) candidates.push_back(entry);
    }
  }
  // Newest first, so a later registration overrides an earlier one for receivers both accept.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    if (it->matches(receiver)) return it->selector;
  }
  return SEL();
}

}  // namespace platform
