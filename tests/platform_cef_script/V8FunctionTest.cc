// Native functions, calling script functions, and exceptions both ways.
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

using script_test::FunctionHandler;
using script_test::WorldTest;

// Exercises calls across the boundary between native code and script, in both directions and
// nested. Script reaches native code through FunctionHandler bodies, and native code reaches
// script through Eval and ExecuteFunction, all in the context that WorldTest keeps entered. Errors
// travel by different routes: a handler's exception text is thrown into script, Eval fills an out
// parameter, ExecuteFunction leaves a record on the function value, and an uncaught error in Run
// goes to the console.
class V8FunctionTest : public WorldTest {
 protected:
  // Runs code that is expected to succeed and returns its value. A failure is recorded but not
  // fatal, so the result can then be null and the caller would go on with it.
  CefRefPtr<CefV8Value> Evaluate(const std::string& code) {
    CefRefPtr<CefV8Value> value;
    CefRefPtr<CefV8Exception> exception;
    EXPECT_TRUE(context_->Eval(code, "", 1, value, exception)) << code;
    return value;
  }
};

TEST_F(V8FunctionTest, HandlersGetNameThisAndArguments) {
  std::string seen_name;
  CefRefPtr<CefV8Value> seen_this;
  CefV8ValueList seen_arguments;
  // The body captures locals by reference, so the function may only be called while this test is
  // running. It copies what it saw into them for the checks after the call.
  CefRefPtr<FunctionHandler> handler = new FunctionHandler(
      [&](const CefString& name, CefRefPtr<CefV8Value> object, const CefV8ValueList& arguments,
          CefRefPtr<CefV8Value>& retval, CefString&) {
        seen_name = name.ToString();
        seen_this = object;
        seen_arguments = arguments;
        retval = CefV8Value::CreateInt(static_cast<int>(arguments.size()));
        return true;
      });
  // The name given here differs from the global nativeFn and from the property f, so the checks
  // can tell which name the handler receives. It is this one, however script reaches the function.
  CefRefPtr<CefV8Value> function = CefV8Value::CreateFunction("native", handler);
  EXPECT_EQ("native", function->GetFunctionName().ToString());
  EXPECT_EQ(handler.get(), function->GetFunctionHandler().get());
  ASSERT_TRUE(global_->SetValue("nativeFn", function, V8_PROPERTY_ATTRIBUTE_NONE));

  EXPECT_EQ("3", Json("var holder = {f: nativeFn, tag: 'holder'}; holder.f(1, 'two', [3])"));
  EXPECT_EQ("native", seen_name);
  // The call was made as holder.f, so the object passed to the handler is holder.
  EXPECT_EQ("holder", seen_this->GetValue("tag")->GetStringValue().ToString());
  ASSERT_EQ(3u, seen_arguments.size());
  EXPECT_EQ(1, seen_arguments[0]->GetIntValue());
  EXPECT_EQ("two", seen_arguments[1]->GetStringValue().ToString());
  EXPECT_TRUE(seen_arguments[2]->IsArray());
  EXPECT_EQ(3, seen_arguments[2]->GetValue(0)->GetIntValue());
}

TEST_F(V8FunctionTest, NullRetvalAndUnhandledCallsGiveUndefined) {
  // Returning true without setting retval and returning false must look the same to script: both
  // give undefined, and neither throws.
  const bool handled_values[] = {true, false};
  for (bool handled : handled_values) {
    SCOPED_TRACE(handled);
    CefRefPtr<FunctionHandler> handler = new FunctionHandler(
        [handled](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                  CefRefPtr<CefV8Value>&, CefString&) { return handled; });
    ASSERT_TRUE(global_->SetValue("f", CefV8Value::CreateFunction("f", handler),
                                  V8_PROPERTY_ATTRIBUTE_NONE));
    EXPECT_EQ("true", Json("f('a', 1) === undefined"));
    // Each pass has a new handler, so the count is 1 and not a running total.
    EXPECT_EQ(1, handler->calls);
  }
}

TEST_F(V8FunctionTest, HandlerExceptionsAreThrownWithTheirText) {
  // The non-ASCII character and the newline check that the text crosses into script and back
  // unchanged.
  const char kText[] = "Invalid function parameters \xE2\x80\x94 line\nbreak";
  CefRefPtr<FunctionHandler> handler = new FunctionHandler(
      [&](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
          CefRefPtr<CefV8Value>& retval, CefString& exception) {
        // Sets a result as well as an exception, to show that the exception wins and the result is
        // dropped.
        retval = CefV8Value::CreateInt(1);
        exception = kText;
        return true;
      });
  ASSERT_TRUE(global_->SetValue("fails", CefV8Value::CreateFunction("fails", handler),
                                V8_PROPERTY_ATTRIBUTE_NONE));
  // Script that catches the error gets a real Error whose message is exactly the handler's text.
  // The "Uncaught Error: " prefix appears only when nothing catches it, as in the Eval below.
  ASSERT_TRUE(world_->Run("var caught; try { fails(); } catch (e) {"
                          " caught = [e instanceof Error, e.message]; }"));
  CefRefPtr<CefV8Value> caught = global_->GetValue("caught");
  EXPECT_TRUE(caught->GetValue(0)->GetBoolValue());
  EXPECT_EQ(kText, caught->GetValue(1)->GetStringValue().ToString());

  CefRefPtr<CefV8Value> value;
  CefRefPtr<CefV8Exception> exception;
  EXPECT_FALSE(context_->Eval("fails()", "https://page.test/a.js", 1, value, exception));
  ASSERT_TRUE(exception);
  EXPECT_EQ(std::string("Uncaught Error: ") + kText, exception->GetMessage().ToString());
}

TEST_F(V8FunctionTest, EvalExceptionsSayWhatAndWhere) {
  struct Case {
    const char* code;
    int start_line;
    // Only the start of the expected message, because the wording after the error type is left to
    // the engine.
    const char* message;
    // Zero means that no position is expected. That is the case for the thrown string, which is
    // not an Error object and also has an empty source line.
    int line;
    const char* source_line;
  };
  const Case cases[] = {
      {"var a = 1;\nthrow new Error('boom');", 1, "Uncaught Error: boom", 2,
       "throw new Error('boom');"},
      {"\n\nnull.x;", 10, "Uncaught TypeError", 12, "null.x;"},
      {"throw 'plain text';", 1, "Uncaught plain text", 0, ""},
      {"var = ;", 5, "Uncaught SyntaxError", 5, "var = ;"},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.code);
    CefRefPtr<CefV8Value> value;
    CefRefPtr<CefV8Exception> exception;
    EXPECT_FALSE(context_->Eval(entry.code, "https://page.test/code.js", entry.start_line, value,
                                exception));
    ASSERT_TRUE(exception);
    EXPECT_FALSE(value);
    // A find result of 0 means that the message begins with the expected text.
    EXPECT_EQ(0u, exception->GetMessage().ToString().find(entry.message))
        << exception->GetMessage();
    EXPECT_EQ(entry.line, exception->GetLineNumber());
    // The script name is checked only when the exception has a position.
    if (entry.line) {
      EXPECT_EQ("https://page.test/code.js", exception->GetScriptResourceName().ToString());
    }
    EXPECT_EQ(entry.source_line, exception->GetSourceLine().ToString());
  }
}

TEST_F(V8FunctionTest, UncaughtPageExceptionsBecomeConsoleErrors) {
  EXPECT_FALSE(world_->Run("\nundefinedFunction();", "https://page.test/x.js", 3));
  ASSERT_EQ(1u, world_->ConsoleLines().size());
  const CefScriptTestConsoleLine line = world_->ConsoleLines()[0];
  EXPECT_EQ(LOGSEVERITY_ERROR, line.level);
  EXPECT_EQ(0u, line.message.find("Uncaught ReferenceError")) << line.message;
  EXPECT_EQ("https://page.test/x.js", line.source);
  EXPECT_EQ(4, line.line);
  ASSERT_EQ(1u, world_->page()->UncaughtExceptions().size());
  EXPECT_EQ(line.message, world_->page()->UncaughtExceptions()[0]);
}

TEST_F(V8FunctionTest, ExecuteFunctionPassesThisAndArguments) {
  // The function returns what it saw, so one call shows which object became this, whether its tag
  // is readable and that the arguments arrived in order.
  CefRefPtr<CefV8Value> function =
      Evaluate("(function (a, b) { return [this === window, this.tag, a + b]; })");
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  object->SetValue("tag", CefV8Value::CreateString("mine"), V8_PROPERTY_ATTRIBUTE_NONE);
  const CefV8ValueList arguments = {CefV8Value::CreateInt(2), CefV8Value::CreateInt(3)};

  CefRefPtr<CefV8Value> with_object = function->ExecuteFunction(object, arguments);
  ASSERT_TRUE(with_object);
  EXPECT_FALSE(with_object->GetValue(0)->GetBoolValue());
  EXPECT_EQ("mine", with_object->GetValue(1)->GetStringValue().ToString());
  EXPECT_EQ(5, with_object->GetValue(2)->GetIntValue());

  // A null object makes the global object this, so the first element turns true.
  CefRefPtr<CefV8Value> with_global =
      function->ExecuteFunctionWithContext(context_, nullptr, arguments);
  ASSERT_TRUE(with_global);
  EXPECT_TRUE(with_global->GetValue(0)->GetBoolValue());

  // Calling a value that is not a function gives null and does not crash.
  EXPECT_FALSE(CefV8Value::CreateInt(1)->ExecuteFunction(nullptr, arguments));
  auto other = cef_testing::ScriptTestWorld::Create("https://other.test/", 2);
  // The function belongs to the fixture's context, so running it in another world's context is
  // refused with a null result.
  EXPECT_FALSE(function->ExecuteFunctionWithContext(other->context(), nullptr, arguments));
}

TEST_F(V8FunctionTest, ExecuteFunctionRecordsExceptionsOnTheFunction) {
  CefRefPtr<CefV8Value> thrower = Evaluate("(function () { throw new RangeError('too far'); })");
  // A null result only says that the call failed. The reason stays on the function value until
  // ClearException removes it.
  EXPECT_FALSE(thrower->ExecuteFunction(nullptr, {}));
  ASSERT_TRUE(thrower->HasException());
  EXPECT_EQ("Uncaught RangeError: too far", thrower->GetException()->GetMessage().ToString());
  EXPECT_TRUE(thrower->ClearException());
  EXPECT_FALSE(thrower->HasException());
  // The exception belongs to the value that made the call.
  CefRefPtr<CefV8Value> fine = Evaluate("(function () { return 1; })");
  // The failing call comes first, so the successful call after it also shows that one function's
  // success does not clear another's record.
  EXPECT_FALSE(thrower->ExecuteFunction(nullptr, {}));
  EXPECT_TRUE(fine->ExecuteFunction(nullptr, {}));
  EXPECT_TRUE(thrower->HasException());
  EXPECT_FALSE(fine->HasException());
  // Nothing reached the console: the caller handles it.
  EXPECT_TRUE(world_->ConsoleLines().empty());
}

TEST_F(V8FunctionTest, RethrowControlsWhetherTheCallingScriptSeesTheException) {
  CefRefPtr<CefV8Value> thrower = Evaluate("(function () { throw new Error('inner'); })");
  // The thrower is captured by value, so the handler holds its own reference to it.
  CefRefPtr<FunctionHandler> handler = new FunctionHandler(
      [thrower](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
                CefRefPtr<CefV8Value>& retval, CefString&) {
        thrower->ExecuteFunction(nullptr, {});
        // By default the inner exception is only recorded, so the handler carries on and its
        // string reaches script as a normal result.
        retval = CefV8Value::CreateString(thrower->HasException() ? "recorded" : "none");
        return true;
      });
  ASSERT_TRUE(global_->SetValue("callsThrower", CefV8Value::CreateFunction("callsThrower", handler),
                                V8_PROPERTY_ATTRIBUTE_NONE));
  EXPECT_FALSE(thrower->WillRethrowExceptions());
  EXPECT_EQ("\"recorded\"", Json("callsThrower()"));

  // The same handler now behaves differently: the inner exception continues into the calling
  // script, and the "recorded" result is dropped. The catch sees the original message, without an
  // "Uncaught" prefix.
  ASSERT_TRUE(thrower->SetRethrowExceptions(true));
  EXPECT_EQ("\"inner\"", Json("try { callsThrower(); 'not thrown' } catch (e) { e.message }"));
}

TEST_F(V8FunctionTest, HandlersMayRunScriptInTheirContext) {
  CefRefPtr<FunctionHandler> handler = new FunctionHandler(
      [](const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
         CefRefPtr<CefV8Value>& retval, CefString&) {
        CefRefPtr<CefV8Context> current = CefV8Context::GetCurrentContext();
        CefRefPtr<CefV8Value> value;
        CefRefPtr<CefV8Exception> exception;
        // Runs in the context of the script that made the call, so it sees that script's counter.
        // Returning false on failure gives undefined, which would show up in the JSON compared
        // below.
        if (!current || !current->Eval("counter += 1; counter", "", 1, value, exception)) {
          return false;
        }
        // Calls back into the page function it was given.
        retval = arguments[0]->ExecuteFunction(nullptr, {value});
        return true;
      });
  ASSERT_TRUE(global_->SetValue("reenter", CefV8Value::CreateFunction("reenter", handler),
                                V8_PROPERTY_ATTRIBUTE_NONE));
  // The counter goes from 10 to 11 in the first call, which returns it as it is. The second call
  // raises it to 12, and its callback adds 8, giving 20.
  EXPECT_EQ("[11,20]",
            Json("var counter = 10; [reenter(function (n) { return n; }),"
                 " reenter(function (n) { return n + 8; })]"));
}

}  // namespace
