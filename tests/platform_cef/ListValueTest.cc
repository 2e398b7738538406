/*
 * Checks that CefListValue keeps a type per slot, grows on writes past its end, and gives empty
 * values without converting when a read does not fit.
 */
#include "gtest/gtest.h"
#include "include/cef_values.h"

namespace {

TEST(ListValueTest, StoresTypedValuesAndGrowsWithNulls) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  ASSERT_TRUE(list.get() != nullptr);
  EXPECT_TRUE(list->IsValid());
  EXPECT_EQ(0U, list->GetSize());

  EXPECT_TRUE(list->SetString(0, "text"));
  // Writing index 3 into a list of one grows it to four. Slots 1 and 2 start as null; the next
  // line fills slot 1, so slot 2 stays null.
  EXPECT_TRUE(list->SetInt(3, -7));
  EXPECT_TRUE(list->SetBool(1, true));
  EXPECT_EQ(4U, list->GetSize());
  EXPECT_EQ(VTYPE_STRING, list->GetType(0));
  EXPECT_EQ(VTYPE_BOOL, list->GetType(1));
  EXPECT_EQ(VTYPE_NULL, list->GetType(2));
  EXPECT_EQ(VTYPE_INT, list->GetType(3));
  // Index 4 is past the end, which reads as invalid, unlike an existing slot that is null.
  EXPECT_EQ(VTYPE_INVALID, list->GetType(4));

  EXPECT_EQ("text", list->GetString(0).ToString());
  EXPECT_TRUE(list->GetBool(1));
  EXPECT_EQ(-7, list->GetInt(3));

  // Overwriting changes the type.
  EXPECT_TRUE(list->SetInt(0, 5));
  EXPECT_EQ(VTYPE_INT, list->GetType(0));
  // The stored 5 is not turned into "5".
  EXPECT_EQ("", list->GetString(0).ToString());
}

TEST(ListValueTest, WrongTypesAndMissingIndexesGiveEmptyValues) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetString(0, "7");
  // The text "7" is not parsed as a number.
  EXPECT_EQ(0, list->GetInt(0));
  EXPECT_FALSE(list->GetBool(0));
  EXPECT_EQ(0, list->GetInt(99));
  EXPECT_EQ("", list->GetString(99).ToString());
}

TEST(ListValueTest, ResizesAndRefusesAbsurdSizes) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  EXPECT_TRUE(list->SetSize(3));
  EXPECT_EQ(VTYPE_NULL, list->GetType(2));
  list->SetBool(2, true);
  // Shrinking drops the value in slot 2, so its index is invalid again.
  EXPECT_TRUE(list->SetSize(2));
  EXPECT_EQ(VTYPE_INVALID, list->GetType(2));

  EXPECT_FALSE(list->SetSize(static_cast<size_t>(-1)));
  // This is the largest size_t; adding one to get the needed size would wrap to 0. The write has
  // to fail and leave the size at 2.
  EXPECT_FALSE(list->SetInt(static_cast<size_t>(-1), 1));
  EXPECT_EQ(2U, list->GetSize());
}

}  // namespace
