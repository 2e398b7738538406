/*
 * Presents a view's accessibility elements to ATK as a tree of objects made on demand. GTK creates
 * a PlatformViewAccessible for the area widget; its children, and theirs in turn, come from
 * ChildAt, which asks the element for its children and lets ObjectFor find or make the object.
 * ATK's queries go from object to element, while NotifyAccessibleObjects uses the Objects table to
 * go from element to object and emit a signal. The table holds no references, so entries have to
 * be taken out before their objects are gone. Nothing here locks, so all calls belong on one
 * thread.
 */
#include "AccessibleArea.h"

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <string>
#include <unordered_map>

#include "AppKit/NSView.h"
#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSNumber.h"

namespace {

// Widget data under this key is the area's NSView, stored without a reference and cleared by
// DetachAccessibleArea.
constexpr char kViewKey[] = "platform-accessible-view";

// The accessible object of each element or view that has one. Weak: an
// object leaves the table when it is finalized or its element is destroyed.
std::unordered_map<NSObject*, AtkObject*>& Objects() {
  static auto* objects = new std::unordered_map<NSObject*, AtkObject*>;
  return *objects;
}

// Protocol answers are autoreleased; calls from the bridge come with no pool.
class Pool {
 public:
  // What is autoreleased in a function's scope can die with its Pool, so results leave as numbers,
  // copied strings or objects with a reference of their own.
  Pool() : pool_(new NSAutoreleasePool) {}
  ~Pool() { pool_->release(); }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

 private:
  NSAutoreleasePool* pool_;
};

// Gives an empty string alike for a missing element, an unanswered attribute and a value that is
// no NSString. The copy outlives the caller's Pool.
std::string Text(NSAccessibilityElementProtocol* element, NSString* attribute) {
  auto* value = element ? dynamic_cast<NSString*>(element->accessibilityAttributeValue(attribute))
                        : nullptr;
  return value ? value->stdString() : std::string();
}

// An ignored element counts as having no children at all. The array may be autoreleased, so the
// caller needs a Pool that lasts as long as it uses the result.
NSArray* Children(NSAccessibilityElementProtocol* element) {
  if (!element || element->accessibilityIsIgnored()) return nullptr;
  return dynamic_cast<NSArray*>(element->accessibilityAttributeValue(
      NSAccessibilityChildrenAttribute));
}

// ---- an element's object ----

struct PlatformElementAccessible {
  AtkObject parent;
  NSObject* element;  // retained; answers nothing once its node is gone
  // Weak: a strong parent would chain a deep tree's objects so that the last
  // release finalizes them all in one deep recursion.
  AtkObject* parent_object;
  // Owned copies of the texts last handed out, one slot per query, so that asking for the
  // description leaves the name's pointer valid. Freed in ElementFinalize.
  gchar* name;
  gchar* description;
  gchar* action_name;
};

struct PlatformElementAccessibleClass {
  AtkObjectClass parent_class;
};

GType platform_element_accessible_get_type();
void ActionInterfaceInit(AtkActionIface* iface);
G_DEFINE_TYPE_WITH_CODE(PlatformElementAccessible, platform_element_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInterfaceInit))

PlatformElementAccessible* Self(gpointer object) {
  return reinterpret_cast<PlatformElementAccessible*>(object);
}

NSAccessibilityElementProtocol* ElementOf(AtkObject* object) {
  return NSAccessibilityElement(Self(object)->element);
}

// Erases only an entry that still points to this object. After Destroyed took the entry out, the
// same element may have been given a new object, and the old one's finalizer must not remove that.
void Forget(NSObject* element, AtkObject* object) {
  auto found = Objects().find(element);
  if (found != Objects().end() && found->second == object) Objects().erase(found);
}

// The object for `element` under `parent`: the one it already has, else a new
// one. A new reference either way.
AtkObject* ObjectFor(NSObject* element, AtkObject* parent) {
  auto found = Objects().find(element);
  if (found != Objects().end()) return ATK_OBJECT(g_object_ref(found->second));
  AtkObject* object =
      ATK_OBJECT(g_object_new(platform_element_accessible_get_type(), nullptr));
  // The reference keeps the element's address from being reused as a table key while this object
  // lives. ElementFinalize gives it back.
  Self(object)->element = element->retain();
  atk_object_initialize(object, nullptr);
  Self(object)->parent_object = parent;
  if (parent) {
    // Sets parent_object to null when the parent is finalized, so ElementParent then answers null
    // instead of a dangling pointer.
    g_object_add_weak_pointer(G_OBJECT(parent),
                              reinterpret_cast<gpointer*>(&Self(object)->parent_object));
  }
  // No reference is taken: when the last holder lets go, the object is finalized and the next
  // query makes a new one.
  Objects()[element] = object;
  return object;
}

gint ChildCount(NSAccessibilityElementProtocol* element) {
  Pool pool;
  NSArray* kids = Children(element);
  return kids ? static_cast<gint>(kids->count()) : 0;
}

// An index out of range gives null. The negative test comes before the cast, which would turn -1
// into a huge unsigned value. A new object retains the child before the Pool is released.
AtkObject* ChildAt(NSAccessibilityElementProtocol* element, gint index, AtkObject* parent) {
  Pool pool;
  NSArray* kids = Children(element);
  if (!kids || index < 0 || static_cast<NSUInteger>(index) >= kids->count()) return nullptr;
  NSObject* kid = kids->objectAtIndex(static_cast<NSUInteger>(index));
  return kid ? ObjectFor(kid, parent) : nullptr;
}

gint ElementChildCount(AtkObject* object) { return ChildCount(ElementOf(object)); }

AtkObject* ElementRefChild(AtkObject* object, gint index) {
  return ChildAt(ElementOf(object), index, object);
}

// The texts are kept so that the pointers handed out stay valid until the
// next call, as the interface expects.
const gchar* KeepText(gchar** slot, const std::string& text) {
  // The pointer given out by the previous call dies here. An empty text is handed out as null.
  g_free(*slot);
  *slot = text.empty() ? nullptr : g_strdup(text.c_str());
  return *slot;
}

const gchar* ElementName(AtkObject* object) {
  Pool pool;
  return KeepText(&Self(object)->name, Text(ElementOf(object), NSAccessibilityTitleAttribute));
}

const gchar* ElementDescription(AtkObject* object) {
  Pool pool;
  return KeepText(&Self(object)->description,
                  Text(ElementOf(object), NSAccessibilityDescriptionAttribute));
}

struct RoleEntry {
  const char* role;
  AtkRole atk;
};

// Platform roles first, then the page roles that pass through unmapped.
constexpr RoleEntry kRoles[] = {
    {"AXButton", ATK_ROLE_PUSH_BUTTON},
    {"AXLink", ATK_ROLE_LINK},
    {"AXGroup", ATK_ROLE_PANEL},
    {"AXStaticText", ATK_ROLE_STATIC},
    {"AXTextField", ATK_ROLE_ENTRY},
    {"AXTextArea", ATK_ROLE_ENTRY},
    {"AXCheckBox", ATK_ROLE_CHECK_BOX},
    {"AXRadioButton", ATK_ROLE_RADIO_BUTTON},
    {"AXRadioGroup", ATK_ROLE_PANEL},
    {"AXSlider", ATK_ROLE_SLIDER},
    {"AXPopUpButton", ATK_ROLE_COMBO_BOX},
    {"AXComboBox", ATK_ROLE_COMBO_BOX},
    {"AXImage", ATK_ROLE_IMAGE},
    {"AXList", ATK_ROLE_LIST},
    {"AXMenu", ATK_ROLE_MENU},
    {"AXMenuBar", ATK_ROLE_MENU_BAR},
    {"AXMenuItem", ATK_ROLE_MENU_ITEM},
    {"AXTable", ATK_ROLE_TABLE},
    {"AXRow", ATK_ROLE_TABLE_ROW},
    {"AXColumn", ATK_ROLE_TABLE_COLUMN_HEADER},
    {"AXCell", ATK_ROLE_TABLE_CELL},
    {"AXTabGroup", ATK_ROLE_PAGE_TAB_LIST},
    {"AXProgressIndicator", ATK_ROLE_PROGRESS_BAR},
    {"AXBusyIndicator", ATK_ROLE_PROGRESS_BAR},
    {"AXOutline", ATK_ROLE_TREE},
    {"AXScrollBar", ATK_ROLE_SCROLL_BAR},
    {"AXSplitter", ATK_ROLE_SEPARATOR},
    {"AXToolbar", ATK_ROLE_TOOL_BAR},
    {"AXWindow", ATK_ROLE_WINDOW},
    {"AXIncrementor", ATK_ROLE_SPIN_BUTTON},
    {"AXColorWell", ATK_ROLE_COLOR_CHOOSER},
    {"AXDisclosureTriangle", ATK_ROLE_TOGGLE_BUTTON},
    {"AXRuler", ATK_ROLE_RULER},
    {"AXValueIndicator", ATK_ROLE_SLIDER},
    {"AXWebArea", ATK_ROLE_DOCUMENT_WEB},
    {"heading", ATK_ROLE_HEADING},
    {"rootWebArea", ATK_ROLE_DOCUMENT_WEB},
    {"webArea", ATK_ROLE_DOCUMENT_WEB},
    {"document", ATK_ROLE_DOCUMENT_WEB},
    {"paragraph", ATK_ROLE_PARAGRAPH},
};

// Built from kRoles on the first call and kept. The match is exact and case-sensitive: "heading"
// gives ATK_ROLE_HEADING, while "Heading" gives ATK_ROLE_UNKNOWN.
AtkRole RoleOf(const std::string& role) {
  static const auto* map = [] {
    auto* built = new std::unordered_map<std::string, AtkRole>;
    for (const RoleEntry& entry : kRoles) built->emplace(entry.role, entry.atk);
    return built;
  }();
  auto found = map->find(role);
  return found == map->end() ? ATK_ROLE_UNKNOWN : found->second;
}

AtkRole ElementRole(AtkObject* object) {
  Pool pool;
  return RoleOf(Text(ElementOf(object), NSAccessibilityRoleAttribute));
}

// Starts from the parent class's set, whose reference passes to the caller. A live element counts
// as enabled, sensitive, visible and showing without being asked; only the focus is read from it,
// and a missing answer means not focused.
AtkStateSet* ElementStates(AtkObject* object) {
  AtkStateSet* states =
      ATK_OBJECT_CLASS(platform_element_accessible_parent_class)->ref_state_set(object);
  Pool pool;
  NSAccessibilityElementProtocol* element = ElementOf(object);
  // An element whose node went away answers no role.
  if (!element || !element->accessibilityAttributeValue(NSAccessibilityRoleAttribute)) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE,
                             ATK_STATE_SHOWING}) {
    atk_state_set_add_state(states, state);
  }
  auto* focused = dynamic_cast<NSNumber*>(
      element->accessibilityAttributeValue(NSAccessibilityFocusedAttribute));
  if (focused && focused->boolValue()) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  return states;
}

// Offers the element's value as a single attribute named "value", or null, the empty list, when
// there is no text. ATK frees attribute sets with g_free, hence g_malloc and g_strdup rather than
// new.
AtkAttributeSet* ElementAttributes(AtkObject* object) {
  Pool pool;
  const std::string value = Text(ElementOf(object), NSAccessibilityValueAttribute);
  if (value.empty()) return nullptr;
  auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
  attribute->name = g_strdup("value");
  attribute->value = g_strdup(value.c_str());
  return g_slist_append(nullptr, attribute);
}

AtkObject* ElementParent(AtkObject* object) { return Self(object)->parent_object; }

// Asks the parent for each child in turn. Comparing pointers works because the table returns this
// very object for its element as long as its entry stands: the third child matches at i = 2. An
// object without a parent, or not found among its children, gives -1.
gint ElementIndexInParent(AtkObject* object) {
  AtkObject* parent = ElementParent(object);
  if (!parent) return -1;
  const gint count = atk_object_get_n_accessible_children(parent);
  for (gint i = 0; i < count; ++i) {
    AtkObject* kid = atk_object_ref_accessible_child(parent, i);
    const bool same = kid == object;
    if (kid) g_object_unref(kid);
    if (same) return i;
  }
  return -1;
}

NSArray* Actions(AtkAction* action) {
  NSAccessibilityElementProtocol* element = ElementOf(ATK_OBJECT(action));
  return element ? element->accessibilityActionNames() : nullptr;
}

NSString* ActionAt(AtkAction* action, gint index) {
  NSArray* names = Actions(action);
  if (!names || index < 0 || static_cast<NSUInteger>(index) >= names->count()) return nullptr;
  return dynamic_cast<NSString*>(names->objectAtIndex(static_cast<NSUInteger>(index)));
}

gint ActionCount(AtkAction* action) {
  Pool pool;
  NSArray* names = Actions(action);
  return names ? static_cast<gint>(names->count()) : 0;
}

// TRUE says that the index named an action and the element was asked to perform it, not that the
// action had an effect.
gboolean DoAction(AtkAction* action, gint index) {
  Pool pool;
  NSString* name = ActionAt(action, index);
  NSAccessibilityElementProtocol* element = ElementOf(ATK_OBJECT(action));
  if (!name || !element) return FALSE;
  element->accessibilityPerformAction(name);
  return TRUE;
}

// Hands out the action's description rather than its raw name, and null for an index out of range.
const gchar* ActionName(AtkAction* action, gint index) {
  Pool pool;
  NSString* name = ActionAt(action, index);
  NSString* description = name ? NSAccessibilityActionDescription(name) : nullptr;
  return KeepText(&Self(action)->action_name,
                  description ? description->stdString() : std::string());
}

void ActionInterfaceInit(AtkActionIface* iface) {
  iface->do_action = DoAction;
  iface->get_n_actions = ActionCount;
  iface->get_name = ActionName;
}

void ElementFinalize(GObject* object) {
  PlatformElementAccessible* self = Self(object);
  // The entry goes first, so that nothing run by the element's release can find an object that is
  // being finalized.
  Forget(self->element, ATK_OBJECT(object));
  if (self->parent_object) {
    // Without this, GObject would write null into freed memory when the parent is finalized later.
    g_object_remove_weak_pointer(G_OBJECT(self->parent_object),
                                 reinterpret_cast<gpointer*>(&self->parent_object));
  }
  self->element->release();
  g_free(self->name);
  g_free(self->description);
  g_free(self->action_name);
  G_OBJECT_CLASS(platform_element_accessible_parent_class)->finalize(object);
}

void platform_element_accessible_init(PlatformElementAccessible*) {}

void platform_element_accessible_class_init(PlatformElementAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ElementFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = ElementChildCount;
  atk->ref_child = ElementRefChild;
  atk->get_name = ElementName;
  atk->get_description = ElementDescription;
  atk->get_role = ElementRole;
  atk->ref_state_set = ElementStates;
  atk->get_attributes = ElementAttributes;
  atk->get_index_in_parent = ElementIndexInParent;
  atk->get_parent = ElementParent;
}

// ---- the view's object: the area's accessible ----

struct PlatformViewAccessible {
  GtkWidgetAccessible parent;
};

struct PlatformViewAccessibleClass {
  GtkWidgetAccessibleClass parent_class;
};

GType platform_view_accessible_get_type();
G_DEFINE_TYPE(PlatformViewAccessible, platform_view_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

NSView* ViewOf(AtkObject* object) {
  // Null in two cases: the widget is already gone, or DetachAccessibleArea has cleared the view.
  GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
  return widget ? static_cast<NSView*>(g_object_get_data(G_OBJECT(widget), kViewKey)) : nullptr;
}

gint ViewChildCount(AtkObject* object) {
  return ChildCount(NSAccessibilityElement(ViewOf(object)));
}

AtkObject* ViewRefChild(AtkObject* object, gint index) {
  return ChildAt(NSAccessibilityElement(ViewOf(object)), index, object);
}

// Enters the view in the table, so notifications for it find this object. GTK creates the
// accessible on the first request for it, and the view's key must be on the widget by then.
void ViewInitialize(AtkObject* object, gpointer data) {
  ATK_OBJECT_CLASS(platform_view_accessible_parent_class)->initialize(object, data);
  atk_object_set_role(object, ATK_ROLE_DOCUMENT_FRAME);
  if (NSView* view = ViewOf(object)) Objects()[view] = object;
}

// Searches by value, because the widget or its view key may be gone by now and ViewOf could not
// name the entry.
void ViewFinalize(GObject* object) {
  for (auto it = Objects().begin(); it != Objects().end(); ++it) {
    if (it->second == ATK_OBJECT(object)) {
      Objects().erase(it);
      break;
    }
  }
  G_OBJECT_CLASS(platform_view_accessible_parent_class)->finalize(object);
}

void platform_view_accessible_init(PlatformViewAccessible*) {}

void platform_view_accessible_class_init(PlatformViewAccessibleClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = ViewFinalize;
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->initialize = ViewInitialize;
  atk->get_n_children = ViewChildCount;
  atk->ref_child = ViewRefChild;
}

// ---- the area ----

struct PlatformAccessibleArea {
  GtkDrawingArea parent;
};

struct PlatformAccessibleAreaClass {
  GtkDrawingAreaClass parent_class;
};

GType platform_accessible_area_get_type();
G_DEFINE_TYPE(PlatformAccessibleArea, platform_accessible_area, GTK_TYPE_DRAWING_AREA)

void platform_accessible_area_init(PlatformAccessibleArea*) {}

void platform_accessible_area_class_init(PlatformAccessibleAreaClass* klass) {
  // GTK requires the accessible type to derive from that of the parent widget class, so
  // PlatformViewAccessible has to extend GtkWidgetAccessible.
  gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass),
                                       platform_view_accessible_get_type());
}

// A lookup only: it makes no object and adds no reference. Null means that no object stands for
// the element, so there is nothing to notify.
AtkObject* Known(NSObject* element) {
  auto found = Objects().find(element);
  return found == Objects().end() ? nullptr : found->second;
}

// The tree under a view was replaced: its first child is new.
void TreeReplaced(AtkObject* view) {
  // Makes the first child's object if needed. The reference is held just for the signal, so a new
  // object lasts only if a listener keeps it.
  AtkObject* root = atk_object_ref_accessible_child(view, 0);
  if (root) {
    g_signal_emit_by_name(view, "children-changed::add", 0, root);
    g_object_unref(root);
  }
  g_signal_emit_by_name(view, "visible-data-changed");
}

void Destroyed(NSObject* element) {
  AtkObject* object = Known(element);
  if (!object) return;
  // Never found again: a node that went away is not asked anything more.
  Objects().erase(element);
  atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}

void FocusMoved(NSObject* view) {
  Pool pool;
  NSAccessibilityElementProtocol* protocol = NSAccessibilityElement(view);
  // The view is asked which element has the focus; the change is announced only if that element
  // already has an object.
  id focused = protocol ? protocol->accessibilityFocusedUIElement() : nullptr;
  if (AtkObject* object = focused ? Known(focused) : nullptr) {
    atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
  }
}

}  // namespace

namespace platform {

// The key is set before the widget is handed out, hence before a caller can ask for its
// accessible. The view is not retained, so DetachAccessibleArea has to run before the view is
// destroyed.
GtkWidget* NewAccessibleArea(NSView* view) {
  GtkWidget* area = GTK_WIDGET(g_object_new(platform_accessible_area_get_type(), nullptr));
  g_object_set_data(G_OBJECT(area), kViewKey, view);
  return area;
}

void DetachAccessibleArea(GtkWidget* area) {
  if (!area) return;
  auto* view = static_cast<NSView*>(g_object_get_data(G_OBJECT(area), kViewKey));
  // A later view at the same address would otherwise be matched with this area's object.
  if (view) Objects().erase(view);
  g_object_set_data(G_OBJECT(area), kViewKey, nullptr);
}

void NotifyAccessibleObjects(id element, NSString* notification) {
  if (!element || !notification) return;
  if (notification->isEqual(NSAccessibilityUIElementDestroyedNotification)) {
    Destroyed(element);
  } else if (notification->isEqual(NSAccessibilityFocusedUIElementChangedNotification)) {
    FocusMoved(element);
  } else if (notification->isEqual(NSAccessibilityValueChangedNotification)) {
    AtkObject* object = Known(element);
    // A changed value counts as a new tree only for an area's object; for an ordinary element the
    // notification is dropped.
    if (object && G_TYPE_CHECK_INSTANCE_TYPE(object, platform_view_accessible_get_type())) {
      TreeReplaced(object);
    }
  }
}

const char* AccessibleRoleName(const std::string& role) {
  return atk_role_get_name(RoleOf(role));
}

}  // namespace platform
