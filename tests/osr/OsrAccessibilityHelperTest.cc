#include "OsrAccessibilityHelper.h"

#include <string>
#include <utility>
#include <vector>

#include "FrameworkFixture.h"
#include "RecordingBrowser.h"
#include "gtest/gtest.h"
#include "include/cef_parser.h"

namespace {

using client::OsrAccessibilityHelper;
using client::OsrAXNode;

CefRefPtr<CefValue> Json(const std::string& text) {
  CefRefPtr<CefValue> value = CefParseJSON(text, JSON_PARSER_RFC);
  EXPECT_TRUE(value) << text;
  return value;
}

std::string Layout(const std::string& update) {
  return R"([{"event_type":"layoutComplete","update":)" + update + "}]";
}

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

class OsrAccessibilityHelperTest : public vantir_test::FrameworkTest {
 protected:
  std::unique_ptr<OsrAccessibilityHelper> Make(const std::string& events) {
    return std::make_unique<OsrAccessibilityHelper>(
        Json(events), browser_, [this](int id, const std::string& name) {
          posted_.emplace_back(id, name);
        });
  }
  CefRefPtr<ClickRecorder> browser_ = new ClickRecorder;
  std::vector<std::pair<int, std::string>> posted_;
};

TEST(OsrAXRoleTest, RoleNamesMapExactlyAndOthersPassThrough) {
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
  EXPECT_EQ(button->AxRole(), "AXButton");
  EXPECT_EQ(button->AxName(), "OK");
  EXPECT_EQ(root->ChildAtIndex(1), nullptr);

  // Only id and role: the rest stays.
  helper->UpdateAccessibilityTree(Json(Layout(R"({"nodes":[{"id":2,"role":"link"}]})")));
  EXPECT_EQ(button->AxRole(), "AXLink");
  EXPECT_EQ(button->AxName(), "OK");
  EXPECT_EQ(button->Location(), CefRect(10, 20, 100, 50));

  helper->UpdateAccessibilityTree(Json(Layout(R"({"node_id_to_clear":1})")));
  EXPECT_EQ(helper->GetRootId(), -1);
  EXPECT_EQ(helper->NodeCount(), 0u);
  const std::vector<std::pair<int, std::string>> destroyed = {
      {2, "AXUIElementDestroyed"}, {1, "AXUIElementDestroyed"}};
  EXPECT_EQ(posted_, destroyed);
}

TEST_F(OsrAccessibilityHelperTest, PressClicksTheCentreOfTheLocationInItsContainers) {
  auto helper = Make(Layout(R"({"root_id":1,"nodes":[
      {"id":1,"location":{"x":5,"y":5,"width":500,"height":500}},
      {"id":2,"location":{"x":10,"y":20,"width":100,"height":50},"offset_container_id":1}]})"));
  OsrAXNode* node = helper->GetNode(2);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->AxLocation(), CefRect(15, 25, 100, 50));
  node->DoMouseClick(0);
  node->DoMouseClick(2);
  ASSERT_EQ(browser_->clicks.size(), 4u);
  EXPECT_EQ(browser_->clicks[0].x, 65);
  EXPECT_EQ(browser_->clicks[0].y, 50);
  EXPECT_FALSE(browser_->clicks[0].up);
  EXPECT_TRUE(browser_->clicks[1].up);
  EXPECT_EQ(browser_->clicks[2].button, 2);
}

TEST_F(OsrAccessibilityHelperTest, FocusAnnouncesTheFocusedNodeOrTheRoot) {
  auto helper = Make(R"([{"event_type":"focus","id":9,"update":{}}])");
  EXPECT_TRUE(posted_.empty());  // neither a focused node nor a root
  helper->UpdateAccessibilityTree(Json(Layout(R"({"root_id":1,"nodes":[{"id":1}]})")));
  helper->UpdateAccessibilityTree(Json(R"([{"event_type":"focus","id":9,"update":{}}])"));
  ASSERT_EQ(posted_.size(), 1u);
  EXPECT_EQ(posted_[0].second, "AXFocusedUIElementChanged");
  EXPECT_EQ(helper->GetFocusId(), 9);
}

TEST_F(OsrAccessibilityHelperTest, MalformedEventsChangeNothing) {
  auto helper = Make(Layout(R"({"root_id":1,"nodes":[{"id":1,"role":"button"}]})"));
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
  EXPECT_EQ(helper->NodeCount(), 1u);
  EXPECT_EQ(helper->GetNode(-1), nullptr);
}

// The page's process builds the tree: a deep chain must not exhaust the
// stack, and cycles through children or containers must end.
TEST_F(OsrAccessibilityHelperTest, DeepChainsAndCyclesAreWalkedOnce) {
  constexpr int kDepth = 10000;
  std::string nodes;
  for (int id = 1; id <= kDepth; ++id) {
    if (id > 1) nodes += ",";
    const int next = id == kDepth ? 1 : id + 1;  // the last node closes the loop
    nodes += "{\"id\":" + std::to_string(id) + ",\"child_ids\":[" + std::to_string(next) +
             "," + std::to_string(id) + "],\"offset_container_id\":" + std::to_string(next) +
             ",\"location\":{\"x\":1,\"y\":2,\"width\":3,\"height\":4}}";
  }
  auto helper = Make(Layout("{\"root_id\":1,\"nodes\":[" + nodes + "]}"));
  ASSERT_EQ(helper->NodeCount(), static_cast<size_t>(kDepth));
  // Every other node's position is added once before the chain comes back.
  EXPECT_EQ(helper->GetNode(1)->AxLocation(), CefRect(kDepth, 2 * kDepth, 3, 4));

  helper->UpdateAccessibilityTree(Json(Layout(R"({"node_id_to_clear":1})")));
  EXPECT_EQ(helper->NodeCount(), 0u);
  ASSERT_EQ(posted_.size(), static_cast<size_t>(kDepth));
  EXPECT_EQ(posted_.front().first, kDepth);  // children first
  EXPECT_EQ(posted_.back().first, 1);
}

TEST_F(OsrAccessibilityHelperTest, ClearingASubtreeKeepsNodesOutsideIt) {
  auto helper = Make(Layout(R"({"root_id":1,"nodes":[
      {"id":1,"child_ids":[2,3]},{"id":2,"child_ids":[4]},{"id":3},{"id":4}]})"));
  helper->UpdateAccessibilityTree(Json(Layout(R"({"node_id_to_clear":2})")));
  EXPECT_EQ(helper->NodeCount(), 2u);
  EXPECT_EQ(helper->GetRootId(), 1);
  EXPECT_EQ(helper->GetRootNode()->ChildAtIndex(0), nullptr);
  EXPECT_TRUE(helper->GetRootNode()->ChildAtIndex(1));
}

}  // namespace
