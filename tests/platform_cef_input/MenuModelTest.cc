// The framework's menu model: order, lookups by id and by index, radio
// groups and submenus.
#include "gtest/gtest.h"
#include "ui/MenuModelImpl.h"

namespace cef_webkit {
namespace {

// Covers one item of each kind. Ids and indexes are separate: id 2 sits at index 2 only because
// the command and the separator come before it.
TEST(MenuModelTest, KeepsItemsInOrderWithTheirKinds) {
  CefRefPtr<MenuModelImpl> model = new MenuModelImpl();
  model->AddItem(1, "One");
  model->AddSeparator();
  model->AddCheckItem(2, "Two");
  CefRefPtr<CefMenuModel> sub = model->AddSubMenu(3, "Three");
  ASSERT_TRUE(sub);
  EXPECT_TRUE(sub->IsSubMenu());
  EXPECT_FALSE(model->IsSubMenu());
  sub->AddRadioItem(4, "Four", 7);
  ASSERT_EQ(4U, model->GetCount());
  const cef_menu_item_type_t types[] = {MENUITEMTYPE_COMMAND, MENUITEMTYPE_SEPARATOR,
                                        MENUITEMTYPE_CHECK, MENUITEMTYPE_SUBMENU};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(types[i], model->GetTypeAt(i)) << i;
  EXPECT_EQ(2, model->GetIndexOf(2));
  EXPECT_EQ(-1, model->GetIndexOf(4)) << "a submenu's items are its own";
  EXPECT_EQ("Three", model->GetLabel(3).ToString());
  EXPECT_EQ(sub.get(), model->GetSubMenu(3).get());
  EXPECT_EQ(7, sub->GetGroupId(4));
  // With four items, index 9 is out of range and gives -1 rather than an id.
  EXPECT_EQ(-1, model->GetCommandIdAt(9));
  // Remove takes an id, and the items behind it move up: the separator goes from index 1 to 0.
  EXPECT_TRUE(model->Remove(1));
  EXPECT_EQ(MENUITEMTYPE_SEPARATOR, model->GetTypeAt(0));
  EXPECT_TRUE(model->Clear());
  EXPECT_EQ(0U, model->GetCount());
}

// Items 1 and 2 share group 0 while item 3 is alone in group 1. Marking 2 therefore clears 1 and
// leaves 3 as it was.
TEST(MenuModelTest, OneRadioMarkPerGroupAndChecksOnlyOnMarkableItems) {
  CefRefPtr<MenuModelImpl> model = new MenuModelImpl();
  model->AddRadioItem(1, "a", 0);
  model->AddRadioItem(2, "b", 0);
  model->AddRadioItem(3, "c", 1);
  model->AddItem(4, "plain");
  EXPECT_TRUE(model->SetChecked(1, true));
  EXPECT_TRUE(model->SetChecked(3, true));
  EXPECT_TRUE(model->SetChecked(2, true));
  EXPECT_FALSE(model->IsChecked(1));
  EXPECT_TRUE(model->IsChecked(2));
  EXPECT_TRUE(model->IsChecked(3)) << "another group keeps its mark";
  // Both refusals return false: a plain command cannot carry a mark, and id 99 names no item.
  // Disabling the same plain command does work.
  EXPECT_FALSE(model->SetChecked(4, true));
  EXPECT_FALSE(model->SetChecked(99, true));
  EXPECT_TRUE(model->SetEnabled(4, false));
  EXPECT_FALSE(model->IsEnabled(4));
}

}  // namespace
}  // namespace cef_webkit
