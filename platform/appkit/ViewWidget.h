// The GTK widgets that show one NSView: a GtkFixed of its own, in which its
// subviews' widgets are placed, or a widget the platform's layers gave it
// (then its subviews are not shown); for controls, the GTK control inside.
// The shown widget sits in its superview's GtkFixed (the content view's in
// its window's content area) at the view's frame turned to top-left
// coordinates, sized to the frame, and follows every change of the model.
// Main thread only.
#pragma once

class NSView;
typedef struct _GtkWidget GtkWidget;

namespace platform {

class ViewWidget {
 public:
  // The widget of `view`; made when `create` and a display is open, else null.
  static ViewWidget* Of(NSView* view, bool create);

  // Puts the view's widget where the model has the view: made when the
  // view's superview (or window) shows widgets; taken out when it is nowhere.
  static void Place(NSView* view);
  // After the view's size changed: its subviews' top-left positions move.
  static void PlaceSubviews(NSView* view);
  // A control's title, image, text or state changed.
  static void ContentChanged(NSView* view);
  // The view goes: its widgets are taken out and let go.
  static void Destroy(NSView* view);

  ~ViewWidget();
  ViewWidget(const ViewWidget&) = delete;
  ViewWidget& operator=(const ViewWidget&) = delete;

  // The native widget when set, else the own container.
  GtkWidget* shown() const { return native_ != nullptr ? native_ : box_; }
  GtkWidget* box() const { return box_; }
  bool has_native() const { return native_ != nullptr; }
  // Shows the view through `widget` (a reference is taken); null goes back
  // to the view's own container.
  void SetNative(NSView* view, GtkWidget* widget);

 private:
  explicit ViewWidget(NSView* view);
  void UpdateControl(NSView* view);

  GtkWidget* box_ = nullptr;
  GtkWidget* native_ = nullptr;
  GtkWidget* control_ = nullptr;
  int control_kind_ = 0;
  int width_ = -1;
  int height_ = -1;
};

}  // namespace platform
