// The GTK widgets behind the window model: windows, views, controls, the menu
// bar and alerts follow the model, and what a user does to them goes back
// through the model's own paths.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "AppKit/NativeWidget.h"
#include "LoopTestSupport.h"
#include "PlatformJournal.h"
#include "WindowTestSupport.h"

namespace {

using platform_test::RecordingDelegate;
using platform_test::RunLoopUntil;
using platform_test::WindowTest;

GtkWindow* Native(NSWindow* window) { return GTK_WINDOW(platform::NativeWindow(window)); }

// The first widget of `type` at or below `widget`, depth first.
GtkWidget* Find(GtkWidget* widget, GType type) {
  // The check accepts derived types too, and it looks at the widget itself before its children, so
  // Find can be given the very widget it is meant to return.
  if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* it = children; it != nullptr && found == nullptr; it = it->next)
    found = Find(GTK_WIDGET(it->data), type);
  // GTK hands over the list but not the widgets in it, so the list alone is freed. The loop above
  // ends at the first match, and the free is reached either way.
  g_list_free(children);
  return found;
}

// `widget`'s box inside the content view's widget, once GTK laid it out.
GdkRectangle Box(GtkWidget* widget, NSWindow* window) {
  // If the coordinates cannot be translated, for example before the widgets are realized, GTK
  // leaves x and y alone. The -1 then stays visible and cannot pass for a real position of 0.
  GdkRectangle box{-1, -1, gtk_widget_get_allocated_width(widget),
                   gtk_widget_get_allocated_height(widget)};
  gtk_widget_translate_coordinates(widget, platform::NativeWidgetForView(window->contentView()),
                                   0, 0, &box.x, &box.y);
  return box;
}

bool BoxIs(GtkWidget* widget, NSWindow* window, GdkRectangle expected) {
  // GdkRectangle is a plain C struct without an equality operator, hence the comparison field by
  // field. The box is measured afresh on each call, which lets the tests poll this while the loop
  // runs.
  const GdkRectangle box = Box(widget, window);
  return box.x == expected.x && box.y == expected.y && box.width == expected.width &&
         box.height == expected.height;
}

std::string Describe(GdkRectangle box) {
  return std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.width) +
         "x" + std::to_string(box.height);
}

NSView* AddView(NSView* parent, NSRect frame, NSAutoresizingMaskOptions mask = NSViewNotSizable) {
  // Autoreleased, so the tests have no reference of their own to give back.
  NSView* view = static_cast<NSView*>((new NSView)->initWithFrame(frame)->autorelease());
  view->setAutoresizingMask(mask);
  parent->addSubview(view);
  return view;
}

// Keeps the sender of each action call in order, so a test can check how often an action ran as
// well as which object sent it. The pointers are not retained and serve for comparison.
class Target : public NSObject {
 public:
  void act(id sender) { senders.push_back(sender); }
  std::vector<id> senders;
};

using NativeWidgetTest = WindowTest;

TEST_F(NativeWidgetTest, TheGtkWindowFollowsTheModel) {
  NSWindow* window = MakeWindow(NSMakeRect(100, 100, 800, 600));
  GtkWindow* native = Native(window);
  ASSERT_NE(nullptr, native);
  window->setTitle(NSString::stringWithUTF8String("Room"));
  EXPECT_STREQ("Room", gtk_window_get_title(native));

  // The frame's top left corner on a 1080 high screen; the content's size.
  int x = 0, y = 0, width = 0, height = 0;
  // GTK counts y downwards from the top of the screen and the model counts upwards from the
  // bottom, so the expected values below are flipped.
  gtk_window_get_position(native, &x, &y);
  EXPECT_EQ(100, x);
  // The rectangle given to MakeWindow is the content. Its top is at 100 + 600, the frame adds 22
  // above that, and 1080 - 722 gives 358.
  EXPECT_EQ(1080 - 100 - 600 - 22, y);
  gtk_window_get_size(native, &width, &height);
  EXPECT_EQ(800, width);
  EXPECT_EQ(600, height);

  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(native)));
  window->makeKeyAndOrderFront(nil);
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(native)));
  // This call takes a frame, not a content rectangle: 502 high less the 22 above the content
  // leaves the 480 awaited below.
  window->setFrame_display(NSMakeRect(50, 60, 640, 502), YES);
  gtk_window_get_position(native, &x, &y);
  EXPECT_EQ(50, x);
  EXPECT_EQ(1080 - 60 - 502, y);
  // The position can be read straight away, but a widget's allocation changes only when GTK lays
  // it out, so the loop has to run.
  ASSERT_TRUE(RunLoopUntil([&] {
    return gtk_widget_get_allocated_width(GTK_WIDGET(native)) == 640 &&
           gtk_widget_get_allocated_height(GTK_WIDGET(native)) == 480;
  }));
  window->orderOut(nil);
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(native)));
}

TEST_F(NativeWidgetTest, TheStyleMaskDecidesDecorationsCloseButtonAndResizing) {
  const struct {
    NSWindowStyleMask style;
    bool decorated, deletable, resizable;
  } cases[] = {
      {NSWindowStyleMaskBorderless, false, false, false},
      {NSWindowStyleMaskTitled, true, false, false},
      {NSWindowStyleMaskTitled | NSWindowStyleMaskClosable, true, true, false},
      {NSWindowStyleMaskTitled | NSWindowStyleMaskResizable, true, false, true},
      {NSWindowStyleMaskResizable, false, false, true},
  };
  // One window goes through all the rows, so each row also tests the change from the style before
  // it, including switching a feature off again.
  NSWindow* window = MakeWindow();
  for (const auto& c : cases) {
    window->setStyleMask(c.style);
    // Fetched again after the style change, so the test does not assume that the same GtkWindow
    // survives it.
    GtkWindow* native = Native(window);
    EXPECT_EQ(c.decorated, gtk_window_get_decorated(native)) << c.style;
    EXPECT_EQ(c.deletable, gtk_window_get_deletable(native)) << c.style;
    EXPECT_EQ(c.resizable, gtk_window_get_resizable(native)) << c.style;
  }
}

// A drag through the window manager (here GTK's own resize) is kept within
// the minimum size and reaches the model as the control socket's resize.
TEST_F(NativeWidgetTest, AUsersResizeStopsAtTheMinimumAndReachesTheModel) {
  NSWindow* window = MakeWindow(NSMakeRect(100, 100, 800, 600));
  RecordingDelegate delegate;
  window->setDelegate(&delegate);
  window->setContentMinSize(NSMakeSize(400, 300));
  window->makeKeyAndOrderFront(nil);
  GtkWindow* native = Native(window);
  // The first layout must be finished before the resize, otherwise the size the test waits for
  // could be mixed up with the one from opening the window.
  ASSERT_TRUE(RunLoopUntil([&] { return gtk_widget_get_allocated_width(GTK_WIDGET(native)) == 800; }));
  // Throws away the events from showing the window, so that the list taken later belongs to the
  // resize.
  delegate.Take();

  // Both sides are below the 400 x 300 minimum, so both must be held at the limit.
  gtk_window_resize(native, 50, 50);
  ASSERT_TRUE(RunLoopUntil([&] { return window->frame().size.width == 400; }))
      << window->frame().size.width;
  EXPECT_EQ(322, window->frame().size.height);
  // The top edge was at 100 + 622 = 722. With the height down to 322 the origin has to rise to
  // 400, because the model measures from the bottom.
  EXPECT_EQ(100 + 622, NSMaxY(window->frame()));  // the top left corner stays
  const std::vector<std::string> events = delegate.Take();
  EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "willResize"));
  // The delegate lives on the stack, so the window must forget it before the function ends.
  window->setDelegate(nullptr);
}

TEST_F(NativeWidgetTest, StatesTheWindowManagerKeepsAreAskedOfGtk) {
  NSWindow* window = MakeWindow();
  window->makeKeyAndOrderFront(nil);
  // The order of the rows matters: zoom and toggleFullScreen are toggles, so each second call
  // undoes the first and must send the opposite request.
  const struct {
    void (NSWindow::*change)(id);
    bool miniaturized, zoomed, fullscreen;
    std::vector<std::string> requests;
  } steps[] = {
      {&NSWindow::miniaturize, true, false, false, {"iconify"}},
      {&NSWindow::deminiaturize, false, false, false, {"deiconify", "present"}},
      {&NSWindow::zoom, false, true, false, {"maximize"}},
      {&NSWindow::zoom, false, false, false, {"unmaximize"}},
      {&NSWindow::toggleFullScreen, false, false, true, {"fullscreen"}},
      {&NSWindow::toggleFullScreen, false, false, false, {"unfullscreen"}},
  };
  // The request log grows over the window's life. Remembering its length lets each step compare
  // just the entries it added, starting after the "present" from opening the window.
  std::size_t seen = platform::NativeWindowRequests(window).size();
  EXPECT_EQ(std::vector<std::string>{"present"}, platform::NativeWindowRequests(window));
  for (const auto& step : steps) {
    (window->*step.change)(nil);
    // The model's state is checked right after the call, without running the loop, so it does not
    // wait for a window manager to confirm.
    EXPECT_EQ(step.miniaturized, window->isMiniaturized());
    EXPECT_EQ(step.zoomed, window->isZoomed());
    EXPECT_EQ(step.fullscreen, window->IsFullScreen());
    const std::vector<std::string> all = platform::NativeWindowRequests(window);
    EXPECT_EQ(step.requests, std::vector<std::string>(all.begin() + seen, all.end()));
    seen = all.size();
  }
}

TEST_F(NativeWidgetTest, TheCloseButtonGoesThroughWindowShouldClose) {
  NSWindow* window = MakeWindow();
  RecordingDelegate delegate;
  delegate.should_close = NO;
  window->setDelegate(&delegate);
  // The window has to be shown first, since gtk_window_close does nothing to a window that is not
  // realized.
  window->makeKeyAndOrderFront(nil);
  GtkWindow* native = Native(window);
  delegate.Take();

  gtk_window_close(native);
  // GTK delivers the close request from the main loop, so nothing has reached the delegate when
  // gtk_window_close returns.
  ASSERT_TRUE(RunLoopUntil([&] { return !delegate.events.empty(); }));
  // Exact equality shows that a refused close asks the delegate and then stops, with no further
  // event.
  EXPECT_EQ(std::vector<std::string>{"shouldClose"}, delegate.Take());
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(native)));

  delegate.should_close = YES;
  gtk_window_close(native);
  ASSERT_TRUE(RunLoopUntil([&] { return !window->isVisible(); }));
  EXPECT_FALSE(gtk_widget_get_visible(GTK_WIDGET(native)));
  window->setDelegate(nullptr);
}

TEST_F(NativeWidgetTest, ViewsSitAtFlippedFramesAndFollowAutoresizing) {
  NSWindow* window = MakeWindow(NSMakeRect(0, 0, 400, 300));
  NSView* content = window->contentView();
  // The expected y is the parent's height less the view's y and height. The first row gives 300 -
  // 20 - 50 = 230, then 400 - 20 - 50 = 330. The strip moves up from y 270 to 370 and so stays at
  // 0. The third row grows to 340 high and keeps its 40 from the top.
  const struct {
    NSRect frame;
    NSAutoresizingMaskOptions mask;
    GdkRectangle before, after;  // after the content grows by 200 x 100
  } cases[] = {
      // Pinned to the bottom left: its distance from the top grows.
      {NSMakeRect(10, 20, 100, 50), NSViewMaxYMargin, {10, 230, 100, 50}, {10, 330, 100, 50}},
      // A strip along the top that widens.
      {NSMakeRect(0, 270, 400, 30), NSViewWidthSizable | NSViewMinYMargin, {0, 0, 400, 30},
       {0, 0, 600, 30}},
      // Filling all but a margin.
      {NSMakeRect(20, 20, 360, 240), NSViewWidthSizable | NSViewHeightSizable, {20, 40, 360, 240},
       {20, 40, 560, 340}},
  };
  std::vector<NSView*> views;
  for (const auto& c : cases) views.push_back(AddView(content, c.frame, c.mask));
  // A grandchild sits in its parent's widget, flipped within the parent.
  NSView* inner = AddView(views[2], NSMakeRect(5, 5, 10, 10), NSViewMaxYMargin);
  window->orderFront(nil);

  for (std::size_t i = 0; i < views.size(); ++i) {
    GtkWidget* widget = platform::NativeWidgetForView(views[i]);
    EXPECT_TRUE(RunLoopUntil([&] { return BoxIs(widget, window, cases[i].before); }))
        << i << ": " << Describe(Box(widget, window));
  }
  EXPECT_TRUE(RunLoopUntil(
      [&] { return BoxIs(platform::NativeWidgetForView(inner), window, {25, 265, 10, 10}); }));

  window->setContentSize(NSMakeSize(600, 400));
  for (std::size_t i = 0; i < views.size(); ++i) {
    GtkWidget* widget = platform::NativeWidgetForView(views[i]);
    EXPECT_TRUE(RunLoopUntil([&] { return BoxIs(widget, window, cases[i].after); }))
        << i << ": " << Describe(Box(widget, window));
  }
  EXPECT_TRUE(RunLoopUntil(
      [&] { return BoxIs(platform::NativeWidgetForView(inner), window, {25, 365, 10, 10}); }));

  // Hiding reaches the widget at once, so no loop run is needed before the check.
  views[0]->setHidden(YES);
  EXPECT_FALSE(gtk_widget_get_visible(platform::NativeWidgetForView(views[0])));
}

TEST_F(NativeWidgetTest, AGivenWidgetShowsTheViewAtItsFrameInsteadOfItsSubviews) {
  NSWindow* window = MakeWindow(NSMakeRect(0, 0, 400, 300));
  NSView* host = AddView(window->contentView(), NSMakeRect(10, 10, 200, 100));
  NSView* hidden_child = AddView(host, NSMakeRect(0, 0, 10, 10));
  // Fetched before the host gets its own widget, because the check below needs this pointer to see
  // that the child was taken out of the widget tree.
  GtkWidget* child_box = platform::NativeWidgetForView(hidden_child);
  GtkWidget* area = gtk_drawing_area_new();
  platform::SetNativeWidget(host, area);
  EXPECT_EQ(area, platform::NativeWidgetForView(host));
  EXPECT_EQ(nullptr, gtk_widget_get_parent(child_box));
  window->orderFront(nil);
  // The given widget takes the view's flipped frame: 300 - 10 - 100 = 190 from the top.
  EXPECT_TRUE(RunLoopUntil([&] { return BoxIs(area, window, {10, 190, 200, 100}); }))
      << Describe(Box(area, window));

  host->setFrame(NSMakeRect(50, 0, 300, 150));
  EXPECT_TRUE(RunLoopUntil([&] { return BoxIs(area, window, {50, 150, 300, 150}); }))
      << Describe(Box(area, window));

  // The widget outlives the view's use of it: it is the caller's as well.
  g_object_ref(area);
  host->removeFromSuperview();
  // The reference taken above keeps the widget alive through the removal, so its parent can still
  // be read here.
  EXPECT_EQ(nullptr, gtk_widget_get_parent(area));
  g_object_unref(area);
}

TEST_F(NativeWidgetTest, ControlsShowTheModelAndAClickRunsTheAction) {
  NSWindow* window = MakeWindow(NSMakeRect(0, 0, 400, 300));
  Target target;
  NSButton* button = static_cast<NSButton*>(
      (new NSButton)->initWithFrame(NSMakeRect(10, 10, 80, 30))->autorelease());
  button->setTitle(NSString::stringWithUTF8String("Go"));
  button->setTarget(&target);
  button->setAction(&Target::act);
  window->contentView()->addSubview(button);
  NSTextField* field = static_cast<NSTextField*>(
      (new NSTextField)->initWithFrame(NSMakeRect(100, 10, 200, 24))->autorelease());
  field->setStringValue(NSString::stringWithUTF8String("http://a.test/"));
  window->contentView()->addSubview(field);

  // Searching from the view's widget works whether that widget is the button itself or a container
  // around it.
  GtkWidget* native_button = Find(platform::NativeWidgetForView(button), GTK_TYPE_BUTTON);
  ASSERT_NE(nullptr, native_button);
  EXPECT_STREQ("Go", gtk_button_get_label(GTK_BUTTON(native_button)));
  // The signal runs its handlers before this call returns, so the action can be checked without
  // running the loop.
  gtk_button_clicked(GTK_BUTTON(native_button));
  ASSERT_EQ(1U, target.senders.size());
  EXPECT_EQ(static_cast<id>(button), target.senders[0]);

  button->setEnabled(NO);
  EXPECT_FALSE(gtk_widget_get_sensitive(native_button));
  // Sends the click straight to the disabled button, where a real pointer could not. The count
  // must stay at one.
  gtk_button_clicked(GTK_BUTTON(native_button));
  EXPECT_EQ(1U, target.senders.size());

  // Editable: an entry whose typing reaches the model; else a label.
  GtkWidget* entry = Find(platform::NativeWidgetForView(field), GTK_TYPE_ENTRY);
  ASSERT_NE(nullptr, entry);
  EXPECT_STREQ("http://a.test/", gtk_entry_get_text(GTK_ENTRY(entry)));
  // Setting the text emits the entry's change signal at once, which is how typing reaches the
  // model before the next line reads it.
  gtk_entry_set_text(GTK_ENTRY(entry), "typed");
  EXPECT_EQ("typed", field->stringValue()->stdString());
  field->setEditable(NO);
  // The label shows "typed" and not the first address, so the text was taken from the model after
  // the edit. The field is searched again because its native widget is of another kind now.
  GtkWidget* label = Find(platform::NativeWidgetForView(field), GTK_TYPE_LABEL);
  ASSERT_NE(nullptr, label);
  EXPECT_STREQ("typed", gtk_label_get_text(GTK_LABEL(label)));
  EXPECT_EQ(nullptr, Find(platform::NativeWidgetForView(field), GTK_TYPE_ENTRY));
}

TEST_F(NativeWidgetTest, AMenuBarItemRunsItsActionAndTheBarSitsAboveTheContent) {
  Target target;
  // The nesting is main menu, then the "File" item, then its submenu, then "Probe". The top item
  // is just a holder, and the action sits on the inner one.
  NSMenu* main_menu = static_cast<NSMenu*>((new NSMenu)->autorelease());
  NSMenu* file = static_cast<NSMenu*>((new NSMenu)->autorelease());
  NSMenuItem* holder = static_cast<NSMenuItem*>((new NSMenuItem)->autorelease());
  holder->setTitle(NSString::stringWithUTF8String("File"));
  holder->setSubmenu(file);
  main_menu->addItem(holder);
  NSMenuItem* probe = static_cast<NSMenuItem*>((new NSMenuItem)->autorelease());
  probe->setTitle(NSString::stringWithUTF8String("Probe"));
  probe->setAction(&Target::act);
  probe->setTarget(&target);
  file->addItem(probe);
  NSApplication::sharedApplication()->setMainMenu(main_menu);

  NSWindow* window = MakeWindow(NSMakeRect(100, 100, 400, 300));
  NSWindow* frameless = MakeWindow(NSMakeRect(0, 0, 100, 100), NSWindowStyleMaskBorderless);
  GtkWidget* bar = Find(platform::NativeWindow(window), GTK_TYPE_MENU_BAR);
  ASSERT_NE(nullptr, bar);
  // Visibility is checked on the scrolled window around the bar, because a widget's own visible
  // flag says nothing about a hidden parent.
  EXPECT_TRUE(gtk_widget_get_visible(gtk_widget_get_ancestor(bar, GTK_TYPE_SCROLLED_WINDOW)));
  GtkWidget* frameless_bar = Find(platform::NativeWindow(frameless), GTK_TYPE_MENU_BAR);
  // A borderless window may have no bar at all or keep one hidden; both are accepted.
  EXPECT_TRUE(frameless_bar == nullptr ||
              !gtk_widget_get_visible(gtk_widget_get_ancestor(frameless_bar, GTK_TYPE_SCROLLED_WINDOW)));

  // The content keeps its size; the GTK window grows by the bar.
  window->orderFront(nil);
  int width = 0, height = 0;
  gtk_window_get_size(Native(window), &width, &height);
  EXPECT_EQ(400, width);
  // The bar's height depends on the GTK theme, so the test asks only for more than 300. The
  // model's frame stays at 300 + 22 and leaves the bar out.
  EXPECT_GT(height, 300);
  EXPECT_EQ(322, window->frame().size.height);
  EXPECT_TRUE(RunLoopUntil([&] {
    // The box is measured against the content widget itself, so its origin is 0,0 once translation
    // works. What this waits for is the 400 x 300 size.
    return BoxIs(platform::NativeWidgetForView(window->contentView()), window, {0, 0, 400, 300});
  }));

  GtkWidget* file_item = Find(bar, GTK_TYPE_MENU_ITEM);
  ASSERT_NE(nullptr, file_item);
  // A submenu is not among the item's container children, so Find cannot reach it from the bar and
  // it has to be asked for.
  GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(file_item));
  ASSERT_NE(nullptr, submenu);
  GtkWidget* probe_item = Find(submenu, GTK_TYPE_MENU_ITEM);
  ASSERT_NE(nullptr, probe_item);
  EXPECT_STREQ("Probe", gtk_menu_item_get_label(GTK_MENU_ITEM(probe_item)));
  gtk_menu_item_activate(GTK_MENU_ITEM(file_item));  // opening runs nothing
  gtk_menu_item_activate(GTK_MENU_ITEM(probe_item));
  ASSERT_EQ(1U, target.senders.size());
  EXPECT_EQ(static_cast<id>(probe), target.senders[0]);

  // A changed item is shown once the loop comes round.
  probe->setTitle(NSString::stringWithUTF8String("Renamed"));
  EXPECT_TRUE(RunLoopUntil([&] {
    // Looks everything up from the window on each turn, because an update may replace the widgets
    // and leave older pointers dangling. The null checks allow for a menu that is only partly
    // there.
    GtkWidget* now = Find(platform::NativeWindow(window), GTK_TYPE_MENU_BAR);
    GtkWidget* item = now != nullptr ? Find(now, GTK_TYPE_MENU_ITEM) : nullptr;
    GtkWidget* menu = item != nullptr ? gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)) : nullptr;
    GtkWidget* first = menu != nullptr ? Find(menu, GTK_TYPE_MENU_ITEM) : nullptr;
    return first != nullptr &&
           std::string("Renamed") == gtk_menu_item_get_label(GTK_MENU_ITEM(first));
  }));
}

// The order of adding fixes the answers: "Leave" is the first button's return, "Stay" the second's
// and "Cancel" the third's.
NSAlert* MakeAlert() {
  NSAlert* alert = static_cast<NSAlert*>((new NSAlert)->autorelease());
  alert->setMessageText(NSString::stringWithUTF8String("Leave the room?"));
  alert->addButtonWithTitle(NSString::stringWithUTF8String("Leave"));
  alert->addButtonWithTitle(NSString::stringWithUTF8String("Stay"));
  alert->addButtonWithTitle(NSString::stringWithUTF8String("Cancel"));
  return alert;
}

// The labels of the dialog's buttons, left to right.
std::vector<std::string> ButtonLabels(GtkWidget* dialog) {
  std::vector<std::string> labels;
  // 1000 is the response of the first button added, NSAlertFirstButtonReturn. Its parent is the
  // box that holds the whole row, which gives the labels in the order of the box's children.
  GtkWidget* first = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 1000);
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(first)));
  for (GList* it = children; it != nullptr; it = it->next)
    labels.push_back(gtk_button_get_label(GTK_BUTTON(it->data)));
  g_list_free(children);
  return labels;
}

// Passed between a test and its timeout callback by plain pointer, so it must stay in scope until
// the callback has finished or its source is removed.
struct DialogAnswer {
  int response;  // what the person does
  std::vector<std::string> labels;
  // Tells the test whether the source has already removed itself.
  bool answered = false;
};

// Plays the person in front of the dialog. It runs from the main loop while runModal is blocking,
// and tries again on each timeout until a dialog is up.
gboolean AnswerDialog(gpointer data) {
  auto* answer = static_cast<DialogAnswer*>(data);
  GList* toplevels = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* it = toplevels; it != nullptr; it = it->next) {
    // Asking for visible dialogs skips any that still exist but are no longer shown.
    if (GTK_IS_MESSAGE_DIALOG(it->data) && gtk_widget_get_visible(GTK_WIDGET(it->data)))
      dialog = GTK_WIDGET(it->data);
  }
  g_list_free(toplevels);
  if (dialog == nullptr) return G_SOURCE_CONTINUE;
  // Labels are read before the response, because the response ends the modal run and the buttons
  // may go away with the dialog.
  answer->labels = ButtonLabels(dialog);
  gtk_dialog_response(GTK_DIALOG(dialog), answer->response);
  answer->answered = true;
  return G_SOURCE_REMOVE;
}

TEST_F(NativeWidgetTest, AlertsTakeQueuedAnswersWithoutADialogElseAPersonsAnswer) {
  // No timeout is set up for this alert, so the queued answer is what lets runModal return.
  platform::QueueAlertAnswers({NSAlertSecondButtonReturn});
  EXPECT_EQ(NSAlertSecondButtonReturn, MakeAlert()->runModal());

  platform::ShowAlertDialogsForTesting();
  const struct {
    int response;
    NSModalResponse answer;
  } cases[] = {
      {NSAlertSecondButtonReturn, NSAlertSecondButtonReturn},
      {NSAlertFirstButtonReturn, NSAlertFirstButtonReturn},
      {GTK_RESPONSE_DELETE_EVENT, NSAlertThirdButtonReturn},  // closed: "Cancel"
  };
  for (const auto& c : cases) {
    DialogAnswer person{c.response, {}};
    // Has to be in place before runModal, which does not return until the alert is answered.
    const guint source = g_timeout_add(20, AnswerDialog, &person);
    EXPECT_EQ(c.answer, MakeAlert()->runModal()) << c.response;
    // An answered callback has removed its own source, and removing it twice is an error in GLib.
    // One still pending must go now, since it points at a variable about to leave scope.
    if (!person.answered) g_source_remove(source);
    // The first button is the default one, at the far right.
    EXPECT_EQ((std::vector<std::string>{"Cancel", "Stay", "Leave"}), person.labels);
  }
  const Json::Value entries = platform::PlatformJournal::Entries();
  // One queued alert and three dialogs make four, so both ways of answering leave an entry. The
  // last entry belongs to the closed dialog, which counts as "Cancel".
  ASSERT_GE(entries.size(), 4U);
  EXPECT_EQ(NSAlertThirdButtonReturn, entries[entries.size() - 1]["answer"].asInt());
}

}  // namespace
