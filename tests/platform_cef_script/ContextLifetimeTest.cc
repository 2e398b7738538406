// Contexts: entering and leaving, and what is left of values once their
// context is released or when they are used from another thread.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "include/cef_render_process_handler.h"

#include "ScriptTestSupport.h"

namespace {

using script_test::FunctionHandler;

// Entered contexts form a stack. With one below two, the refused one->Exit() leaves that stack as
// it was, which is why two->Exit() still succeeds afterwards and makes one current again.
TEST(ContextStackTest, EnterAndExitNest) {
  auto first = cef_testing::ScriptTestWorld::Create("https://one.test/", 1);
  auto second = cef_testing::ScriptTestWorld::Create("https://two.test/", 2);
  CefRefPtr<CefV8Context> one = first->context();
  CefRefPtr<CefV8Context> two = second->context();
  // Creating a world leaves nothing entered, so both queries start out empty. The last check of
  // the test returns to this state.
  EXPECT_FALSE(CefV8Context::InContext());
  EXPECT_FALSE(CefV8Context::GetCurrentContext());

  ASSERT_TRUE(one->Enter());
  ASSERT_TRUE(two->Enter());
  EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(two));
  EXPECT_TRUE(CefV8Context::GetEnteredContext()->IsSame(two));
  // Only the innermost context may leave.
  EXPECT_FALSE(one->Exit());
  EXPECT_TRUE(two->Exit());
  EXPECT_TRUE(CefV8Context::GetCurrentContext()->IsSame(one));
  EXPECT_TRUE(one->Exit());
  EXPECT_FALSE(CefV8Context::InContext());
}

// The two worlds differ in URL and in the number passed to Create, so the assertions on seen can
// tell which of them the native call ran in.
TEST(ContextStackTest, ScriptRunsInItsOwnContext) {
  auto world = cef_testing::ScriptTestWorld::Create();
  auto other = cef_testing::ScriptTestWorld::Create("https://other.test/", 2);
  CefRefPtr<CefV8Context> seen;
  // The handler writes to the local seen through a reference, so probe() may only run while this
  // test body is active. It leaves the return value unset because only the side effect matters.
  CefRefPtr<FunctionHandler> handler = new FunctionHandler(
      [&seen](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
              CefRefPtr<CefV8Value>&, CefString&) {
        seen = CefV8Context::GetCurrentContext();
        return true;
      });
  // Creating a function and setting it on the global need an entered context. It is left again at
  // once, so that other is the only one entered when the script runs.
  ASSERT_TRUE(world->context()->Enter());
  ASSERT_TRUE(world->context()->GetGlobal()->SetValue(
      "probe", CefV8Value::CreateFunction("probe", handler), V8_PROPERTY_ATTRIBUTE_NONE));
  world->context()->Exit();

  // Entered elsewhere, the page's call still sees its own context.
  ASSERT_TRUE(other->context()->Enter());
  ASSERT_TRUE(world->Run("probe()"));
  other->context()->Exit();
  ASSERT_TRUE(seen);
  EXPECT_TRUE(seen->IsSame(world->context()));
  EXPECT_TRUE(seen->GetFrame()->IsMain());
  // The other world was created with 2, so getting 1 here confirms that browser as well as context
  // belong to the page whose script made the call.
  EXPECT_EQ(1, seen->GetBrowser()->GetIdentifier());
}

// Sets a read-only native function on every new context, as program
// delegates do, and counts released contexts.
class InstallingHandler : public CefRenderProcessHandler {
 public:
  // There is no Enter here: the handler relies on its caller having entered the new context,
  // without which CreateFunction would have no context to work in.
  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                        CefRefPtr<CefV8Context> context) override {
    CefRefPtr<FunctionHandler> handler = new FunctionHandler(
        [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
           CefRefPtr<CefV8Value>& retval, CefString&) {
          retval = CefV8Value::CreateString("installed");
          return true;
        });
    // Being read-only, the property survives a page's plain assignment. In non-strict script
    // "installed = null" is silently ignored, and the following installed() still reaches the
    // native handler.
    context->GetGlobal()->SetValue("installed", CefV8Value::CreateFunction("installed", handler),
                                   V8_PROPERTY_ATTRIBUTE_READONLY);
  }
  void OnContextReleased(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                         CefRefPtr<CefV8Context> context) override {
    // Validity is recorded during the callback, since checking afterwards could not show whether
    // the context was still usable while the handler ran.
    released_valid.push_back(context->IsValid());
  }
  std::vector<bool> released_valid;
  IMPLEMENT_REFCOUNTING(InstallingHandler);
};

TEST(ContextStackTest, RenderHandlersRunWithTheNewContextEntered) {
  auto world = cef_testing::ScriptTestWorld::Create();
  CefRefPtr<InstallingHandler> handler = new InstallingHandler;
  world->NotifyContextCreated(handler);
  // The context entered for the callback must be left again before the notification returns, or
  // later tests on this thread would start inside it.
  EXPECT_FALSE(CefV8Context::InContext());
  // Json gives the result in serialized form, hence the quotes within the expected string.
  EXPECT_EQ("\"installed\"", world->Json("installed = null; installed()"));
  world->NotifyContextReleased(handler);
  // Comparing the whole vector checks two things: exactly one release was reported, and the
  // context was still valid at that moment.
  EXPECT_EQ(std::vector<bool>{true}, handler->released_valid);
}

// One object, one function and one string are made first, because each kind of value has its own
// operations to fail after the release.
TEST(ContextReleaseTest, ValuesFailCleanlyOnceTheirContextIsReleased) {
  auto world = cef_testing::ScriptTestWorld::Create();
  CefRefPtr<CefV8Context> context = world->context();
  ASSERT_TRUE(context->Enter());
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  CefRefPtr<CefV8Value> object;
  CefRefPtr<CefV8Value> function;
  CefRefPtr<CefV8Value> text;
  CefRefPtr<CefV8Exception> exception;
  ASSERT_TRUE(context->Eval("({a: 1})", "", 1, object, exception));
  ASSERT_TRUE(context->Eval("(function () { return 1; })", "", 1, function, exception));
  ASSERT_TRUE(context->Eval("'text'", "", 1, text, exception));
  context->Exit();

  // The test's own references outlive this call. What follows therefore exercises live wrappers
  // around a released context, not dangling pointers.
  world->Dispose();

  EXPECT_FALSE(context->IsValid());
  EXPECT_FALSE(context->GetBrowser());
  EXPECT_FALSE(context->GetFrame());
  EXPECT_FALSE(context->GetGlobal());
  EXPECT_FALSE(context->Enter());
  CefRefPtr<CefV8Value> result;
  EXPECT_FALSE(context->Eval("1", "", 1, result, exception));
  // A refused Eval must supply an exception as well as return false, so callers that read the
  // exception after a failure find one.
  EXPECT_TRUE(exception);

  // Each entry yields true if its operation still worked, so one loop can expect false throughout.
  // Results that are pointers or strings are first reduced to that form, and the name identifies
  // the failing entry.
  const std::pair<const char*, std::function<bool()>> checks[] = {
      {"IsValid", [&] { return object->IsValid(); }},
      {"IsObject", [&] { return object->IsObject(); }},
      {"IsFunction", [&] { return function->IsFunction(); }},
      {"IsString", [&] { return text->IsString(); }},
      {"GetStringValue", [&] { return !text->GetStringValue().empty(); }},
      {"HasValue", [&] { return object->HasValue("a"); }},
      {"GetValue", [&] { return object->GetValue("a") != nullptr; }},
      {"SetValue", [&] {
         return object->SetValue("b", CefV8Value::CreateInt(1), V8_PROPERTY_ATTRIBUTE_NONE);
       }},
      {"DeleteValue", [&] { return object->DeleteValue("a"); }},
      {"GetKeys", [&] {
         std::vector<CefString> keys;
         return object->GetKeys(keys);
       }},
      {"ExecuteFunction", [&] { return function->ExecuteFunction(nullptr, {}) != nullptr; }},
      {"global SetValue", [&] {
         return global->SetValue("x", CefV8Value::CreateInt(1), V8_PROPERTY_ATTRIBUTE_NONE);
       }},
  };
  for (const auto& check : checks) EXPECT_FALSE(check.second()) << check.first;
}

TEST(ContextReleaseTest, ReleaseWhileItsScriptRunsWaitsForTheScript) {
  auto world = cef_testing::ScriptTestWorld::Create();
  cef_testing::ScriptTestWorld* raw = world.get();
  CefRefPtr<FunctionHandler> handler = new FunctionHandler(
      [raw](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
            CefRefPtr<CefV8Value>& retval, CefString&) {
        // The page is disposed of from inside a native call, with script frames still on the
        // stack. The handler must still be able to deliver its return value to that script.
        raw->page()->Dispose();
        retval = CefV8Value::CreateInt(1);
        return true;
      });
  ASSERT_TRUE(world->context()->Enter());
  ASSERT_TRUE(world->context()->GetGlobal()->SetValue(
      "leave", CefV8Value::CreateFunction("leave", handler), V8_PROPERTY_ATTRIBUTE_NONE));
  world->context()->Exit();
  // The script goes on to its end; nothing it asks of the page lands.
  EXPECT_TRUE(world->Run("leave(); document.title = 'after'; var after = 1;"));
  // The assignment to document.title ran without stopping the script, yet the page never received
  // it.
  EXPECT_TRUE(world->page()->Title().empty());
  EXPECT_FALSE(world->context()->IsValid());
  // Only the script already running was allowed to finish; a new one is refused.
  EXPECT_FALSE(world->Run("1"));
}

TEST(ContextThreadTest, OtherThreadsAreRefusedAndMayDropValues) {
  auto world = cef_testing::ScriptTestWorld::Create();
  CefRefPtr<CefV8Context> context = world->context();
  CefRefPtr<CefV8Value> object;
  CefRefPtr<CefV8Exception> exception;
  // The script also stores the object in window.kept, so it stays alive when the native reference
  // is dropped and can be read again at the end.
  ASSERT_TRUE(context->Eval("window.kept = {a: 1}; kept", "", 1, object, exception));

  // Both flags start as true, so the test passes only if the thread actually ran and was refused.
  bool got_value = true;
  bool evaluated = true;
  std::thread other([&] {
    got_value = object->GetValue("a") != nullptr;
    CefRefPtr<CefV8Value> result;
    CefRefPtr<CefV8Exception> thrown;
    evaluated = context->Eval("1", "", 1, result, thrown);
    // The last reference goes here, off the world's thread.
    object = nullptr;
  });
  // The join orders the thread's writes before the reads below. The flags are plain bools with no
  // other synchronization.
  other.join();
  EXPECT_FALSE(got_value);
  EXPECT_FALSE(evaluated);
  // The world is unharmed and the dropped reference is released here.
  EXPECT_EQ("1", world->Json("kept.a"));
}

// Tells when it goes.
class Witness : public CefBaseRefCounted {
 public:
  explicit Witness(bool* gone) : gone_(gone) {}
  // The flag is written when the last reference goes, so the bool it points to must outlive the
  // Witness.
  ~Witness() override { *gone_ = true; }

 private:
  bool* gone_;
  IMPLEMENT_REFCOUNTING(Witness);
};

// Serves only to carry a Witness: both callbacks report the access as unhandled, and the member's
// destruction shows when the accessor itself is released.
class WitnessAccessor : public CefV8Accessor {
 public:
  explicit WitnessAccessor(bool* gone) : witness_(new Witness(gone)) {}
  bool Get(const CefString&, const CefRefPtr<CefV8Value>, CefRefPtr<CefV8Value>&,
           CefString&) override {
    return false;
  }
  bool Set(const CefString&, const CefRefPtr<CefV8Value>, const CefRefPtr<CefV8Value>,
           CefString&) override {
    return false;
  }

 private:
  CefRefPtr<Witness> witness_;
  IMPLEMENT_REFCOUNTING(WitnessAccessor);
};

TEST(ContextReleaseTest, NativeReferencesGoWithTheContextEvenInCycles) {
  auto world = cef_testing::ScriptTestWorld::Create();
  CefRefPtr<CefV8Context> context = world->context();
  ASSERT_TRUE(context->Enter());
  // These flags are declared after world and so die before it. The explicit Dispose below makes
  // the witnesses write to them while they still exist.
  bool handler_gone = false;
  bool accessor_gone = false;
  bool user_data_gone = false;
  {
    // The handler holds its own function: a cycle only the release breaks.
    CefRefPtr<Witness> witness = new Witness(&handler_gone);
    // The handler must exist before its function can be created, so it captures a shared, still
    // empty slot that is filled afterwards. Function, handler and slot then keep one another
    // alive.
    auto slot = std::make_shared<CefRefPtr<CefV8Value>>();
    CefRefPtr<FunctionHandler> handler = new FunctionHandler(
        [witness, slot](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                        CefRefPtr<CefV8Value>& retval, CefString&) {
          retval = *slot;
          return true;
        });
    *slot = CefV8Value::CreateFunction("cyclic", handler);
    context->GetGlobal()->SetValue("cyclic", *slot, V8_PROPERTY_ATTRIBUTE_NONE);
    CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(new WitnessAccessor(&accessor_gone),
                                                            nullptr);
    // This overload takes no value; it binds the key to the object's accessor.
    object->SetValue("served", V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE);
    object->SetUserData(new Witness(&user_data_gone));
    context->GetGlobal()->SetValue("served", object, V8_PROPERTY_ATTRIBUTE_NONE);
  }
  // The handler returns the function kept in its slot, and strict equality shows that the script
  // gets back the very same function object, not a new wrapper.
  EXPECT_EQ("true", world->Json("cyclic() === cyclic"));
  context->Exit();
  // The block's local references are gone by now, so whatever is still alive is held by the page's
  // objects or by the cycle.
  EXPECT_FALSE(handler_gone || accessor_gone || user_data_gone);
  world->Dispose();
  EXPECT_TRUE(handler_gone);
  EXPECT_TRUE(accessor_gone);
  EXPECT_TRUE(user_data_gone);
}

}  // namespace
