// The application's main menu as a GtkMenuBar. Main thread.
#pragma once

class NSMenu;
typedef struct _GtkWidget GtkWidget;

namespace platform {

// A new menu bar showing `menu` and its submenus. Choosing an item runs it
// as the control socket's "menu" request does; each item's widget keeps its
// NSMenuItem retained.
GtkWidget* BuildMenuBar(NSMenu* menu);

// Menus changed: every window's menu bar is built anew from the main menu
// once the loop comes round (several changes, one rebuild).
void MainMenuChanged();

}  // namespace platform
