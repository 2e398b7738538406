/*
 * Turns the page's accessibility events into a map of nodes keyed by id, and translates role names
 * and event names into platform ones. Nodes refer to each other by id and look one another up
 * through the helper, so a missing node yields null instead of a dangling pointer. Layout events
 * clear, re-root and fill the tree; focus events also post a notification on the view. Platform
 * elements are made lazily, owned by reference from their node and cut loose when the node is
 * destroyed. The helper must outlive its nodes, since they call back into it.
 */
#include "OsrAccessibilityHelper.h"

#include "AppKit/NSAccessibility.h"
#include "OsrAXNodeObject.h"

#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>
#include <utility>

namespace client {
namespace {

// One platform role with the page role names that map to it.
struct RoleGroup {
  const char* platform_role;
  std::vector<const char*> names;
};

const std::vector<RoleGroup>& RoleGroups() {
  static const std::vector<RoleGroup> groups = {
      {"AXGroup",
       {"abbr", "alertDialog", "alert", "application", "article", "audio", "banner",
        "blockquote", "caption", "complementary", "contentInfo", "definition",
        "descriptionListDetail", "descriptionListTerm", "details", "dialog", "div",
        "document", "embeddedObject", "figcaption", "figure", "footer", "form",
        "genericContainer", "grid", "group", "iframe", "iframePresentational", "imageMap",
        "labelText", "legend", "listItem", "log", "main", "mark", "marquee", "math",
        "navigation", "note", "paragraph", "pre", "presentational", "region", "search",
        "status", "svgRoot", "tabPanel", "tableHeaderContainer", "time", "timer", "tooltip",
        "video"}},
      {"AXUnknown", {"annotation", "ignored", "menuListPopup", "unknown"}},
      {"AXMenuItem", {"menuItem", "menuItemCheckBox", "menuItemRadio", "menuListOption"}},
      {"AXList", {"descriptionList", "directory", "listBox", "list"}},
      {"AXButton", {"button", "buttonDropDown", "menuButton"}},
      {"AXCheckBox", {"checkBox", "switch", "toggleButton"}},
      {"AXImage", {"canvas", "image"}},
      {"AXLink", {"imageMapLink", "link"}},
      {"AXStaticText", {"listBoxOption", "staticText"}},
      {"AXTextField", {"searchBox", "textField"}},
      {"AXTable", {"table", "treeGrid"}},
      {"AXTabGroup", {"tabGroup", "tabList"}},
      {"AXRow", {"row", "treeItem"}},
      {"AXRadioButton", {"radioButton", "tab"}},
      {"AXProgressIndicator", {"meter", "progressIndicator"}},
      {"AXOutline", {"outline", "tree"}},
      {"AXBusyIndicator", {"busyIndicator"}},
      {"AXColorWell", {"colorWell"}},
      {"AXColumn", {"column"}},
      {"AXComboBox", {"comboBox"}},
      {"AXDisclosureTriangle", {"disclosureTriangle"}},
      {"AXMenu", {"menu"}},
      {"AXMenuBar", {"menuBar"}},
      {"AXPopUpButton", {"popUpButton"}},
      {"AXRadioGroup", {"radioGroup"}},
      {"AXRuler", {"ruler"}},
      {"AXScrollBar", {"scrollBar"}},
      {"AXSlider", {"slider"}},
      {"AXValueIndicator", {"sliderThumb"}},
      {"AXIncrementor", {"spinButton"}},
      {"AXSplitter", {"splitter"}},
      {"AXToolbar", {"toolbar"}},
      {"AXWindow", {"window"}},
  };
  return groups;
}

// Role names are unique across groups, so a hash map gives the table's
// first-match answer.
const std::unordered_map<std::string, std::string>& RoleMap() {
  // Built once, on the first lookup. emplace keeps an existing entry, so if a name were ever
  // listed twice the earlier group would win.
  static const std::unordered_map<std::string, std::string> map = [] {
    std::unordered_map<std::string, std::string> built;
    for (const RoleGroup& group : RoleGroups()) {
      for (const char* name : group.names) built.emplace(name, group.platform_role);
    }
    return built;
  }();
  return map;
}

// Returns nil for event names outside the table, which the caller takes as nothing to announce.
// Two different page events share the value-changed notification.
NSString* EventNotification(const std::string& event_type) {
  static const std::unordered_map<std::string, NSString*> map = {
      {"focus", NSAccessibilityFocusedUIElementChangedNotification},
      {"textChanged", NSAccessibilityTitleChangedNotification},
      {"valueChanged", NSAccessibilityValueChangedNotification},
      {"textSelectionChanged", NSAccessibilityValueChangedNotification},
  };
  const auto found = map.find(event_type);
  return found == map.end() ? nil : found->second;
}

// Numbers may arrive as ints or doubles; doubles are truncated, and values
// an int cannot hold (NaN included) count as 0.
int NumberAsInt(CefRefPtr<CefDictionaryValue> dict, const char* key) {
  switch (dict->GetType(key)) {
    case VTYPE_INT:
      return dict->GetInt(key);
    case VTYPE_DOUBLE: {
      const double value = dict->GetDouble(key);
      // The bounds are one beyond the int range because the cast truncates: 2147483647.9 passes
      // and becomes 2147483647, while 2147483648.0 is refused. The test is written as a negated
      // range so that NaN, which fails both comparisons, also gives 0; casting such values would
      // be undefined.
      if (!(value > std::numeric_limits<int>::min() - 1.0 &&
            value < std::numeric_limits<int>::max() + 1.0)) {
        return 0;
      }
      return static_cast<int>(value);
    }
    default:
      return 0;
  }
}

// Accepts a null dictionary, so callers can test an optional one, such as the tree data in
// UpdateLayout, without a check of their own.
bool HasInt(CefRefPtr<CefDictionaryValue> dict, const char* key) {
  return dict && dict->GetType(key) == VTYPE_INT;
}

// Leaves out unchanged when the key is missing or is not a string, which is what lets a partial
// update keep the old text.
void ReadString(CefRefPtr<CefDictionaryValue> dict, const char* key, std::string& out) {
  if (dict->GetType(key) == VTYPE_STRING) out = dict->GetString(key).ToString();
}

}  // namespace

std::string OsrAXRoleForName(const std::string& role_name) {
  const auto found = RoleMap().find(role_name);
  return found == RoleMap().end() ? role_name : found->second;
}

// OsrAXNode

// The element may outlive the node (others hold it): it is told first, so
// it never reaches the node again.
OsrAXNode::~OsrAXNode() {
  if (!element_) return;
  // Posted while the element still has its node, so a listener that reacts at once can read its
  // attributes. The release afterwards gives up only the node's own reference.
  NSAccessibilityPostNotification(element_, NSAccessibilityUIElementDestroyedNotification);
  element_->ClearNode();
  element_->release();
}

std::unique_ptr<OsrAXNode> OsrAXNode::CreateNode(CefRefPtr<CefDictionaryValue> value,
                                                 OsrAccessibilityHelper* helper) {
  std::unique_ptr<OsrAXNode> node(new OsrAXNode(helper));
  node->UpdateValue(value);
  return node;
}

void OsrAXNode::UpdateValue(CefRefPtr<CefDictionaryValue> value) {
  // Without an integer id nothing is changed, so an unusable update cannot leave the node half
  // written. A null value ends here as well.
  if (!HasInt(value, "id")) return;
  id_ = value->GetInt("id");
  ReadString(value, "role", role_);
  if (value->GetType("child_ids") == VTYPE_LIST) {
    CefRefPtr<CefListValue> ids = value->GetList("child_ids");
    // A list replaces the former children completely, so an empty one removes them all. Entries
    // that are not integers are skipped, which makes later ones move up an index.
    child_ids_.clear();
    for (size_t i = 0; i < ids->GetSize(); ++i) {
      if (ids->GetType(i) == VTYPE_INT) child_ids_.push_back(ids->GetInt(i));
    }
  }
  if (value->GetType("location") == VTYPE_DICTIONARY) {
    CefRefPtr<CefDictionaryValue> loc = value->GetDictionary("location");
    // The rectangle is replaced as a whole: a side missing from the dictionary becomes 0 and does
    // not keep its earlier value.
    location_ = CefRect(NumberAsInt(loc, "x"), NumberAsInt(loc, "y"), NumberAsInt(loc, "width"),
                        NumberAsInt(loc, "height"));
  }
  if (HasInt(value, "offset_container_id")) {
    offset_container_id_ = value->GetInt("offset_container_id");
  }
  if (value->GetType("attributes") == VTYPE_DICTIONARY) {
    attributes_ = value->GetDictionary("attributes");
    ReadString(attributes_, "name", name_);
    ReadString(attributes_, "value", value_);
    ReadString(attributes_, "description", description_);
  }
}

CefRect OsrAXNode::AxLocation() const {
  CefRect result = location_;
  if (!helper_) return result;
  // Containers are added once each: a chain that comes back to a node it has
  // already passed ends there instead of looping.
  std::set<int> seen = {id_};
  int container = offset_container_id_;
  while (seen.insert(container).second) {
    const OsrAXNode* node = helper_->GetNode(container);
    if (!node) break;
    result.x += node->location_.x;
    result.y += node->location_.y;
    container = node->offset_container_id_;
  }
  return result;
}

OsrAXNode* OsrAXNode::ChildAtIndex(int index) const {
  // Null means either an index out of range or a child id that has no node at present, so callers
  // must check the result even for valid indexes.
  if (!helper_ || index < 0 || static_cast<size_t>(index) >= child_ids_.size()) return nullptr;
  return helper_->GetNode(child_ids_[index]);
}

CefRefPtr<CefBrowser> OsrAXNode::GetBrowser() const {
  return helper_ ? helper_->GetBrowser() : nullptr;
}

id OsrAXNode::GetWindowHandle() const { return helper_ ? helper_->GetView() : nil; }

// The element is cached, so parent matters only on the first call. A parent that has no element
// yet is not given one here; the new element then hangs directly under the view.
OsrAXNodeObject* OsrAXNode::GetNativeAccessibleObject(OsrAXNode* parent) {
  if (!element_) {
    OsrAXNodeObject* parent_element = parent ? parent->element_ : nullptr;
    element_ = parent_element
                   ? OsrAXNodeObject::elementWithNode(this, parent_element, false)
                   : OsrAXNodeObject::elementWithNode(this, GetWindowHandle(), true);
    // Turns the autoreleased element into one the node owns; the destructor's release matches
    // this.
    element_->retain();
  }
  return element_;
}

// The test against -1 keeps a node without an id from matching a helper that has no focus.
bool OsrAXNode::IsFocused() const { return helper_ && helper_->GetFocusId() == id_ && id_ != -1; }

void OsrAXNode::NotifyAccessibilityEvent(const std::string& event_type) const {
  NSString* notification = EventNotification(event_type);
  // The notification is posted on the view, not on this node's element; with no view or no
  // matching notification nothing happens.
  if (notification && GetWindowHandle()) {
    NSAccessibilityPostNotification(GetWindowHandle(), notification);
  }
}

void OsrAXNode::DoMouseClick(int button) const {
  CefRefPtr<CefBrowser> browser = GetBrowser();
  if (!browser) return;
  const CefRect loc = AxLocation();
  CefMouseEvent event;
  // For a box at (10,20) measuring 101 by 30, integer division gives the point (60,35).
  event.x = loc.x + loc.width / 2;
  event.y = loc.y + loc.height / 2;
  const auto type = static_cast<cef_mouse_button_type_t>(button);
  // A click needs both events in this order: the false argument sends the press, the true one the
  // release, each with a click count of 1.
  browser->GetHost()->SendMouseClickEvent(event, type, false, 1);
  browser->GetHost()->SendMouseClickEvent(event, type, true, 1);
}

// OsrAccessibilityHelper

OsrAccessibilityHelper::OsrAccessibilityHelper(CefRefPtr<CefValue> value,
                                               CefRefPtr<CefBrowser> browser, id view)
    : browser_(std::move(browser)), view_(view) {
  // Runs after browser_ and view_ are set, because the nodes it creates read both through the
  // helper.
  UpdateAccessibilityTree(value);
}

// Nodes go one by one, so none is reached while the map is torn down.
OsrAccessibilityHelper::~OsrAccessibilityHelper() {
  while (!nodes_.empty()) {
    std::unique_ptr<OsrAXNode> node = std::move(nodes_.begin()->second);
    nodes_.erase(nodes_.begin());
  }
}

void OsrAccessibilityHelper::UpdateAccessibilityTree(CefRefPtr<CefValue> value) {
  if (!value || value->GetType() != VTYPE_LIST) return;
  CefRefPtr<CefListValue> events = value->GetList();
  for (size_t i = 0; i < events->GetSize(); ++i) {
    // Malformed entries are skipped one at a time, so the rest of the list still takes effect.
    // Event types other than the two handled below change nothing.
    if (events->GetType(i) != VTYPE_DICTIONARY) continue;
    CefRefPtr<CefDictionaryValue> event = events->GetDictionary(i);
    if (event->GetType("event_type") != VTYPE_STRING ||
        event->GetType("update") != VTYPE_DICTIONARY) {
      continue;
    }
    const std::string type = event->GetString("event_type").ToString();
    CefRefPtr<CefDictionaryValue> update = event->GetDictionary("update");
    if (type == "layoutComplete") {
      UpdateLayout(update);
    } else if (type == "focus" && HasInt(event, "id")) {
      // Must be set before UpdateFocusedNode, which looks up the node to announce by this id.
      focus_id_ = event->GetInt("id");
      UpdateFocusedNode(update);
    }
  }
}

void OsrAccessibilityHelper::UpdateLayout(CefRefPtr<CefDictionaryValue> update) {
  if (!update) return;
  CefRefPtr<CefDictionaryValue> tree_data;
  if (update->GetType("has_tree_data") == VTYPE_BOOL && update->GetBool("has_tree_data") &&
      update->GetType("tree_data") == VTYPE_DICTIONARY) {
    tree_data = update->GetDictionary("tree_data");
  }
  // Clearing comes before the new root and nodes are taken in. If an update clears node 5 and
  // sends it again as root, the old subtree goes first and a fresh 5 is stored; in the reverse
  // order the new nodes would be destroyed.
  if (HasInt(update, "node_id_to_clear")) {
    const int clear = update->GetInt("node_id_to_clear");
    if (clear == root_id_) root_id_ = -1;
    DestroyNode(clear);
  }
  if (HasInt(update, "root_id")) root_id_ = update->GetInt("root_id");
  // Changes which node reports itself as focused, but posts no notification, unlike a focus event.
  if (HasInt(tree_data, "focus_id")) focus_id_ = tree_data->GetInt("focus_id");
  if (update->GetType("nodes") == VTYPE_LIST) UpdateNodes(update->GetList("nodes"));
}

void OsrAccessibilityHelper::UpdateFocusedNode(CefRefPtr<CefDictionaryValue> update) {
  // Nodes are stored first, because the newly focused one may arrive in this same update. If it is
  // still unknown the root makes the announcement, and with no root either nothing is posted.
  if (update && update->GetType("nodes") == VTYPE_LIST) UpdateNodes(update->GetList("nodes"));
  const OsrAXNode* node = GetFocusedNode();
  if (!node) node = GetRootNode();
  if (node) node->NotifyAccessibilityEvent("focus");
}

void OsrAccessibilityHelper::UpdateNodes(CefRefPtr<CefListValue> nodes) {
  for (size_t i = 0; i < nodes->GetSize(); ++i) {
    if (nodes->GetType(i) != VTYPE_DICTIONARY) continue;
    CefRefPtr<CefDictionaryValue> dict = nodes->GetDictionary(i);
    // A node without an id (or with -1, "none") could never be looked up;
    // keeping it would only replace, and lose, the previous such node.
    if (!HasInt(dict, "id") || dict->GetInt("id") == -1) continue;
    const int id = dict->GetInt("id");
    // The lookup inserts an empty slot for a new id, which is filled just below. A known node is
    // updated in place, so its element survives and tools holding it see the new values. An id
    // repeated within one list updates the node made moments before.
    std::unique_ptr<OsrAXNode>& slot = nodes_[id];
    if (slot) {
      slot->UpdateValue(dict);
    } else {
      slot = OsrAXNode::CreateNode(dict, this);
    }
  }
}

void OsrAccessibilityHelper::DestroyNode(int id) {
  if (!GetNode(id)) return;
  // Post-order over an explicit stack, so a deep tree cannot exhaust the call
  // stack; every node is entered once, so a cycle or a shared child ends the
  // walk instead of repeating it.
  struct Frame {
    int id;
    size_t next_child;
  };
  // If node 1 has children 2 and 3, and 2 has child 4, the removal order is 4, 2, 3, 1.
  std::set<int> entered = {id};
  std::vector<Frame> stack = {{id, 0}};
  std::vector<int> order;
  while (!stack.empty()) {
    Frame& top = stack.back();
    const OsrAXNode* node = GetNode(top.id);
    if (node && top.next_child < node->ChildIds().size()) {
      // The index is advanced before the push, because push_back may move the frames and leave top
      // dangling; top is not used again in this pass.
      const int child = node->ChildIds()[top.next_child++];
      if (GetNode(child) && entered.insert(child).second) stack.push_back({child, 0});
      continue;
    }
    order.push_back(top.id);
    stack.pop_back();
  }
  // Removal waits until the walk is over, since the walk reads child lists from nodes still in the
  // map. A surviving parent keeps the removed id in its list, where ChildAtIndex then gives null.
  for (int doomed : order) {
    auto found = nodes_.find(doomed);
    if (found == nodes_.end()) continue;
    // The node is taken out of the map before it dies at the end of this pass, so a lookup made
    // during its destruction notification no longer finds it.
    std::unique_ptr<OsrAXNode> node = std::move(found->second);
    nodes_.erase(found);
  }
}

// The map keeps ownership; the pointer is good only until the node is destroyed, so ids are what
// should be stored. The id -1 stands for no node.
OsrAXNode* OsrAccessibilityHelper::GetNode(int id) const {
  if (id == -1) return nullptr;
  const auto found = nodes_.find(id);
  return found == nodes_.end() ? nullptr : found->second.get();
}

}  // namespace client
