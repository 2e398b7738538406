/*
 * Turns an NSMenu tree into GTK widgets and replaces the windows' bars after a change. BuildItem
 * and BuildMenu call each other down the submenus, and AppendItems fills a bar or a popup alike.
 * The widgets are a snapshot: titles and enabled states are read while building, so a later change
 * shows only after a rebuild.
 */
#include "MenuBar.h"

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "AppKit/NSMenu.h"
#include "AppKit/NSMenuItem.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSString.h"
#include "MainRunLoop.h"
#include "NativeDisplay.h"
#include "PlatformLog.h"
#include "UserGestures.h"
#include "WindowList.h"
#include "WindowWidget.h"

namespace platform {

namespace {

std::string TitleOf(NSMenuItem* item) {
  const std::string title = item->title()->stdString();
  NSMenu* submenu = item->submenu();
  return title.empty() && submenu != nullptr ? submenu->title()->stdString() : title;
}

void AppendItems(NSMenu* menu, GtkWidget* shell);

// GLib calls this when the signal connection goes away, which balances the retain in BuildItem.
void ReleaseItem(gpointer data, GClosure*) { static_cast<NSMenuItem*>(data)->release(); }

void OnActivate(GtkMenuItem*, gpointer data) {
  std::string error;
  if (!ChooseMenuItem(static_cast<NSMenuItem*>(data), &error))
    LogPlatformError("AppKit", "menu item: " + error);
}

GtkWidget* BuildMenu(NSMenu* menu);

GtkWidget* BuildItem(NSMenuItem* item) {
  if (item->isSeparatorItem()) return gtk_separator_menu_item_new();
  GtkWidget* widget = gtk_menu_item_new_with_label(TitleOf(item).c_str());
  gtk_widget_set_sensitive(widget, item->isEnabled());
  if (NSMenu* submenu = item->submenu()) {
    // An item with a submenu only opens it (GTK activates it on opening).
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), BuildMenu(submenu));
  } else {
    item->retain();
    g_signal_connect_data(widget, "activate", G_CALLBACK(OnActivate), item, ReleaseItem,
                          static_cast<GConnectFlags>(0));
  }
  return widget;
}

GtkWidget* BuildMenu(NSMenu* menu) {
  GtkWidget* shell = gtk_menu_new();
  AppendItems(menu, shell);
  return shell;
}

void AppendItems(NSMenu* menu, GtkWidget* shell) {
  for (NSInteger i = 0; i < menu->numberOfItems(); ++i)
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), BuildItem(menu->itemAtIndex(i)));
}

bool g_rebuild_posted = false;

void RebuildAll() {
  // Cleared before the work, so a change reported during the rebuild can post another one.
  g_rebuild_posted = false;
  // A copy: building runs no model code, but stay safe against changes.
  const std::vector<NSWindow*> windows = WindowList::All();
  for (NSWindow* window : windows) {
    if (WindowWidget* widget = WindowWidget::Of(window)) widget->RebuildMenuBar();
  }
}

}  // namespace

GtkWidget* BuildMenuBar(NSMenu* menu) {
  // Takes the autoreleased objects made while reading the model; the widgets are no NSObjects and
  // outlive it.
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  GtkWidget* bar = gtk_menu_bar_new();
  AppendItems(menu, bar);
  pool->release();
  return bar;
}

void MainMenuChanged() {
  // The thread test precedes the flag, so the plain bool is only touched on the main thread.
  if (!NativeDisplayIsOpen() || !MainRunLoop::IsMainThread() || g_rebuild_posted) return;
  g_rebuild_posted = true;
  // Later: the change may come from inside an item's own activation.
  MainRunLoop::Get().Post(RebuildAll);
}

}  // namespace platform
