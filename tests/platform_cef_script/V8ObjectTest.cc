// Objects: properties and their attributes, keys, native accessors and
// interceptors, user data.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

using script_test::WorldTest;

// Checks how object properties behave when native code and page script both use them. Most tests
// build an object natively, publish it as a global, then read or change it from one side and
// compare what the other side sees. Two recording classes stand in for native property code: an
// accessor answers for properties declared on it, and an interceptor is asked first about names
// and indexes and may decline. In both, a true result means handled, and an exception text is
// thrown into the calling script.
class V8ObjectTest : public WorldTest {};

TEST_F(V8ObjectTest, PropertiesByKeyAndIndex) {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  EXPECT_TRUE(object->SetValue("name", CefV8Value::CreateBool(true), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_TRUE(object->SetValue(2, CefV8Value::CreateString("two")));
  EXPECT_TRUE(object->HasValue("name"));
  EXPECT_TRUE(object->HasValue(2));
  EXPECT_FALSE(object->HasValue("missing"));
  EXPECT_TRUE(object->GetValue("name")->GetBoolValue());
  EXPECT_EQ("two", object->GetValue(2)->GetStringValue().ToString());
  EXPECT_TRUE(object->GetValue("missing")->IsUndefined());
  // Inherited properties are found, not listed.
  EXPECT_TRUE(object->HasValue("toString"));
  std::vector<CefString> keys;
  ASSERT_TRUE(object->GetKeys(keys));
  // Sorted so the check doesn't depend on the order of the keys. The index 2 is listed as the
  // string "2", which sorts before "name".
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ((std::vector<CefString>{"2", "name"}), keys);
  EXPECT_TRUE(object->DeleteValue("name"));
  EXPECT_FALSE(object->HasValue("name"));

  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(2);
  EXPECT_EQ(2, array->GetArrayLength());
  // Writing past the end grows the array: index 4 on a length of 2 gives a length of 5.
  EXPECT_TRUE(array->SetValue(4, CefV8Value::CreateInt(1)));
  EXPECT_EQ(5, array->GetArrayLength());
  // An object that is not an array reports length 0, even though it has a property at index 2.
  EXPECT_EQ(0, object->GetArrayLength());
}

TEST_F(V8ObjectTest, AttributesAreEnforcedAgainstThePage) {
  struct Case {
    const char* name;
    cef_v8_propertyattribute_t attribute;
    // Run after p has been set to 1, so a result of 1 means that the page's change did not take.
    const char* page_code;
    const char* expected;
  };
  // The first two cases make the same assignment: ordinary code ignores it silently, while strict
  // code gets a TypeError. The last case is the contrast, where p is listed, takes the value 3 and
  // is gone after delete.
  const Case cases[] = {
      {"read-only kept on assignment", V8_PROPERTY_ATTRIBUTE_READONLY, "window.p = 2; window.p",
       "1"},
      {"read-only kept in strict code", V8_PROPERTY_ATTRIBUTE_READONLY,
       "(function () { 'use strict'; try { window.p = 2; return 'assigned'; }"
       " catch (e) { return e.name; } })()",
       "\"TypeError\""},
      {"don't-enum hidden from keys", V8_PROPERTY_ATTRIBUTE_DONTENUM,
       "Object.keys(window).indexOf('p') < 0 && window.p === 1", "true"},
      {"don't-delete survives delete", V8_PROPERTY_ATTRIBUTE_DONTDELETE, "delete window.p; window.p",
       "1"},
      {"none: writable, listed, deletable", V8_PROPERTY_ATTRIBUTE_NONE,
       "var was = Object.keys(window).indexOf('p') >= 0; window.p = 3; var now = window.p;"
       " delete window.p; [was, now, 'p' in window]",
       "[true,3,false]"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    // Each case on a fresh world: non-configurable properties stay.
    auto world = cef_testing::ScriptTestWorld::Create();
    CefRefPtr<CefV8Value> global = world->context()->GetGlobal();
    ASSERT_TRUE(global->SetValue("p", CefV8Value::CreateInt(1), entry.attribute));
    EXPECT_EQ(entry.expected, world->Json(entry.page_code));
  }
}

TEST_F(V8ObjectTest, ReadOnlyPropertiesRefuseTheApiToo) {
  // Combining two flags gives an integer, hence the cast back to the attribute type.
  ASSERT_TRUE(global_->SetValue("fixed", CefV8Value::CreateInt(1),
                                static_cast<cef_v8_propertyattribute_t>(
                                    V8_PROPERTY_ATTRIBUTE_READONLY |
                                    V8_PROPERTY_ATTRIBUTE_DONTDELETE)));
  // Native callers get false and not an exception, and asking for no attributes in the new call
  // does not lift the read-only one already set.
  EXPECT_FALSE(global_->SetValue("fixed", CefV8Value::CreateInt(2), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_FALSE(global_->DeleteValue("fixed"));
  EXPECT_EQ(1, global_->GetValue("fixed")->GetIntValue());
}

// Stores what is set, per name; records the calls.
class StoringAccessor : public CefV8Accessor {
 public:
  // Logs the call and the object before deciding anything, so failed and unhandled reads are
  // recorded too. The name "broken" reports an exception and still returns true, because the read
  // was handled. A name with no stored value returns false.
  bool Get(const CefString& name, const CefRefPtr<CefV8Value> object,
           CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    calls.push_back("get " + name.ToString());
    last_object = object;
    if (name == "broken") {
      exception = "cannot read broken";
      return true;
    }
    auto it = values.find(name.ToString());
    if (it == values.end()) return false;
    retval = it->second;
    return true;
  }

  // Mirrors Get: "broken" fails with its own text and stores nothing, and any other name replaces
  // the value held for it.
  bool Set(const CefString& name, const CefRefPtr<CefV8Value> /*object*/,
           const CefRefPtr<CefV8Value> value, CefString& exception) override {
    calls.push_back("set " + name.ToString());
    if (name == "broken") {
      exception = "cannot write broken";
      return true;
    }
    values[name.ToString()] = value;
    return true;
  }

  // Tests also read and fill this directly, which adds nothing to calls.
  std::map<std::string, CefRefPtr<CefV8Value>> values;
  std::vector<std::string> calls;
  // The object of the latest read only, since Set does not update it.
  CefRefPtr<CefV8Value> last_object;

  IMPLEMENT_REFCOUNTING(StoringAccessor);
};

TEST_F(V8ObjectTest, AccessorsServeTheirProperties) {
  CefRefPtr<StoringAccessor> accessor = new StoringAccessor;
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(accessor, nullptr);
  // This overload takes no value: it declares a property that the accessor will serve. Declaring
  // it doesn't call the accessor, as the list of calls checked below shows.
  ASSERT_TRUE(object->SetValue("name", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE));
  ASSERT_TRUE(object->SetValue("broken", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE));
  ASSERT_TRUE(global_->SetValue("obj", object, V8_PROPERTY_ATTRIBUTE_NONE));

  // Set through the API goes to the accessor, as from the page.
  EXPECT_TRUE(object->SetValue("name", CefV8Value::CreateBool(true), V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_TRUE(object->GetValue("name")->GetBoolValue());
  EXPECT_EQ("[\"stored\",\"stored\"]", Json("obj.name = 'stored'; [obj.name, obj.name]"));
  EXPECT_EQ("stored", accessor->values["name"]->GetStringValue().ToString());
  // The object handed to the accessor may be a different wrapper, so it is compared with IsSame
  // and not by pointer.
  EXPECT_TRUE(accessor->last_object->IsSame(object));
  // One write and one read through the API, then one write and two reads from the page. The second
  // page read calls the accessor again, so values are not cached.
  EXPECT_EQ((std::vector<std::string>{"set name", "get name", "set name", "get name", "get name"}),
            accessor->calls);

  // Exceptions set by the accessor are thrown in the page with their text.
  EXPECT_EQ("\"cannot read broken|cannot write broken\"",
            Json("var out = []; try { obj.broken; } catch (e) { out.push(e.message); }"
                 " try { obj.broken = 1; } catch (e) { out.push(e.message); } out.join('|')"));

  // Accessor properties need an accessor.
  CefRefPtr<CefV8Value> plain = CefV8Value::CreateObject(nullptr, nullptr);
  EXPECT_FALSE(plain->SetValue("name", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE));
}

TEST_F(V8ObjectTest, ReadOnlyAccessorPropertiesIgnoreAssignments) {
  CefRefPtr<StoringAccessor> accessor = new StoringAccessor;
  // Put straight into the map, because the property is read-only and an assignment could not
  // supply the value.
  accessor->values["fixed"] = CefV8Value::CreateInt(7);
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(accessor, nullptr);
  ASSERT_TRUE(object->SetValue("fixed", V8_ACCESS_CONTROL_DEFAULT,
                               V8_PROPERTY_ATTRIBUTE_READONLY));
  ASSERT_TRUE(global_->SetValue("obj", object, V8_PROPERTY_ATTRIBUTE_NONE));
  // The assignment is dropped without an error. If it had reached Set, the map would hold 8, which
  // the next check rules out.
  EXPECT_EQ("7", Json("obj.fixed = 8; obj.fixed"));
  EXPECT_EQ(7, accessor->values["fixed"]->GetIntValue());
}

// Claims names starting with "x" and even indexes; records what it saw.
class PickyInterceptor : public CefV8Interceptor {
 public:
  // The "xfail" test has to come before the prefix test, since that name also starts with "x" and
  // would otherwise get an ordinary value.
  bool Get(const CefString& name, const CefRefPtr<CefV8Value> /*object*/,
           CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    seen.push_back("get " + name.ToString());
    if (name == "xfail") {
      exception = "no xfail here";
      return true;
    }
    // Returning false leaves the read to the object's own property. An empty name ends up here
    // too, as it has no first character to match.
    if (name.ToString().compare(0, 1, "x") != 0) return false;
    retval = CefV8Value::CreateString("intercepted " + name.ToString());
    return true;
  }

  // Even indexes give ten times the index, so 4 gives 40. Odd ones are declined and come from the
  // object.
  bool Get(int index, const CefRefPtr<CefV8Value> /*object*/, CefRefPtr<CefV8Value>& retval,
           CefString& /*exception*/) override {
    seen.push_back("get #" + std::to_string(index));
    if (index % 2 != 0) return false;
    retval = CefV8Value::CreateInt(index * 10);
    return true;
  }

  // A claimed value is kept only in stored. A declined one is written to the object as usual.
  bool Set(const CefString& name, const CefRefPtr<CefV8Value> /*object*/,
           const CefRefPtr<CefV8Value> value, CefString& /*exception*/) override {
    seen.push_back("set " + name.ToString());
    if (name.ToString().compare(0, 1, "x") != 0) return false;
    stored = value;
    return true;
  }

  bool Set(int index, const CefRefPtr<CefV8Value> /*object*/, const CefRefPtr<CefV8Value> value,
           CefString& /*exception*/) override {
    seen.push_back("set #" + std::to_string(index));
    if (index % 2 != 0) return false;
    stored = value;
    return true;
  }

  // Filled before any decision, so declined requests appear here as well as claimed ones.
  std::vector<std::string> seen;
  // One slot shared by both setters, holding the last claimed value whatever its name or index.
  CefRefPtr<CefV8Value> stored;

  IMPLEMENT_REFCOUNTING(PickyInterceptor);
};

TEST_F(V8ObjectTest, InterceptorsSeeNamesAndIndexesFirst) {
  CefRefPtr<PickyInterceptor> interceptor = new PickyInterceptor;
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, interceptor);
  ASSERT_TRUE(object);
  EXPECT_TRUE(object->IsObject());
  EXPECT_TRUE(object->IsUserCreated());
  ASSERT_TRUE(global_->SetValue("obj", object, V8_PROPERTY_ATTRIBUTE_NONE));

  // The names "plain" and index 3 are declined, so they are written to and read from the object
  // itself. The name "xa" and index 4 were never set, and their values come from the interceptor.
  EXPECT_EQ("[\"intercepted xa\",40,\"own\",\"own 3\"]",
            Json("obj.plain = 'own'; obj[3] = 'own 3';"
                 " [obj.xa, obj[4], obj.plain, obj[3]]"));
  // The interceptor is asked once for each access, in script order, including those it declines.
  EXPECT_EQ((std::vector<std::string>{"set plain", "set #3", "get xa", "get #4", "get plain",
                                      "get #3"}),
            interceptor->seen);

  // Reading xb doesn't return the true just assigned, because Get builds its text from the name
  // and never looks at stored.
  EXPECT_EQ("true", Json("obj.xb = true; obj.xb === 'intercepted xb'"));
  EXPECT_TRUE(interceptor->stored->GetBoolValue());
  // Claimed assignments do not land on the object.
  EXPECT_EQ("false", Json("Object.keys(obj).indexOf('xb') >= 0"));
  EXPECT_EQ("\"no xfail here\"", Json("try { obj.xfail } catch (e) { e.message }"));
  // The API goes through the interceptor too.
  EXPECT_EQ("intercepted xyz", object->GetValue("xyz")->GetStringValue().ToString());
  EXPECT_EQ(80, object->GetValue(8)->GetIntValue());
}

TEST_F(V8ObjectTest, UserDataOnlyOnUserCreatedObjects) {
  // An empty class is enough, since user data only has to be reference counted and is compared by
  // pointer.
  class Data : public CefBaseRefCounted {
    IMPLEMENT_REFCOUNTING(Data);
  };
  CefRefPtr<CefBaseRefCounted> data = new Data;
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  ASSERT_TRUE(global_->SetValue("obj", object, V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_TRUE(object->IsUserCreated());
  EXPECT_TRUE(object->SetUserData(data));
  // Any value of the same object sees it.
  EXPECT_EQ(data.get(), global_->GetValue("obj")->GetUserData().get());

  CefRefPtr<CefV8Value> page_object;
  CefRefPtr<CefV8Exception> exception;
  // Made by script and not by CreateObject, so it refuses user data and returns null when asked
  // for it.
  ASSERT_TRUE(context_->Eval("({})", "", 1, page_object, exception));
  EXPECT_FALSE(page_object->IsUserCreated());
  EXPECT_FALSE(page_object->SetUserData(data));
  EXPECT_FALSE(page_object->GetUserData());
}

TEST_F(V8ObjectTest, ValuesOfAnotherWorldAreRefused) {
  // A second world with its own context, whose objects must not become reachable from the
  // fixture's page.
  auto other = cef_testing::ScriptTestWorld::Create("https://other.test/", 2);
  CefRefPtr<CefV8Value> foreign;
  CefRefPtr<CefV8Exception> exception;
  ASSERT_TRUE(other->context()->Eval("({secret: 1})", "", 1, foreign, exception));
  // The refusal is reported as false, and the check after it makes sure that not even an empty
  // property of that name was left behind.
  EXPECT_FALSE(global_->SetValue("foreign", foreign, V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_FALSE(global_->HasValue("foreign"));
}

}  // namespace
