// What the system's accessibility interface offers for a view that answers
// the accessibility protocol: its elements as objects with roles, names,
// values and actions, and what becomes of them when the tree changes.
#include <atk/atk.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

#include "AccessibleArea.h"
#include "AppKit/NSView.h"
#include "WindowTestSupport.h"

namespace {

// An element of a fixed tree; `gone` makes it answer nothing, as an element
// whose node went away does.
class Element : public NSObject, public NSAccessibilityElementProtocol {
 public:
  Element(std::string role, std::string title) : role_(std::move(role)), title_(std::move(title)) {}

  BOOL accessibilityIsIgnored() override { return NO; }
  id accessibilityAttributeValue(NSString* attribute) override {
    // Checked before any attribute, so a gone element has no role, no name and no children either.
    if (gone) return nil;
    if (attribute->isEqual(NSAccessibilityRoleAttribute)) return platform::MakeString(role_);
    if (attribute->isEqual(NSAccessibilityTitleAttribute)) return platform::MakeString(title_);
    if (attribute->isEqual(NSAccessibilityValueAttribute)) return platform::MakeString(value);
    if (attribute->isEqual(NSAccessibilityChildrenAttribute)) {
      // A new array for each call, handed over autoreleased, so the caller need not release it.
      return (new NSArray(std::vector<id>(kids.begin(), kids.end())))->autorelease();
    }
    return nil;
  }
  NSArray* accessibilityActionNames() override {
    return NSArray::arrayWithObjects({NSAccessibilityPressAction});
  }
  void accessibilityPerformAction(NSString* action) override {
    if (action->isEqual(NSAccessibilityPressAction)) ++presses;
  }

  // Plain pointers that are not retained: the fixture owns the elements, so even a cycle of
  // children can be freed.
  std::vector<Element*> kids;
  std::string value;
  bool gone = false;
  int presses = 0;

 private:
  std::string role_;
  std::string title_;
};

// A view with at most one element below it. While root is null it reports itself as ignored and
// offers no children, like a view whose tree has not been built.
class TreeView : public NSView, public NSAccessibilityElementProtocol {
 public:
  BOOL accessibilityIsIgnored() override { return root == nullptr ? YES : NO; }
  id accessibilityAttributeValue(NSString* attribute) override {
    if (root && attribute->isEqual(NSAccessibilityChildrenAttribute)) {
      return NSArray::arrayWithObjects({root});
    }
    return nil;
  }
  Element* root = nullptr;
};

// Puts the accessible area over a TreeView and owns everything the tests use. Elements come from
// Make and are released only in TearDown, so tests can link them freely by plain pointers.
class AccessibleAreaTest : public platform_test::WindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
    view_ = new TreeView;
    // A new widget has a floating reference; sinking it makes the fixture the owner, which the
    // g_object_unref in TearDown matches.
    area_ = g_object_ref_sink(platform::NewAccessibleArea(view_));
    // Borrowed from the widget, so it is not released and is valid only as long as area_ is.
    accessible_ = gtk_widget_get_accessible(area_);
  }
  void TearDown() override {
    // Detached first, so the area no longer reaches for the view and the elements, which are
    // released after it.
    platform::DetachAccessibleArea(area_);
    g_object_unref(area_);
    view_->release();
    for (Element* element : elements_) element->release();
  }

  Element* Make(const std::string& role, const std::string& title) {
    // The list keeps the reference from `new`; the pointer returned is borrowed, and the caller
    // must not release it.
    elements_.push_back(new Element(role, title));
    return elements_.back();
  }

  // A new reference to the child at `index` of `parent`.
  static AtkObject* Child(AtkObject* parent, int index) {
    return atk_object_ref_accessible_child(parent, index);
  }

  TreeView* view_ = nullptr;
  GtkWidget* area_ = nullptr;
  AtkObject* accessible_ = nullptr;
  std::vector<Element*> elements_;
};

TEST_F(AccessibleAreaTest, OffersTheViewsElementsWithRolesNamesAndValues) {
  EXPECT_EQ(0, atk_object_get_n_accessible_children(accessible_));  // no tree yet

  Element* root = Make("AXGroup", "");
  Element* button = Make("AXButton", "press");
  Element* heading = Make("heading", "Lesson plan");
  Element* field = Make("AXTextField", "Name");
  field->value = "Ada";
  root->kids = {button, heading, field};
  view_->root = root;

  // The view's own object has just the root as its child; the three elements are one level further
  // down.
  ASSERT_EQ(1, atk_object_get_n_accessible_children(accessible_));
  AtkObject* top = Child(accessible_, 0);
  ASSERT_NE(nullptr, top);
  EXPECT_EQ(ATK_ROLE_PANEL, atk_object_get_role(top));
  EXPECT_EQ(accessible_, atk_object_get_parent(top));
  ASSERT_EQ(3, atk_object_get_n_accessible_children(top));

  const struct {
    AtkRole role;
    const char* name;
  } expected[] = {{ATK_ROLE_PUSH_BUTTON, "press"},
                  {ATK_ROLE_HEADING, "Lesson plan"},
                  {ATK_ROLE_ENTRY, "Name"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    AtkObject* kid = Child(top, i);
    ASSERT_NE(nullptr, kid);
    EXPECT_EQ(expected[i].role, atk_object_get_role(kid));
    EXPECT_STREQ(expected[i].name, atk_object_get_name(kid));
    // The index must match the position in `kids`, so that a screen reader can find its way back
    // from a child.
    EXPECT_EQ(i, atk_object_get_index_in_parent(kid));
    EXPECT_EQ(top, atk_object_get_parent(kid));
    // The same element keeps its object.
    AtkObject* again = Child(top, i);
    EXPECT_EQ(kid, again);
    g_object_unref(again);
    g_object_unref(kid);
  }
  // One past the end and a negative index both give null instead of the nearest child.
  EXPECT_EQ(nullptr, Child(top, 3));
  EXPECT_EQ(nullptr, Child(top, -1));

  AtkObject* entry = Child(top, 2);
  AtkAttributeSet* attributes = atk_object_get_attributes(entry);
  ASSERT_NE(nullptr, attributes);
  // The set is a linked list, and its first node must be the value; the list is known not to be
  // empty from the check above.
  auto* attribute = static_cast<AtkAttribute*>(attributes->data);
  EXPECT_STREQ("value", attribute->name);
  EXPECT_STREQ("Ada", attribute->value);
  // Frees the names and values too, so the comparisons have to come before it.
  atk_attribute_set_free(attributes);
  g_object_unref(entry);
  g_object_unref(top);
}

TEST_F(AccessibleAreaTest, RolesMapOntoTheInterfacesNames) {
  // Most roles have the AX prefix, but "heading" is accepted as it stands. An empty role gives
  // "unknown", just as "AXUnknown" does.
  const struct {
    const char* role;
    const char* name;
  } cases[] = {
      {"AXButton", "push button"}, {"AXLink", "link"},          {"AXCheckBox", "check box"},
      {"AXRadioButton", "radio button"}, {"AXSlider", "slider"}, {"AXPopUpButton", "combo box"},
      {"AXImage", "image"},        {"AXStaticText", "static"},   {"heading", "heading"},
      {"AXList", "list"},          {"AXUnknown", "unknown"},     {"", "unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.name, platform::AccessibleRoleName(c.role)) << c.role;
  }
}

TEST_F(AccessibleAreaTest, PressActionReachesTheElement) {
  Element* button = Make("AXButton", "press");
  // The root may be any element, so a single button without a group around it becomes the first
  // child.
  view_->root = button;
  AtkObject* object = Child(accessible_, 0);
  ASSERT_TRUE(ATK_IS_ACTION(object));
  ASSERT_EQ(1, atk_action_get_n_actions(ATK_ACTION(object)));
  EXPECT_STREQ("press", atk_action_get_name(ATK_ACTION(object), 0));
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(object), 0));
  // The element has one action, so index 1 is out of range: the call reports failure and the count
  // of presses stays at 1.
  EXPECT_FALSE(atk_action_do_action(ATK_ACTION(object), 1));
  EXPECT_EQ(1, button->presses);
  g_object_unref(object);
}

// An element that went away is defunct and never looked up again; a new tree
// is announced on the view's object.
TEST_F(AccessibleAreaTest, DestroyedElementsTurnDefunctAndANewTreeIsAnnounced) {
  Element* old_root = Make("AXGroup", "old");
  view_->root = old_root;
  AtkObject* old_object = Child(accessible_, 0);

  int added = 0;
  // The "::add" detail limits the handler to added children, so a removal is not counted. The plus
  // sign turns the lambda into a plain function pointer, which G_CALLBACK needs.
  g_signal_connect(accessible_, "children-changed::add",
                   G_CALLBACK(+[](AtkObject*, guint, gpointer, gpointer count) {
                     ++*static_cast<int*>(count);
                   }),
                   &added);
  // Set before the notification, so anything that asks the element from here on gets nothing.
  old_root->gone = true;
  NSAccessibilityPostNotification(old_root, NSAccessibilityUIElementDestroyedNotification);
  // Returns a new reference, which is released after the check. The object itself can still be
  // asked although its element is gone, because the test holds a reference from Child.
  AtkStateSet* states = atk_object_ref_state_set(old_object);
  EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_DEFUNCT));
  g_object_unref(states);
  EXPECT_EQ(nullptr, atk_object_get_name(old_object));
  EXPECT_EQ(0, atk_object_get_n_accessible_children(old_object));

  Element* new_root = Make("AXGroup", "new");
  view_->root = new_root;
  // Posted on the view rather than on an element: this is what makes the area look at its root
  // again and announce the new one, exactly once.
  NSAccessibilityPostNotification(view_, NSAccessibilityValueChangedNotification);
  EXPECT_EQ(1, added);
  AtkObject* new_object = Child(accessible_, 0);
  // The comparison is meaningful because old_object is still referenced, so its memory cannot have
  // been reused for the new object.
  EXPECT_NE(old_object, new_object);
  EXPECT_STREQ("new", atk_object_get_name(new_object));
  g_object_unref(new_object);
  g_object_unref(old_object);
}

// A long chain and a cycle: the objects answer one level at a time.
TEST_F(AccessibleAreaTest, DeepChainsAndCyclesAreWalkedOneLevelAtATime) {
  Element* first = Make("AXGroup", "0");
  Element* last = first;
  // Builds a chain named "0" to "9999", each element the only child of the one before.
  for (int i = 1; i < 10000; ++i) {
    Element* next = Make("AXGroup", std::to_string(i));
    last->kids = {next};
    last = next;
  }
  last->kids = {first};  // back to the top
  view_->root = first;
  AtkObject* object = Child(accessible_, 0);
  // After 9999 steps the object is "9999", and step 10000 follows the cycle back to "0". Code that
  // walked the whole tree in advance would never finish here.
  for (int i = 1; i <= 10000; ++i) {
    AtkObject* next = Child(object, 0);
    ASSERT_NE(nullptr, next) << i;
    // The parent is released only after its child was fetched, so the test holds one object at a
    // time on its way down.
    g_object_unref(object);
    object = next;
  }
  EXPECT_STREQ("0", atk_object_get_name(object));
  g_object_unref(object);
}

TEST_F(AccessibleAreaTest, DetachedAreaOffersNothing) {
  view_->root = Make("AXButton", "press");
  // The root is set before detaching, so the empty answer comes from the detachment and not from a
  // missing tree. TearDown detaches the same area again, so a second call must be harmless.
  platform::DetachAccessibleArea(area_);
  EXPECT_EQ(0, atk_object_get_n_accessible_children(accessible_));
  EXPECT_EQ(nullptr, Child(accessible_, 0));
}

}  // namespace
