/*
 * Feeds JSON accessibility events to the helper and checks what a client of the native elements
 * would see. A test builds a helper from a first list of events, sends more through
 * UpdateAccessibilityTree, and then looks at the nodes, the attributes of their elements, the
 * notifications in the platform journal and the clicks that reached the browser. The journal is
 * shared by the whole process, so the fixture clears it before each test. Later tests cover
 * malformed input, cycles and partial removal, where the tree must stay consistent.
 */
#include "OsrAccessibilityHelper.h"

#include <string>
#include <utility>
#include <vector>

#include "FrameworkFixture.h"
#include "Foundation/NSNumber.h"
#include "AppKit/NSAccessibility.h"
#include "Foundation/NSAutoreleasePool.h"
#include "OsrAXNodeObject.h"
#include "PlatformJournal.h"
#include "RecordingBrowser.h"
#include "gtest/gtest.h"
#include "include/cef_parser.h"

namespace {

using client::OsrAccessibilityHelper;
using client::OsrAXNode;

// Text that does not parse fails the test but does not stop it; the empty value still goes to the
// caller.
CefRefPtr<CefValue> Json(const std::string& text) {
  CefRefPtr<CefValue> value = CefParseJSON(text, JSON_PARSER_RFC);
  EXPECT_TRUE(value) << text;
  return value;
}

// Wraps one update object in the event list the helper expects, so a test spells out only the
// update.
std::string Layout(const std::string& update) {
  return R"([{"event_type":"layoutComplete","update":)" + update + "}]";
}

// Keeps presses and releases in order of arrival, so one full click is two entries. The click
// count is checked here because it is not stored.
class ClickRecorder : public osr_test::RecordingBrowser {
 public:
  struct Click {
    int x, y, button;
    bool up;
  };
  std::vector<Click> clicks;
  void SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type, bool up,
                           int count) override {
    EXPECT_EQ(count, 1);
    clicks.push_back({event.x, event.y, static_cast<int>(type), up});
  }
};

// Stands for the view: the root of the elements.
class RootElement : public NSObject, public NSAccessibilityElementProtocol {
 public:
  BOOL accessibilityIsIgnored() override { return NO; }
  // Only the role is answered. Everything else is nil, so parents and children seen in the tests
  // come from the helper's own elements.
  id accessibilityAttributeValue(NSString* attribute) override {
    return attribute->isEqual(NSAccessibilityRoleAttribute) ? NSAccessibilityGroupRole : nil;
  }
};

class OsrAccessibilityHelperTest : public vantir_test::FrameworkTest {
 protected:
  void SetUp() override {
    platform::PlatformJournal::Clear();
    pool_ = new NSAutoreleasePool;
  }
  void TearDown() override {
    // The pool is drained while root_ is still alive, because elements let go here may refer to it
    // as their parent. The helper is a local of the test body and is already gone by now. The
    // release then gives back the reference that came from new.
    pool_->drain();
    root_->release();
  }
  // The first events go through the constructor, so the tree is already built when this returns.
  std::unique_ptr<OsrAccessibilityHelper> Make(const std::string& events) {
    return std::make_unique<OsrAccessibilityHelper>(Json(events), browser_, root_);
  }
  // The notifications posted so far, as "name role title".
  static std::vector<std::string> Posted() {
    std::vector<std::string> posted;
    for (const Json::Value& entry : platform::PlatformJournal::Entries()) {
      if (entry["kind"].asString() != "accessibility_notification") continue;
      // An element without a title leaves a trailing space, which the expected strings below must
      // include.
      posted.push_back(entry["name"].asString() + " " + entry["role"].asString() + " " +
                       entry["title"].asString());
    }
    return posted;
  }
  static std::string Str(id value) {
    // The cast gives null for nil as well as for other kinds of object, and the marker keeps both
    // apart from an empty string.
    auto* string = dynamic_cast<NSString*>(value);
    return string ? string->stdString() : "<none>";
  }
  // Goes through the children attribute, as a client would, and not through the nodes. Gives null
  // when there is no array or the index is past its end.
  static OsrAXNodeObject* Child(id element, NSUInteger index) {
    auto* kids = dynamic_cast<NSArray*>(
        NSAccessibilityElement(element)->accessibilityAttributeValue(NSAccessibilityChildrenAttribute));
    return kids && index < kids->count() ? dynamic_cast<OsrAXNodeObject*>(kids->objectAtIndex(index))
                                         : nullptr;
  }
  CefRefPtr<ClickRecorder> browser_ = new ClickRecorder;
  RootElement* root_ = new RootElement;
  NSAutoreleasePool* pool_ = nullptr;
};

TEST(OsrAXRoleTest, RoleNamesMapExactlyAndOthersPassThrough) {
  // Case counts: "button" is mapped, but "Button" comes back as it is. So do "heading" and the
  // empty name, which have no mapping.
  const struct {
    const char* name;
    const char* role;
  } cases[] = {
      {"button", "AXButton"},       {"menuButton", "AXButton"},
      {"heading", "heading"},       {"genericContainer", "AXGroup"},
      {"video", "AXGroup"},         {"ignored", "AXUnknown"},
      {"menuListOption", "AXMenuItem"}, {"list", "AXList"},
      {"switch", "AXCheckBox"},     {"canvas", "AXImage"},
      {"link", "AXLink"},           {"staticText", "AXStaticText"},
      {"searchBox", "AXTextField"}, {"treeGrid", "AXTable"},
      {"table", "AXTable"},         {"tabList", "AXTabGroup"},
      {"treeItem", "AXRow"},        {"tab", "AXRadioButton"},
      {"meter", "AXProgressIndicator"}, {"tree", "AXOutline"},
      {"sliderThumb", "AXValueIndicator"}, {"spinButton", "AXIncrementor"},
      {"window", "AXWindow"},       {"popUpButton", "AXPopUpButton"},
      {"Button", "Button"},         {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(client::OsrAXRoleForName(c.name), c.role) << c.name;
}

TEST_F(OsrAccessibilityHelperTest, LayoutBuildsTheTreeAndClearRemovesIt) {
  auto helper = Make(Layout(R"({"root_id":1,"nodes":[
      {"id":1,"role":"group","child_ids":[2]},
      {"id":2,"role":"button","attributes":{"name":"OK"},
       "location":{"x":10.7,"y":20,"width":100,"height":50},"offset_container_id":1}]})"));
  ASSERT_EQ(helper->GetRootId(), 1);
  OsrAXNode* root = helper->GetRootNode();
  ASSERT_TRUE(root);
  OsrAXNode* button = root->ChildAtIndex(0);
  ASSERT_TRUE(button);
  EXPECT_EQ(root->ChildAtIndex(1), nullptr);
  // The elements: the root's under the view, the button's under the root's.
  OsrAXNodeObject* root_element = root->GetNativeAccessibleObject(nullptr);
  // Both elements are retained so that they outlive their nodes and can still be questioned after
  // the tree is cleared.
  root_element->retain();
  OsrAXNodeObject* button_element = Child(root_element, 0);
  ASSERT_TRUE(button_element);
  button_element->retain();
  EXPECT_EQ(Str(button_element->accessibilityAttributeValue(NSAccessibilityRoleAttribute)),
            "AXButton");
  EXPECT_EQ(Str(button_element->accessibilityAttributeValue(NSAccessibilityTitleAttribute)), "OK");
  EXPECT_TRUE(button_element->accessibilityAttributeValue(NSAccessibilityParentAttribute)
                  ->isEqual(root_element));
  EXPECT_EQ(root_element->accessibilityAttributeValue(NSAccessibilityParentAttribute), root_);
  EXPECT_EQ(button_element->accessibilityAttributeValue(NSAccessibilityChildrenAttribute)
                ? dynamic_cast<NSArray*>(button_element->accessibilityAttributeValue(
                                             NSAccessibilityChildrenAttribute))->count()
                : 0u,
            0u);

  // Only id and role: the rest stays.
  helper->UpdateAccessibilityTree(Json(Layout(R"({"nodes":[{"id":2,"role":"link"}]})")));
  EXPECT_EQ(Str(button_element->accessibilityAttributeValue(NSAccessibilityRoleAttribute)),
            "AXLink");
  EXPECT_EQ(button->AxName(), "OK");
  // The x of 10.7 was cut to 10 on the way in. The second update named only the id and the role,
  // so name and location are those of the first.
  EXPECT_EQ(button->Location(), CefRect(10, 20, 100, 50));

  helper->UpdateAccessibilityTree(Json(Layout(R"({"node_id_to_clear":1})")));
  EXPECT_EQ(helper->GetRootId(), -1);
  EXPECT_EQ(helper->NodeCount(), 0u);
  // The child is announced before its parent, and still with its name and its latest role, so the
  // notification has to go out before the node's data is gone.
  const std::vector<std::string> destroyed = {"AXUIElementDestroyed AXLink OK",
                                              "AXUIElementDestroyed AXGroup "};
  EXPECT_EQ(Posted(), destroyed);
  // Elements others still hold answer nothing once their node is gone.
  EXPECT_EQ(button_element->accessibilityAttributeValue(NSAccessibilityRoleAttribute), nil);
  EXPECT_EQ(root_element->accessibilityAttributeValue(NSAccessibilityChildrenAttribute), nil);
  // The element has no node to take a position from, so a press must end here and send no click.
  button_element->accessibilityPerformAction(NSAccessibilityPressAction);
  EXPECT_TRUE(browser_->clicks.empty());
  button_element->release();
  root_element->release();
}

TEST_F(OsrAccessibilityHelperTest, PressClicksTheCentreOfTheLocationInItsContainers) {
  auto helper = Make(Layout(R"({"root_id":1,"nodes":[
      {"id":1,"location":{"x":5,"y":5,"width":500,"height":500}},
      {"id":2,"location":{"x":10,"y":20,"width":100,"height":50},"offset_container_id":1}]})"));
  OsrAXNode* node = helper->GetNode(2);
  ASSERT_TRUE(node);
  // The container's origin is added to the node's own: 5 + 10 is 15 and 5 + 20 is 25. The size
  // stays as it is.
  EXPECT_EQ(node->AxLocation(), CefRect(15, 25, 100, 50));
  OsrAXNodeObject* element = node->GetNativeAccessibleObject(nullptr);
  element->accessibilityPerformAction(NSAccessibilityPressAction);
  element->accessibilityPerformAction(NSAccessibilityShowMenuAction);
  // A role is not an action, so this must send nothing. The four clicks are a press and a release
  // for each of the two real actions.
  element->accessibilityPerformAction(NSAccessibilityRoleAttribute);
  ASSERT_EQ(browser_->clicks.size(), 4u);
  // The centre of the location in its containers: 15 + 100 / 2 is 65, and 25 + 50 / 2 is 50.
  EXPECT_EQ(browser_->clicks[0].x, 65);
  EXPECT_EQ(browser_->clicks[0].y, 50);
  EXPECT_FALSE(browser_->clicks[0].up);
  EXPECT_TRUE(browser_->clicks[1].up);
  // Showing the menu is a click with the right button, which is 2 in CEF.
  EXPECT_EQ(browser_->clicks[2].button, 2);
}

TEST_F(OsrAccessibilityHelperTest, FocusAnnouncesTheFocusedNodeOrTheRoot) {
  auto helper = Make(R"([{"event_type":"focus","id":9,"update":{}}])");
  EXPECT_TRUE(Posted().empty());  // neither a focused node nor a root
  helper->UpdateAccessibilityTree(Json(Layout(R"({"root_id":1,"nodes":[{"id":1},{"id":2}]})")));
  helper->UpdateAccessibilityTree(Json(R"([{"event_type":"focus","id":9,"update":{}}])"));
  // No node has the id 9, so the root is announced in its place, as a group because it was given
  // no role. The layout update before it posted nothing.
  EXPECT_EQ(Posted(), std::vector<std::string>{"AXFocusedUIElementChanged AXGroup "});
  // The id is kept even though no node has it.
  EXPECT_EQ(helper->GetFocusId(), 9);
  helper->UpdateAccessibilityTree(Json(R"([{"event_type":"focus","id":2,"update":{}}])"));
  OsrAXNodeObject* focused = helper->GetNode(2)->GetNativeAccessibleObject(nullptr);
  // Node 2 exists, so its own element now reports the focus.
  auto* flag = dynamic_cast<NSNumber*>(focused->accessibilityAttributeValue(NSAccessibilityFocusedAttribute));
  ASSERT_TRUE(flag);
  EXPECT_TRUE(flag->boolValue());
}

TEST_F(OsrAccessibilityHelperTest, MalformedEventsChangeNothing) {
  auto helper = Make(Layout(R"({"root_id":1,"nodes":[{"id":1,"role":"button"}]})"));
  // Each row breaks one thing: a dictionary instead of a list, items that are not events, a
  // missing update, an unknown type, a focus without an id, ids given as strings, and a clear of
  // an unknown node. The rows share one helper, so damage done by one would also show in those
  // after it.
  for (const char* bad : {
           R"({"event_type":"layoutComplete"})",
           R"([1, "x", null])",
           R"([{"event_type":"layoutComplete"}])",
           R"([{"event_type":"other","update":{"root_id":5}}])",
           R"([{"event_type":"focus","update":{"root_id":5}}])",
           R"([{"event_type":"layoutComplete","update":{"root_id":"1","nodes":[{"id":"3"},{"role":"x"},7]}}])",
           R"([{"event_type":"layoutComplete","update":{"node_id_to_clear":42}}])",
       }) {
    helper->UpdateAccessibilityTree(Json(bad));
    EXPECT_EQ(helper->GetRootId(), 1) << bad;
    EXPECT_EQ(helper->NodeCount(), 1u) << bad;
  }
  // Nodes with the id "none" are never kept.
  helper->UpdateAccessibilityTree(Json(Layout(R"({"nodes":[{"id":-1},{"id":-1}]})")));
  // Had -1 been stored, it could not be told from the value GetRootId gives when there is no root.
  EXPECT_EQ(helper->NodeCount(), 1u);
  EXPECT_EQ(helper->GetNode(-1), nullptr);
}

// The page's process builds the tree: a deep chain must not exhaust the
// stack, and cycles through children or containers must end.
TEST_F(OsrAccessibilityHelperTest, DeepChainsAndCyclesAreWalkedOnce) {
  // Deep enough that a walk calling itself once per node would risk running out of stack.
  constexpr int kDepth = 10000;
  std::string nodes;
  for (int id = 1; id <= kDepth; ++id) {
    if (id > 1) nodes += ",";
    const int next = id == kDepth ? 1 : id + 1;  // the last node closes the loop
    // Each node lists the next one first and then itself, and has the next one as its container,
    // so children and containers both form a loop through all nodes.
    nodes += "{\"id\":" + std::to_string(id) + ",\"child_ids\":[" + std::to_string(next) +
             "," + std::to_string(id) + "],\"offset_container_id\":" + std::to_string(next) +
             ",\"location\":{\"x\":1,\"y\":2,\"width\":3,\"height\":4}}";
  }
  auto helper = Make(Layout("{\"root_id\":1,\"nodes\":[" + nodes + "]}"));
  ASSERT_EQ(helper->NodeCount(), static_cast<size_t>(kDepth));
  // Elements of the whole chain, each made once though every node lists
  // itself among its children.
  OsrAXNodeObject* element = helper->GetRootNode()->GetNativeAccessibleObject(nullptr);
  // Child 0 is the next node in the chain, so kDepth - 1 steps from node 1 end at node kDepth.
  for (int depth = 1; depth < kDepth && element; ++depth) element = Child(element, 0);
  ASSERT_TRUE(element);
  EXPECT_EQ(element->node()->OsrNodeId(), kDepth);
  // Every other node's position is added once before the chain comes back.
  EXPECT_EQ(helper->GetNode(1)->AxLocation(), CefRect(kDepth, 2 * kDepth, 3, 4));

  helper->UpdateAccessibilityTree(Json(Layout(R"({"node_id_to_clear":1})")));
  // Clearing node 1 follows the children through the whole loop, so nothing is left and the root
  // goes too.
  EXPECT_EQ(helper->NodeCount(), 0u);
  EXPECT_EQ(helper->GetRootNode(), nullptr);
}

TEST_F(OsrAccessibilityHelperTest, ClearingASubtreeKeepsNodesOutsideIt) {
  auto helper = Make(Layout(R"({"root_id":1,"nodes":[
      {"id":1,"child_ids":[2,3]},{"id":2,"child_ids":[4]},{"id":3},{"id":4}]})"));
  helper->UpdateAccessibilityTree(Json(Layout(R"({"node_id_to_clear":2})")));
  // Node 4 goes with its parent 2, which leaves 1 and 3.
  EXPECT_EQ(helper->NodeCount(), 2u);
  EXPECT_EQ(helper->GetRootId(), 1);
  // The root still lists 2 as its first child, so index 0 finds no node and gives null. Node 3
  // stays at index 1 and does not move up, so a caller going through the children must expect
  // gaps.
  EXPECT_EQ(helper->GetRootNode()->ChildAtIndex(0), nullptr);
  EXPECT_TRUE(helper->GetRootNode()->ChildAtIndex(1));
}

}  // namespace
