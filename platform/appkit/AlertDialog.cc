/*
 * Shows an NSAlert as a modal GTK dialog and turns the answer into the alert's button code.
 * RunAlertDialog first copies titles, texts and style out of the alert, then builds the dialog,
 * runs it in a nested main loop and maps the response. Button i carries the response
 * NSAlertFirstButtonReturn + i, so its position in the titles list links both ends.
 */
#include "AlertDialog.h"

#include <gtk/gtk.h>

#include <strings.h>

#include <string>
#include <vector>

#include "AppKit/NSApplication.h"
#include "AppKit/NSButton.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSString.h"
#include "WindowWidget.h"

namespace platform {

namespace {

GtkMessageType TypeOf(NSAlertStyle style) {
  switch (style) {
    case NSAlertStyleCritical:
      return GTK_MESSAGE_ERROR;
    case NSAlertStyleInformational:
      return GTK_MESSAGE_INFO;
    case NSAlertStyleWarning:
      break;
  }
  return GTK_MESSAGE_WARNING;
}

// Null when no WindowWidget is found for the key window; the dialog then has no parent.
GtkWindow* KeyWindow() {
  WindowWidget* widget = WindowWidget::Of(NSApp != nullptr ? NSApp->keyWindow() : nullptr);
  return widget != nullptr ? GTK_WINDOW(widget->window()) : nullptr;
}

}  // namespace

NSModalResponse RunAlertDialog(NSAlert* alert) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  std::vector<std::string> titles;
  NSArray* buttons = alert->buttons();
  for (NSUInteger i = 0; i < buttons->count(); ++i)
    titles.push_back(static_cast<NSButton*>(buttons->objectAtIndex(i))->title()->stdString());
  if (titles.empty()) titles.push_back("OK");

  // An alert with only informative text shows it as the main text.
  const std::string message = alert->messageText()->stdString();
  const std::string informative = alert->informativeText()->stdString();
  const std::string primary = message.empty() ? informative : message;
  const NSAlertStyle style = alert->alertStyle();
  // Everything needed has been copied by now, so autoreleased strings do not have to last through
  // the dialog's loop.
  pool->release();
  // The text goes in as an argument of "%s": a percent sign in it would otherwise be read as a
  // format.
  GtkWidget* dialog = gtk_message_dialog_new(
      KeyWindow(), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      TypeOf(style), GTK_BUTTONS_NONE, "%s", primary.c_str());
  if (!message.empty() && !informative.empty())
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", informative.c_str());
  // The first button is the default one and sits at the far end.
  for (std::size_t i = titles.size(); i-- > 0;)
    gtk_dialog_add_button(GTK_DIALOG(dialog), titles[i].c_str(),
                          NSAlertFirstButtonReturn + static_cast<int>(i));
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), NSAlertFirstButtonReturn);

  const int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  const int count = static_cast<int>(titles.size());
  // With three buttons, 1000 to 1002 are answers. GTK's own responses, such as the one for closing
  // the window, are negative and go on to the search for "Cancel": the titles "Save" and "Cancel"
  // then give 1001.
  if (response >= NSAlertFirstButtonReturn && response < NSAlertFirstButtonReturn + count)
    return response;
  for (int i = 0; i < count; ++i) {
    if (strcasecmp(titles[i].c_str(), "cancel") == 0) return NSAlertFirstButtonReturn + i;
  }
  return NSAlertFirstButtonReturn;
}

}  // namespace platform
