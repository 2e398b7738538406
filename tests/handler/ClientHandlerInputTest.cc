// The client handler's context menu, its commands, drags and the download
// alert's text, on the framework's own menu model.
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ClientHandlerStd.h"
#include "HandlerTestEnvironment.h"
#include "Utility.h"
#include "gtest/gtest.h"
#include "test_runner.h"
#include "ui/MenuModelImpl.h"

namespace client {
namespace {

using cef_webkit::MenuModelImpl;

// Supplies the type flags and coordinates; the other getters return empty values. It is reference
// counted, so tests create it with new and hand it over without deleting it.
class Params : public CefContextMenuParams {
 public:
  explicit Params(int flags, int x = 0, int y = 0) : flags_(flags), x_(x), y_(y) {}
  int GetXCoord() override { return x_; }
  int GetYCoord() override { return y_; }
  int GetTypeFlags() override { return flags_; }
  CefString GetLinkUrl() override { return CefString(); }
  CefString GetSourceUrl() override { return CefString(); }
  CefString GetPageUrl() override { return CefString(); }
  CefString GetSelectionText() override { return CefString(); }
  bool IsEditable() override { return false; }

 private:
  int flags_;
  int x_;
  int y_;
  IMPLEMENT_REFCOUNTING(Params);
};

// The menu counter tells whether the handler passed a menu on, which the menu's content alone
// would not show.
class MenuDelegate : public ClientHandler::Delegate {
 public:
  void OnBrowserCreated(CefRefPtr<CefBrowser> created) override { browser = created; }
  void OnBrowserClosing(CefRefPtr<CefBrowser>) override {}
  void OnBrowserClosed(CefRefPtr<CefBrowser>) override { ++closed; }
  void OnSetAddress(const std::string&) override {}
  void OnSetTitle(const std::string&) override {}
  void OnSetFullscreen(bool) override {}
  void OnAutoResize(const CefSize&) override {}
  // Follows the latest state, so a new load turns it false again until that load ends.
  void OnSetLoadingState(bool loading, bool, bool) override { loaded = !loading; }
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) override {}
  void OnBeforeContextMenu(CefRefPtr<CefMenuModel>) override { ++menus; }
  void OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                      bool) override {}
  int menus = 0;
  CefRefPtr<CefBrowser> browser;
  bool loaded = false;
  int closed = 0;
};

// One line per item: "id type label [checked]", submenus indented.
void Flatten(CefRefPtr<MenuModelImpl> model, const std::string& indent,
             std::vector<std::string>* lines) {
  // Indexed by the item's type value, so the order must match the framework's enum: none, command,
  // check, radio, separator, submenu.
  static const char* const kTypes[] = {"none", "item", "check", "radio", "-", "submenu"};
  for (const MenuModelImpl::Item& item : model->items()) {
    // A separator is reduced to a dash, without its id or label.
    if (item.type == MENUITEMTYPE_SEPARATOR) {
      lines->push_back(indent + "-");
      continue;
    }
    std::string line =
        indent + std::to_string(item.command_id) + " " + kTypes[item.type] + " " + item.label;
    if (item.type == MENUITEMTYPE_RADIO) line += " g" + std::to_string(item.group_id);
    if (item.checked) line += " [x]";
    lines->push_back(line);
    // The submenu's lines follow their parent directly, two spaces deeper, so the flat list keeps
    // the structure of the tree.
    if (item.submenu) Flatten(item.submenu, indent + "  ", lines);
  }
}

class ClientHandlerMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The administrator flag is a global shared with other tests, so its old value is kept and put
    // back in TearDown.
    was_admin_ = g_IsAdmin;
    g_IsAdmin = true;
    handler_ = new ClientHandlerStd(&delegate_, std::string());
  }
  void TearDown() override {
    g_IsAdmin = was_admin_;
    // Detached while delegate_ still exists, because the handler is reference counted and may
    // outlive the fixture's own reference.
    handler_->DetachDelegate();
    handler_ = nullptr;
  }

  // The handler edits the model in place and the lines show the result. Pass a model to start from
  // existing entries; otherwise an empty one is used.
  std::vector<std::string> Menu(int flags, CefRefPtr<MenuModelImpl> model = nullptr) {
    if (!model) model = new MenuModelImpl();
    handler_->OnBeforeContextMenu(nullptr, nullptr, new Params(flags), model.get());
    std::vector<std::string> lines;
    Flatten(model, "", &lines);
    return lines;
  }

  // Returns whether the handler claimed the command. A command it does not know gives false.
  bool Command(int id) {
    return handler_->OnContextMenuCommand(nullptr, nullptr, new Params(CM_TYPEFLAG_PAGE), id,
                                          EVENTFLAG_NONE);
  }

  bool was_admin_ = false;
  MenuDelegate delegate_;
  CefRefPtr<ClientHandler> handler_;
};

// The state of a new handler: the check item is on and the first radio item chosen. Index 6 is the
// check item and 7 to 9 are the radio items, positions the mark test below depends on.
const std::vector<std::string> kAdminMenu = {
    "26500 item &Show DevTools",
    "26501 item Close DevTools",
    "-",
    "26502 item Inspect Element",
    "-",
    "26504 submenu Context Menu Test",
    "  26505 check Check Item [x]",
    "  26506 radio Radio Item 1 g0 [x]",
    "  26507 radio Radio Item 2 g0",
    "  26508 radio Radio Item 3 g0",
};

TEST_F(ClientHandlerMenuTest, AdministratorsGetTheDeveloperEntriesAndTheTestSubmenu) {
  EXPECT_EQ(kAdminMenu, Menu(CM_TYPEFLAG_PAGE));
  // The frame bit is enough, even when a link bit comes with it.
  EXPECT_EQ(kAdminMenu, Menu(CM_TYPEFLAG_FRAME | CM_TYPEFLAG_LINK));
  EXPECT_EQ(2, delegate_.menus);
}

TEST_F(ClientHandlerMenuTest, FrameworkEntriesComeFirstBehindASeparator) {
  // Filled beforehand, as the framework does with its own entries before it calls the handler.
  CefRefPtr<MenuModelImpl> model = new MenuModelImpl();
  model->AddItem(100, "Back");
  const std::vector<std::string> lines = Menu(CM_TYPEFLAG_PAGE, model);
  // Two more lines than usual: the entry that was there and a separator. The separator appears
  // only behind existing entries, since kAdminMenu itself starts without one.
  ASSERT_EQ(kAdminMenu.size() + 2, lines.size());
  EXPECT_EQ("100 item Back", lines[0]);
  EXPECT_EQ("-", lines[1]);
  EXPECT_EQ(kAdminMenu, std::vector<std::string>(lines.begin() + 2, lines.end()));
}

TEST_F(ClientHandlerMenuTest, OnlyPagesAndFramesGetEntriesButTheDelegateHearsEveryMenu) {
  // With the link bit alone nothing is added, yet the delegate is still told once.
  EXPECT_TRUE(Menu(CM_TYPEFLAG_LINK).empty());
  EXPECT_EQ(1, delegate_.menus);
}

TEST_F(ClientHandlerMenuTest, NobodyElseGetsAMenuAtAll) {
  g_IsAdmin = false;
  CefRefPtr<MenuModelImpl> model = new MenuModelImpl();
  model->AddItem(100, "Back");
  // The entry that was already in the model is removed as well, and the delegate does not hear of
  // the menu.
  EXPECT_TRUE(Menu(CM_TYPEFLAG_PAGE, model).empty());
  EXPECT_EQ(0, delegate_.menus);
}

TEST_F(ClientHandlerMenuTest, TestSubmenuMarksFollowItsCommands) {
  struct Step {
    int command;
    bool handled;
    const char* check_line;
    const char* checked_radio;
  };
  // The rows run in order on one handler, so each expects the marks left by those before. 26505
  // flips the check item and leaves the radio choice alone: off in row two, on again in row four.
  // The last two commands are not handled and change nothing.
  const Step kSteps[] = {
      {26507, true, "  26505 check Check Item [x]", "  26507 radio Radio Item 2 g0 [x]"},
      {26505, true, "  26505 check Check Item", "  26507 radio Radio Item 2 g0 [x]"},
      {26508, true, "  26505 check Check Item", "  26508 radio Radio Item 3 g0 [x]"},
      {26505, true, "  26505 check Check Item [x]", "  26508 radio Radio Item 3 g0 [x]"},
      {26506, true, "  26505 check Check Item [x]", "  26506 radio Radio Item 1 g0 [x]"},
      {12345, false, "  26505 check Check Item [x]", "  26506 radio Radio Item 1 g0 [x]"},
      {26504, false, "  26505 check Check Item [x]", "  26506 radio Radio Item 1 g0 [x]"},
  };
  for (const Step& step : kSteps) {
    EXPECT_EQ(step.handled, Command(step.command)) << step.command;
    // A new model is built after each command, so the marks can come only from state kept in the
    // handler.
    const std::vector<std::string> lines = Menu(CM_TYPEFLAG_PAGE);
    ASSERT_EQ(kAdminMenu.size(), lines.size());
    EXPECT_EQ(step.check_line, lines[6]) << step.command;
    // Counting the marks catches an old radio item that stayed checked next to the new one.
    int marks = 0;
    for (size_t i = 7; i < lines.size(); ++i) {
      if (lines[i].find("[x]") == std::string::npos) continue;
      ++marks;
      EXPECT_EQ(step.checked_radio, lines[i]) << step.command;
    }
    EXPECT_EQ(1, marks) << step.command;
  }
}

// The link bit decides, whatever else is set: copy alone passes, while copy with link is refused.
// The mask for every operation contains that bit too.
TEST_F(ClientHandlerMenuTest, DragsThatMayLinkAreRefused) {
  const struct {
    uint32_t mask;
    bool refused;
  } kCases[] = {{DRAG_OPERATION_NONE, false},
                {DRAG_OPERATION_COPY, false},
                {DRAG_OPERATION_MOVE, false},
                {DRAG_OPERATION_LINK, true},
                {DRAG_OPERATION_COPY | DRAG_OPERATION_LINK, true},
                {DRAG_OPERATION_EVERY, true}};
  for (const auto& c : kCases) {
    EXPECT_EQ(c.refused, handler_->OnDragEnter(nullptr, nullptr,
                                               static_cast<cef_drag_operations_mask_t>(c.mask)))
        << c.mask;
  }
}

// Without a window manager the developer tools get a window of the
// framework's own; asked from another thread, they come on the UI thread.
TEST(ClientHandlerDevToolsTest, DevToolsAskedElsewhereOpenOnTheUiThreadAndClose) {
  MenuDelegate delegate;
  CefRefPtr<ClientHandler> handler = new ClientHandlerStd(&delegate, std::string());
  CefWindowInfo info;
  CefBrowserSettings settings;
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, handler.get(),
                                            handler_test::PageUrl("inspected.html", "<p>x</p>"),
                                            settings, nullptr, nullptr));
  ASSERT_TRUE(handler_test::PumpUntil([&] { return delegate.browser && delegate.loaded; }));
  CefRefPtr<CefBrowserHost> host = delegate.browser->GetHost();
  std::thread elsewhere([&] { handler->ShowDevTools(delegate.browser, CefPoint()); });
  // After the join the call has returned, but the UI thread, which is this one, has run no tasks
  // since. Tools that are open at this point must have been opened on the other thread; the pump
  // below lets the posted work run.
  elsewhere.join();
  EXPECT_FALSE(host->HasDevTools()) << "opened off the UI thread";
  EXPECT_TRUE(handler_test::PumpUntil([&] { return host->HasDevTools(); }));
  host->CloseDevTools();
  EXPECT_TRUE(handler_test::PumpUntil([&] { return !host->HasDevTools(); }));
  host->CloseBrowser(true);
  EXPECT_TRUE(handler_test::PumpUntil([&] { return delegate.closed == 1; }));
  // The delegate is a local variable, so it is detached before the test ends. Work still queued is
  // then run without it.
  handler->DetachDelegate();
  handler_test::PumpPending();
}

TEST(AlertTextTest, NothingInTheMessageEndsTheScriptString) {
  // A backslash is doubled and a single quote gets one in front, so the two characters \' become
  // \\\'. Double quotes pass unchanged. The line and paragraph separators U+2028 and U+2029 are
  // escaped, while U+2027, which differs just in its last byte, is not. One literal is split
  // before "b" because b is a hex digit and would otherwise join the \xA8 escape.
  const struct {
    const char* message;
    const char* escaped;
  } kCases[] = {
      {"plain", "plain"},
      {"It's a\\b", "It\\'s a\\\\b"},
      {"\\'", "\\\\\\'"},
      {"a\nb\rc", "a\\nb\\rc"},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a\\u2028b\\u2029"},
      {"\"quoted\"", "\"quoted\""},
      {"tab\tbell\x07", "tab\\x09bell\\x07"},
      {"caf\xC3\xA9 \xE2\x80\xA7", "caf\xC3\xA9 \xE2\x80\xA7"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(c.escaped, test_runner::EscapeForScriptString(c.message)) << c.message;
  }
}

}  // namespace
}  // namespace client
