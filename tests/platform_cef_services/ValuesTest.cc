/*
 * Checks the CEF value containers: dictionaries, lists, binaries and the single CefValue.
 * SampleDictionary supplies a dictionary with seven types of value, which several tests read,
 * nest, copy or compare. One ownership rule runs through them: setters store a copy of a
 * container, the typed getters hand out the stored child itself, and GetValue and Copy give
 * independent values. The last test compares and changes two dictionaries from three threads at
 * once.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_values.h"

namespace {

// Builds a new dictionary on each call, so a test may change its own. The keys go in unsorted,
// which lets the key-order test tell sorting from insertion order.
CefRefPtr<CefDictionaryValue> SampleDictionary() {
  CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
  dictionary->SetNull("null");
  dictionary->SetBool("bool", true);
  dictionary->SetInt("int", -7);
  dictionary->SetDouble("double", 2.5);
  dictionary->SetString("string", "t\xC3\xA9xt");
  // Contains a 0, so the size has to come from the length given and not from a terminator.
  const unsigned char bytes[] = {0, 1, 2, 255};
  dictionary->SetBinary("binary", CefBinaryValue::Create(bytes, sizeof(bytes)));
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetInt(0, 1);
  list->SetString(1, "two");
  dictionary->SetList("list", list);
  return dictionary;
}

TEST(DictionaryValueTest, HoldsEveryTypeInKeyOrder) {
  CefRefPtr<CefDictionaryValue> dictionary = SampleDictionary();
  ASSERT_TRUE(dictionary);
  CefDictionaryValue::KeyList keys;
  ASSERT_TRUE(dictionary->GetKeys(keys));
  const std::vector<CefString> expected = {"binary", "bool", "double", "int", "list", "null", "string"};
  EXPECT_EQ(expected, keys);

  EXPECT_EQ(VTYPE_NULL, dictionary->GetType("null"));
  EXPECT_TRUE(dictionary->GetBool("bool"));
  EXPECT_EQ(-7, dictionary->GetInt("int"));
  EXPECT_EQ(2.5, dictionary->GetDouble("double"));
  EXPECT_EQ("t\xC3\xA9xt", dictionary->GetString("string").ToString());
  EXPECT_EQ(4U, dictionary->GetBinary("binary")->GetSize());
  EXPECT_EQ("two", dictionary->GetList("list")->GetString(1).ToString());

  // Another type or a missing key gives the empty value.
  EXPECT_EQ(0, dictionary->GetInt("double"));
  // Getters do not convert: the int -7 does not read as "-7", just as 2.5 does not read as 2
  // above.
  EXPECT_EQ("", dictionary->GetString("int").ToString());
  EXPECT_FALSE(dictionary->GetDictionary("list"));
  EXPECT_EQ(VTYPE_INVALID, dictionary->GetType("missing"));
  // A missing key gives a null pointer, not a CefValue of an invalid type, so callers have to
  // check it before use. A key that holds null is a different case and has VTYPE_NULL.
  EXPECT_FALSE(dictionary->GetValue("missing"));

  EXPECT_TRUE(dictionary->Remove("int"));
  EXPECT_FALSE(dictionary->Remove("int"));
  EXPECT_FALSE(dictionary->HasKey("int"));
  EXPECT_EQ(6U, dictionary->GetSize());
  EXPECT_TRUE(dictionary->Clear());
  EXPECT_EQ(0U, dictionary->GetSize());
}

TEST(DictionaryValueTest, StoresCopiesAndHandsOutItsOwnChildren) {
  CefRefPtr<CefDictionaryValue> outer = CefDictionaryValue::Create();
  CefRefPtr<CefDictionaryValue> inner = CefDictionaryValue::Create();
  inner->SetString("k", "before");
  ASSERT_TRUE(outer->SetDictionary("inner", inner));

  // Changing the original later leaves the stored copy alone.
  inner->SetString("k", "after");
  EXPECT_EQ("before", outer->GetDictionary("inner")->GetString("k").ToString());

  // Changing through the getter changes the container.
  outer->GetDictionary("inner")->SetString("k", "through getter");
  EXPECT_EQ("through getter", outer->GetDictionary("inner")->GetString("k").ToString());

  // GetValue is a copy.
  CefRefPtr<CefValue> copy = outer->GetValue("inner");
  copy->GetDictionary()->SetString("k", "in copy");
  EXPECT_EQ("through getter", outer->GetDictionary("inner")->GetString("k").ToString());

  // A null child is refused and leaves no key behind.
  EXPECT_FALSE(outer->SetDictionary("null", nullptr));
  EXPECT_FALSE(outer->SetValue("null", nullptr));
  EXPECT_FALSE(outer->HasKey("null"));
}

TEST(ListValueTest, HoldsNestedContainersAndDoubles) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  EXPECT_TRUE(list->SetDouble(0, 0.5));
  EXPECT_TRUE(list->SetDictionary(1, SampleDictionary()));
  // The list has 2 items, so writing index 3 grows it to 4 and fills the gap at index 2 with null.
  EXPECT_TRUE(list->SetNull(3));
  EXPECT_EQ(VTYPE_DOUBLE, list->GetType(0));
  EXPECT_EQ(0.5, list->GetDouble(0));
  EXPECT_EQ(VTYPE_DICTIONARY, list->GetType(1));
  EXPECT_EQ(VTYPE_NULL, list->GetType(2));
  EXPECT_EQ(-7, list->GetDictionary(1)->GetInt("int"));

  // Removing index 0 moves the rest down: the dictionary goes from index 1 to 0 and 4 items become
  // 3. An index past the end removes nothing.
  EXPECT_TRUE(list->Remove(0));
  EXPECT_EQ(VTYPE_DICTIONARY, list->GetType(0));
  EXPECT_FALSE(list->Remove(5));
  EXPECT_EQ(3U, list->GetSize());
}

TEST(ListValueTest, StoringAListInItselfStoresASnapshot) {
  CefRefPtr<CefListValue> list = CefListValue::Create();
  list->SetInt(0, 1);
  // The copy is taken before the list grows, so the inner list has 1 item and the outer one 2.
  // Storing the list itself would make a cycle that reference counting could not free and a deep
  // comparison could not finish.
  ASSERT_TRUE(list->SetList(1, list));
  EXPECT_EQ(2U, list->GetSize());
  CefRefPtr<CefListValue> inner = list->GetList(1);
  ASSERT_TRUE(inner);
  EXPECT_EQ(1U, inner->GetSize());
  EXPECT_FALSE(inner->IsSame(list));
}

TEST(ValuesTest, EqualityIsDeepAndCopiesAreIndependent) {
  CefRefPtr<CefDictionaryValue> a = SampleDictionary();
  CefRefPtr<CefDictionaryValue> b = a->Copy(false);
  EXPECT_TRUE(a->IsEqual(b));
  EXPECT_FALSE(a->IsSame(b));
  // The getter reaches the copy's own child, so this change must not show in the original, whose
  // item stays 1.
  b->GetList("list")->SetInt(0, 2);
  EXPECT_FALSE(a->IsEqual(b));
  EXPECT_EQ(1, a->GetList("list")->GetInt(0));

  // Equal values of other types are not equal.
  CefRefPtr<CefListValue> ints = CefListValue::Create();
  CefRefPtr<CefListValue> doubles = CefListValue::Create();
  ints->SetInt(0, 1);
  doubles->SetDouble(0, 1.0);
  EXPECT_FALSE(ints->IsEqual(doubles));

  const unsigned char one[] = {1, 2, 3};
  const unsigned char other[] = {1, 2, 4};
  EXPECT_TRUE(CefBinaryValue::Create(one, 3)->IsEqual(CefBinaryValue::Create(one, 3)));
  EXPECT_FALSE(CefBinaryValue::Create(one, 3)->IsEqual(CefBinaryValue::Create(other, 3)));
}

TEST(ValuesTest, CopyCanLeaveEmptyChildrenOut) {
  CefRefPtr<CefDictionaryValue> dictionary = CefDictionaryValue::Create();
  dictionary->SetDictionary("empty", CefDictionaryValue::Create());
  dictionary->SetList("empty_list", CefListValue::Create());
  CefRefPtr<CefDictionaryValue> holder = CefDictionaryValue::Create();
  // This holder has nothing but an empty child. Once that child is left out the holder is empty
  // too and goes as well, so emptiness has to be judged from the innermost container outwards.
  holder->SetDictionary("only_empty", CefDictionaryValue::Create());
  dictionary->SetDictionary("holder", holder);
  dictionary->SetInt("kept", 1);

  CefRefPtr<CefDictionaryValue> copy = dictionary->Copy(true);
  CefDictionaryValue::KeyList keys;
  copy->GetKeys(keys);
  EXPECT_EQ(std::vector<CefString>{"kept"}, keys);
  // Without the flag all four entries stay: empty, empty_list, holder and kept.
  EXPECT_EQ(4U, dictionary->Copy(false)->GetSize());
}

TEST(BinaryValueTest, ReadsWithinBoundsOnly) {
  const unsigned char bytes[] = {10, 20, 30, 40, 50};
  CefRefPtr<CefBinaryValue> binary = CefBinaryValue::Create(bytes, sizeof(bytes));
  unsigned char out[8] = {};
  // The arguments are the buffer, its size and the offset to start from. The result is the number
  // of bytes copied, the smaller of the buffer size and what is left after the offset.
  EXPECT_EQ(5U, binary->GetData(out, sizeof(out), 0));
  // Offset 3 of 5 leaves two bytes, 40 and 50.
  EXPECT_EQ(2U, binary->GetData(out, sizeof(out), 3));
  EXPECT_EQ(40, out[0]);
  // An offset equal to the size is already past the last byte and gives 0.
  EXPECT_EQ(0U, binary->GetData(out, sizeof(out), 5));
  EXPECT_EQ(0U, binary->GetData(nullptr, 4, 0));
  EXPECT_EQ(3U, binary->GetData(out, 3, 1));
  EXPECT_EQ(20, out[0]);

  EXPECT_EQ(0U, CefBinaryValue::Create(nullptr, 0)->GetSize());
  EXPECT_FALSE(CefBinaryValue::Create(nullptr, 4));
}

TEST(ValueTest, TakesOneValueOfAnyType) {
  CefRefPtr<CefValue> value = CefValue::Create();
  ASSERT_TRUE(value);
  EXPECT_EQ(VTYPE_NULL, value->GetType());
  EXPECT_TRUE(value->SetString("s"));
  EXPECT_EQ(VTYPE_STRING, value->GetType());
  EXPECT_EQ(0, value->GetInt());
  EXPECT_TRUE(value->SetList(CefListValue::Create()));
  EXPECT_EQ(VTYPE_LIST, value->GetType());
  EXPECT_EQ("", value->GetString().ToString());
  // A refused setter leaves the earlier value in place, so the type is still a list.
  EXPECT_FALSE(value->SetDictionary(nullptr));
  EXPECT_EQ(VTYPE_LIST, value->GetType());

  CefRefPtr<CefValue> copy = value->Copy();
  EXPECT_TRUE(copy->IsEqual(value));
  copy->GetList()->SetBool(0, true);
  EXPECT_FALSE(copy->IsEqual(value));
}

// Two threads comparing two containers crosswise while others change them
// must neither deadlock nor race.
TEST(ValuesTest, ContainersTakeConcurrentUse) {
  CefRefPtr<CefDictionaryValue> a = SampleDictionary();
  CefRefPtr<CefDictionaryValue> b = SampleDictionary();
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int i = 0; i < 2000; ++i) a->IsEqual(b);
  });
  threads.emplace_back([&] {
    for (int i = 0; i < 2000; ++i) b->IsEqual(a);
  });
  threads.emplace_back([&] {
    // Keeps changing both containers until the comparing threads are done.
    for (int i = 0; !stop; ++i) {
      a->SetInt("counter", i);
      b->GetList("list")->SetInt(2, i);
      // Needs both containers in one call while the other threads take them in either order. Each
      // round replaces the copy under the same key, so the dictionary does not grow.
      a->SetDictionary("b", b);
    }
  });
  // The comparing threads are joined before stop is set, so the changes go on while they run.
  // Setting stop has to come before the third join, which would otherwise wait for ever.
  threads[0].join();
  threads[1].join();
  stop = true;
  threads[2].join();
  EXPECT_TRUE(a->HasKey("counter"));
}

}  // namespace
