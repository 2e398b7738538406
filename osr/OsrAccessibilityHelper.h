// The page's accessibility tree as the framework reports it for a windowless
// browser, mirrored node by node so the view can answer accessibility
// queries. The tree comes from the page's process and is not trusted: walks
// over children and offset containers are iterative and stop at nodes they
// have already seen. Main thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/NSObject.h"
#include "include/cef_browser.h"
#include "include/cef_values.h"

class OsrAXNodeObject;

namespace client {

class OsrAccessibilityHelper;

// The platform role for a role name of the page's tree; a name outside the
// table is passed through unchanged.
std::string OsrAXRoleForName(const std::string& role_name);

class OsrAXNode {
 public:
  ~OsrAXNode();
  static std::unique_ptr<OsrAXNode> CreateNode(CefRefPtr<CefDictionaryValue> value,
                                               OsrAccessibilityHelper* helper);

  // Keys absent from `value` leave the node as it was.
  void UpdateValue(CefRefPtr<CefDictionaryValue> value);
  // The location moved by the offset containers' positions.
  CefRect AxLocation() const;
  OsrAXNode* ChildAtIndex(int index) const;
  CefRefPtr<CefBrowser> GetBrowser() const;
  // The view the tree belongs to.
  id GetWindowHandle() const;
  // The node's element, made on first request with `parent`'s element (or
  // the view for no parent) as its parent.
  OsrAXNodeObject* GetNativeAccessibleObject(OsrAXNode* parent);
  bool IsFocused() const;
  // Announces a page event ("focus", "textChanged", ...) for the view.
  void NotifyAccessibilityEvent(const std::string& event_type) const;
  // Clicks the node's centre with the given button (0 left, 2 right).
  void DoMouseClick(int button) const;

  int OsrNodeId() const { return id_; }
  const std::string& AxRoleName() const { return role_; }
  std::string AxRole() const { return OsrAXRoleForName(role_); }
  const std::string& AxName() const { return name_; }
  const std::string& AxValue() const { return value_; }
  const std::string& AxDescription() const { return description_; }
  const std::vector<int>& ChildIds() const { return child_ids_; }
  int OffsetContainerId() const { return offset_container_id_; }
  CefRect Location() const { return location_; }

 private:
  explicit OsrAXNode(OsrAccessibilityHelper* helper) : helper_(helper) {}

  int id_ = -1;
  std::string role_;
  std::string value_;
  std::string name_;
  std::string description_;
  CefRect location_;
  std::vector<int> child_ids_;
  int offset_container_id_ = -1;
  OsrAccessibilityHelper* helper_;
  CefRefPtr<CefDictionaryValue> attributes_;
  OsrAXNodeObject* element_ = nullptr;
};

class OsrAccessibilityHelper {
 public:
  // `view` is the tree's root element (not retained: it owns the helper).
  OsrAccessibilityHelper(CefRefPtr<CefValue> value, CefRefPtr<CefBrowser> browser, id view);
  ~OsrAccessibilityHelper();

  void UpdateAccessibilityTree(CefRefPtr<CefValue> value);
  OsrAXNode* GetNode(int id) const;
  OsrAXNode* GetRootNode() const { return GetNode(root_id_); }
  OsrAXNode* GetFocusedNode() const { return GetNode(focus_id_); }
  int GetRootId() const { return root_id_; }
  int GetFocusId() const { return focus_id_; }
  size_t NodeCount() const { return nodes_.size(); }
  CefRefPtr<CefBrowser> GetBrowser() const { return browser_; }
  id GetView() const { return view_; }

 private:
  void UpdateLayout(CefRefPtr<CefDictionaryValue> update);
  void UpdateFocusedNode(CefRefPtr<CefDictionaryValue> update);
  void UpdateNodes(CefRefPtr<CefListValue> nodes);
  // Removes the node and every node reachable through its children,
  // children first, each once.
  void DestroyNode(int id);

  int root_id_ = -1;
  int focus_id_ = -1;
  CefRefPtr<CefBrowser> browser_;
  std::map<int, std::unique_ptr<OsrAXNode>> nodes_;
  id view_;
};

}  // namespace client
