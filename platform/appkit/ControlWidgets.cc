/*
 * Mirrors buttons, text fields and image views in GTK widgets. ControlKindOf picks the kind,
 * MakeControl builds the widget and connects its signal, UpdateControl copies the view's state
 * into it, and DisconnectControl ends the link. Input flows the other way through OnClicked and
 * OnEntryChanged, which call into the view. The signals carry the bare view pointer, so
 * DisconnectControl has to run before the view dies if the widget outlives it.
 */
#include "ControlWidgets.h"

#include <gtk/gtk.h>

#include <string>

#include "AppKit/NSButton.h"
#include "AppKit/NSImageView.h"
#include "AppKit/NSTextField.h"
#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSString.h"
#include "ImagePixels.h"

namespace platform {

namespace {

// Set while the model is written from an entry's text, so the change does
// not come back into the entry.
bool g_entry_writing = false;

gboolean DropReference(gpointer widget) {
  g_object_unref(widget);
  return G_SOURCE_REMOVE;
}

void OnClicked(GtkButton* button, gpointer data) {
  auto* view = static_cast<NSButton*>(data);
  // The action may close the window and take the button with it.
  g_object_ref(button);
  g_idle_add(DropReference, button);
  // The view is held as well, since the action or the pool's release may drop its last other
  // reference.
  view->retain();
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  view->performClick(view);
  pool->release();
  view->release();
}

void OnEntryChanged(GtkEditable* editable, gpointer data) {
  auto* field = static_cast<NSTextField*>(data);
  // While this is set, UpdateControl leaves entries alone, so an update caused by typing does not
  // write into the entry being edited.
  g_entry_writing = true;
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  field->setStringValue(NSString::stringWithUTF8String(gtk_entry_get_text(GTK_ENTRY(editable))));
  pool->release();
  g_entry_writing = false;
}

void SetImage(GtkImage* image, NSImage* source, NSImageScaling scaling, int width, int height) {
  GdkPixbuf* pixels = ScaledPixels(source, scaling, width, height);
  if (pixels == nullptr) {
    gtk_image_clear(image);
    return;
  }
  // The image takes its own reference on the pixels, so the one from ScaledPixels is dropped
  // afterwards.
  gtk_image_set_from_pixbuf(image, pixels);
  g_object_unref(pixels);
}

void UpdateButton(NSButton* view, GtkButton* button, int width, int height) {
  const std::string title = view->title()->stdString();
  // An image button without a title has no label beside its image.
  const char* old = gtk_button_get_label(button);
  if (title.empty()) {
    if (old != nullptr) gtk_button_set_label(button, nullptr);
  } else if (old == nullptr || title != old) {
    gtk_button_set_label(button, title.c_str());
  }
  GdkPixbuf* pixels = ScaledPixels(view->image(), view->imageScaling(), width, height);
  if (pixels != nullptr) {
    gtk_button_set_image(button, gtk_image_new_from_pixbuf(pixels));
    g_object_unref(pixels);
  } else {
    gtk_button_set_image(button, nullptr);
  }
  gtk_button_set_relief(button, view->isBordered() ? GTK_RELIEF_NORMAL : GTK_RELIEF_NONE);
}

}  // namespace

// A null view gives kNoControl, as each dynamic_cast then yields null. The choice between entry
// and label reflects isEditable at the time of the call.
ControlKind ControlKindOf(NSView* view) {
  if (dynamic_cast<NSButton*>(view) != nullptr) return kButton;
  if (auto* field = dynamic_cast<NSTextField*>(view)) return field->isEditable() ? kEntry : kLabel;
  if (dynamic_cast<NSImageView*>(view) != nullptr) return kImage;
  return kNoControl;
}

GtkWidget* MakeControl(NSView* view, ControlKind kind) {
  switch (kind) {
    case kButton: {
      GtkWidget* button = gtk_button_new();
      // Without this a desktop setting can hide the image of a button that also has a label.
      gtk_button_set_always_show_image(GTK_BUTTON(button), TRUE);
      g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), view);
      return button;
    }
    case kLabel: {
      GtkWidget* label = gtk_label_new(nullptr);
      gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
      gtk_label_set_xalign(GTK_LABEL(label), 0);
      return label;
    }
    case kEntry: {
      GtkWidget* entry = gtk_entry_new();
      // A GTK entry asks for a fairly wide size by default; one character lets it fit a narrow
      // view.
      gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
      g_signal_connect(entry, "changed", G_CALLBACK(OnEntryChanged), view);
      return entry;
    }
    case kImage:
      return gtk_image_new();
    case kNoControl:
      break;
  }
  return nullptr;
}

// The widget's type decides which cast is applied to the view, so the control must be one that
// MakeControl built for this same view.
void UpdateControl(NSView* view, GtkWidget* control, int width, int height) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  if (auto* control_view = dynamic_cast<NSControl*>(view))
    gtk_widget_set_sensitive(control, control_view->isEnabled());
  if (GTK_IS_BUTTON(control)) {
    UpdateButton(static_cast<NSButton*>(view), GTK_BUTTON(control), width, height);
  } else if (GTK_IS_ENTRY(control)) {
    const std::string text = static_cast<NSTextField*>(view)->stringValue()->stdString();
    // Setting a different text emits "changed", and OnEntryChanged writes that text to the model;
    // the flag stops the update from coming back here.
    if (!g_entry_writing && text != gtk_entry_get_text(GTK_ENTRY(control)))
      gtk_entry_set_text(GTK_ENTRY(control), text.c_str());
  } else if (GTK_IS_LABEL(control)) {
    gtk_label_set_text(GTK_LABEL(control),
                       static_cast<NSTextField*>(view)->stringValue()->stdString().c_str());
  } else if (GTK_IS_IMAGE(control)) {
    auto* image_view = static_cast<NSImageView*>(view);
    SetImage(GTK_IMAGE(control), image_view->image(), image_view->imageScaling(), width, height);
  }
  pool->release();
}

// Matches handlers by their data pointer, so it removes whichever one MakeControl connected; a
// label or an image has none from there.
void DisconnectControl(NSView* view, GtkWidget* control) {
  g_signal_handlers_disconnect_by_data(control, view);
}

}  // namespace platform
