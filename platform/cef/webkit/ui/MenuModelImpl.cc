/*
 * Keeps a menu as an ordered list of items. The methods that take a command id find its index with
 * GetIndexOf and pass it to their twin that takes an index, where At checks the range. A missing
 * item is answered with a neutral value such as false, -1, an empty label or null. Submenus are
 * models of their own, and a lookup here does not go down into them.
 */
#include "ui/MenuModelImpl.h"

namespace cef_webkit {

namespace {

constexpr int kNoIndex = -1;

}  // namespace

bool MenuModelImpl::Clear() {
  items_.clear();
  return true;
}

bool MenuModelImpl::Add(Item item) {
  items_.push_back(std::move(item));
  return true;
}

// The pointer leads into the vector, so it holds only until the next add, removal or clear.
// Callers use it at once and do not store it.
MenuModelImpl::Item* MenuModelImpl::At(size_t index) {
  return index < items_.size() ? &items_[index] : nullptr;
}

bool MenuModelImpl::AddSeparator() {
  Item item;
  item.type = MENUITEMTYPE_SEPARATOR;
  return Add(item);
}

bool MenuModelImpl::AddItem(int command_id, const CefString& label) {
  Item item;
  item.type = MENUITEMTYPE_COMMAND;
  item.command_id = command_id;
  item.label = label.ToString();
  return Add(item);
}

bool MenuModelImpl::AddCheckItem(int command_id, const CefString& label) {
  Item item;
  item.type = MENUITEMTYPE_CHECK;
  item.command_id = command_id;
  item.label = label.ToString();
  return Add(item);
}

bool MenuModelImpl::AddRadioItem(int command_id, const CefString& label, int group_id) {
  Item item;
  item.type = MENUITEMTYPE_RADIO;
  item.command_id = command_id;
  item.label = label.ToString();
  item.group_id = group_id;
  return Add(item);
}

CefRefPtr<CefMenuModel> MenuModelImpl::AddSubMenu(int command_id, const CefString& label) {
  Item item;
  item.type = MENUITEMTYPE_SUBMENU;
  item.command_id = command_id;
  item.label = label.ToString();
  item.submenu = new MenuModelImpl(true);
  // The caller and the stored item share one model, so items added through the returned reference
  // show up in this menu.
  CefRefPtr<CefMenuModel> submenu = item.submenu.get();
  Add(item);
  return submenu;
}

bool MenuModelImpl::Remove(int command_id) {
  const int index = GetIndexOf(command_id);
  return index != kNoIndex && RemoveAt(static_cast<size_t>(index));
}

// Later items move down by one: removing index 1 of three puts the third item at index 1. Indexes
// read before a removal must be looked up again.
bool MenuModelImpl::RemoveAt(size_t index) {
  if (index >= items_.size()) return false;
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  return true;
}

// Finds the first item with the id, so a later duplicate is reached only by index. Separators are
// skipped because AddSeparator sets no id on them, and their default must not match a search.
int MenuModelImpl::GetIndexOf(int command_id) {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].type != MENUITEMTYPE_SEPARATOR && items_[i].command_id == command_id)
      return static_cast<int>(i);
  }
  return kNoIndex;
}

int MenuModelImpl::GetCommandIdAt(size_t index) {
  Item* item = At(index);
  return item ? item->command_id : -1;
}

// An unknown id and an item with an empty label look the same here; GetIndexOf tells them apart.
CefString MenuModelImpl::GetLabel(int command_id) {
  const int index = GetIndexOf(command_id);
  return index == kNoIndex ? CefString() : GetLabelAt(static_cast<size_t>(index));
}

CefString MenuModelImpl::GetLabelAt(size_t index) {
  Item* item = At(index);
  return item ? CefString(item->label) : CefString();
}

cef_menu_item_type_t MenuModelImpl::GetType(int command_id) {
  const int index = GetIndexOf(command_id);
  return index == kNoIndex ? MENUITEMTYPE_NONE : GetTypeAt(static_cast<size_t>(index));
}

cef_menu_item_type_t MenuModelImpl::GetTypeAt(size_t index) {
  Item* item = At(index);
  return item ? item->type : MENUITEMTYPE_NONE;
}

int MenuModelImpl::GetGroupId(int command_id) {
  const int index = GetIndexOf(command_id);
  return index == kNoIndex ? -1 : GetGroupIdAt(static_cast<size_t>(index));
}

int MenuModelImpl::GetGroupIdAt(size_t index) {
  Item* item = At(index);
  return item ? item->group_id : -1;
}

CefRefPtr<CefMenuModel> MenuModelImpl::GetSubMenu(int command_id) {
  const int index = GetIndexOf(command_id);
  return index == kNoIndex ? nullptr : GetSubMenuAt(static_cast<size_t>(index));
}

// Null stands for an index past the end as well as for an item that has no submenu.
CefRefPtr<CefMenuModel> MenuModelImpl::GetSubMenuAt(size_t index) {
  Item* item = At(index);
  return item && item->submenu ? CefRefPtr<CefMenuModel>(item->submenu.get()) : nullptr;
}

// False covers both an unknown id and an item that is not checked.
bool MenuModelImpl::IsChecked(int command_id) {
  const int index = GetIndexOf(command_id);
  return index != kNoIndex && IsCheckedAt(static_cast<size_t>(index));
}

bool MenuModelImpl::IsCheckedAt(size_t index) {
  Item* item = At(index);
  return item && item->checked;
}

bool MenuModelImpl::SetChecked(int command_id, bool checked) {
  const int index = GetIndexOf(command_id);
  return index != kNoIndex && SetCheckedAt(static_cast<size_t>(index), checked);
}

// Only check and radio items take a mark; for other types it returns false and changes nothing.
bool MenuModelImpl::SetCheckedAt(size_t index, bool checked) {
  Item* item = At(index);
  if (!item || (item->type != MENUITEMTYPE_CHECK && item->type != MENUITEMTYPE_RADIO)) return false;
  // One mark per radio group.
  if (checked && item->type == MENUITEMTYPE_RADIO) {
    // Clears the whole group, this item included, so the mark must be set after the loop. With A
    // marked in a group of A and B, checking B clears both and then marks B. The group is matched
    // by id over the whole menu, so its items need not be neighbours. Unchecking skips this and
    // may leave a group with no mark.
    for (Item& other : items_) {
      if (other.type == MENUITEMTYPE_RADIO && other.group_id == item->group_id)
        other.checked = false;
    }
  }
  item->checked = checked;
  return true;
}

bool MenuModelImpl::IsEnabled(int command_id) {
  const int index = GetIndexOf(command_id);
  return index != kNoIndex && IsEnabledAt(static_cast<size_t>(index));
}

bool MenuModelImpl::IsEnabledAt(size_t index) {
  Item* item = At(index);
  return item && item->enabled;
}

bool MenuModelImpl::SetEnabled(int command_id, bool enabled) {
  const int index = GetIndexOf(command_id);
  return index != kNoIndex && SetEnabledAt(static_cast<size_t>(index), enabled);
}

// Unlike a mark, this is accepted for an item of any type; only an index past the end fails.
bool MenuModelImpl::SetEnabledAt(size_t index, bool enabled) {
  Item* item = At(index);
  if (!item) return false;
  item->enabled = enabled;
  return true;
}

}  // namespace cef_webkit
