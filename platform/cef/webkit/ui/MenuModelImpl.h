// The framework's menu model: items in order, each with its id, label, type,
// radio group, check mark, enabled state and, for a submenu, its own model.
// Main thread only, as the menus it describes.
#pragma once

#include <string>
#include <vector>

#include "include/cef_menu_model.h"

namespace cef_webkit {

// The items sit by value in one vector, so an index is simply a position in it, and removing an
// item moves each later one down by one. Many operations come in two forms, one by command id and
// one by index; an index kept across a removal may name another item, while a command id does not
// depend on position.
class MenuModelImpl : public CefMenuModel {
 public:
  struct Item {
    cef_menu_item_type_t type = MENUITEMTYPE_NONE;
    // An item starts with -1 here and in group_id, meaning that neither a command nor a radio
    // group has been given to it.
    int command_id = -1;
    std::string label;
    int group_id = -1;
    bool checked = false;
    bool enabled = true;
    // Null unless the item has a nested menu. The reference keeps that model alive with the item,
    // and a copied Item shares the same nested model instead of cloning it.
    CefRefPtr<MenuModelImpl> submenu;
  };

  explicit MenuModelImpl(bool is_submenu = false) : is_submenu_(is_submenu) {}

  // Hands out the live vector, not a copy: adding or removing items can invalidate references and
  // iterators taken from it.
  const std::vector<Item>& items() const { return items_; }

  // CefMenuModel
  bool IsSubMenu() override { return is_submenu_; }
  bool Clear() override;
  size_t GetCount() override { return items_.size(); }
  bool AddSeparator() override;
  bool AddItem(int command_id, const CefString& label) override;
  bool AddCheckItem(int command_id, const CefString& label) override;
  bool AddRadioItem(int command_id, const CefString& label, int group_id) override;
  CefRefPtr<CefMenuModel> AddSubMenu(int command_id, const CefString& label) override;
  bool Remove(int command_id) override;
  bool RemoveAt(size_t index) override;
  int GetIndexOf(int command_id) override;
  int GetCommandIdAt(size_t index) override;
  CefString GetLabel(int command_id) override;
  CefString GetLabelAt(size_t index) override;
  cef_menu_item_type_t GetType(int command_id) override;
  cef_menu_item_type_t GetTypeAt(size_t index) override;
  int GetGroupId(int command_id) override;
  int GetGroupIdAt(size_t index) override;
  CefRefPtr<CefMenuModel> GetSubMenu(int command_id) override;
  CefRefPtr<CefMenuModel> GetSubMenuAt(size_t index) override;
  bool IsChecked(int command_id) override;
  bool IsCheckedAt(size_t index) override;
  bool SetChecked(int command_id, bool checked) override;
  bool SetCheckedAt(size_t index, bool checked) override;
  bool IsEnabled(int command_id) override;
  bool IsEnabledAt(size_t index) override;
  bool SetEnabled(int command_id, bool enabled) override;
  bool SetEnabledAt(size_t index, bool enabled) override;

 private:
  bool Add(Item item);
  Item* At(size_t index);

  const bool is_submenu_;
  std::vector<Item> items_;

  IMPLEMENT_REFCOUNTING(MenuModelImpl);
};

}  // namespace cef_webkit
