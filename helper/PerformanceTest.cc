/*
 * Offers scripts a set of timed V8 micro-benchmarks. RenderDelegate binds three global functions
 * in each new context, all served by one V8Handler that tells them apart by name. GetPerfTests
 * lists the table, RunPerfTest looks a name up in it and returns the elapsed milliseconds, and
 * PerfTestReturnValue hands back a sample value of a chosen type. The test functions work in the
 * current V8 context, so they have to be called from inside a script call, as RunPerfTest does.
 */
#include "PerformanceTest.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "include/cef_v8.h"

namespace client {
namespace performance_test {

// These names serve twice, as the global property a script calls and as the text
// V8Handler::Execute compares, so both uses share the constant.
const char kGetPerfTests[] = "GetPerfTests";
const char kRunPerfTest[] = "RunPerfTest";
const char kPerfTestReturnValue[] = "PerfTestReturnValue";

namespace {

// Milliseconds for `iterations` runs of `body`; what it needs is made before.
template <typename Body>
int64_t TimeLoop(int iterations, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < iterations; ++i) body();
  const auto end = std::chrono::steady_clock::now();
  // The cast drops the fraction: 2.9 ms is reported as 2, and a run shorter than 1 ms as 0, so a
  // useful figure needs enough iterations.
  return std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
}

// Does no work, so timing a call to it measures the call itself. The flag is what Execute reports
// to CEF: true for handled, false for not handled.
class ReturningHandler : public CefV8Handler {
 public:
  explicit ReturningHandler(bool result) : result_(result) {}
  bool Execute(const CefString&, CefRefPtr<CefV8Value>, const CefV8ValueList&,
               CefRefPtr<CefV8Value>&, CefString&) override {
    return result_;
  }

 private:
  const bool result_;
  IMPLEMENT_REFCOUNTING(ReturningHandler);
};

// Accessor and interceptor that claim every access and store nothing.
class NullAccessor : public CefV8Accessor {
 public:
  bool Get(const CefString&, const CefRefPtr<CefV8Value>, CefRefPtr<CefV8Value>&,
           CefString&) override {
    return true;
  }
  bool Set(const CefString&, const CefRefPtr<CefV8Value>, const CefRefPtr<CefV8Value>,
           CefString&) override {
    return true;
  }

 private:
  IMPLEMENT_REFCOUNTING(NullAccessor);
};

class NullInterceptor : public CefV8Interceptor {
 public:
  bool Get(const CefString&, const CefRefPtr<CefV8Value>, CefRefPtr<CefV8Value>&,
           CefString&) override {
    return true;
  }
  bool Get(int, const CefRefPtr<CefV8Value>, CefRefPtr<CefV8Value>&, CefString&) override {
    return true;
  }
  bool Set(const CefString&, const CefRefPtr<CefV8Value>, const CefRefPtr<CefV8Value>,
           CefString&) override {
    return true;
  }
  bool Set(int, const CefRefPtr<CefV8Value>, const CefRefPtr<CefV8Value>, CefString&) override {
    return true;
  }

 private:
  IMPLEMENT_REFCOUNTING(NullInterceptor);
};

// Accessor that keeps the value it is given.
class StoringAccessor : public CefV8Accessor {
 public:
  bool Get(const CefString&, const CefRefPtr<CefV8Value>, CefRefPtr<CefV8Value>& retval,
           CefString&) override {
    retval = value_;
    return true;
  }
  bool Set(const CefString&, const CefRefPtr<CefV8Value>, const CefRefPtr<CefV8Value> value,
           CefString&) override {
    value_ = value;
    return true;
  }
  CefRefPtr<CefV8Value> value_;

 private:
  IMPLEMENT_REFCOUNTING(StoringAccessor);
};

// Pairs with the calloc in V8ArrayBufferCreate. CEF calls it when the array buffer is done with
// the memory, which may be well after the timed loop has ended.
class FreeingReleaseCallback : public CefV8ArrayBufferReleaseCallback {
 public:
  void ReleaseBuffer(void* buffer) override { std::free(buffer); }

 private:
  IMPLEMENT_REFCOUNTING(FreeingReleaseCallback);
};

// Fields not set here stay zero, so this is midnight on 1 January 2012; a fixed date gives each
// run the same input.
CefTime FirstOf2012() {
  CefTime time;
  time.year = 2012;
  time.month = 1;
  time.day_of_month = 1;
  return time;
}

// The create tests share this shape: v goes out of scope at the end of each pass, so the time
// covers creating the handle and releasing it again.
int64_t V8NullCreate(int n) {
  return TimeLoop(n, [] { CefRefPtr<CefV8Value> v = CefV8Value::CreateNull(); });
}
int64_t V8BoolCreate(int n) {
  return TimeLoop(n, [] { CefRefPtr<CefV8Value> v = CefV8Value::CreateBool(true); });
}
int64_t V8IntCreate(int n) {
  return TimeLoop(n, [] { CefRefPtr<CefV8Value> v = CefV8Value::CreateInt(-5); });
}
int64_t V8UIntCreate(int n) {
  return TimeLoop(n, [] { CefRefPtr<CefV8Value> v = CefV8Value::CreateUInt(10); });
}
int64_t V8DoubleCreate(int n) {
  return TimeLoop(n, [] { CefRefPtr<CefV8Value> v = CefV8Value::CreateDouble(12.432); });
}
int64_t V8DateCreate(int n) {
  const CefTime time = FirstOf2012();
  return TimeLoop(n, [&] { CefRefPtr<CefV8Value> v = CefV8Value::CreateDate(time); });
}
int64_t V8StringCreate(int n) {
  const CefString text = "test string";
  return TimeLoop(n, [&] { CefRefPtr<CefV8Value> v = CefV8Value::CreateString(text); });
}
int64_t V8ArrayCreate(int n) {
  return TimeLoop(n, [] { CefRefPtr<CefV8Value> v = CefV8Value::CreateArray(1); });
}
int64_t V8ArraySetValue(int n) {
  CefRefPtr<CefV8Value> value = CefV8Value::CreateBool(true);
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(1);
  // Fills the slot first, so that the timed passes overwrite an existing element and do not
  // include the one that adds it.
  array->SetValue(0, value);
  return TimeLoop(n, [&] { array->SetValue(0, value); });
}
int64_t V8ArrayGetValue(int n) {
  CefRefPtr<CefV8Value> array = CefV8Value::CreateArray(1);
  array->SetValue(0, CefV8Value::CreateBool(true));
  return TimeLoop(n, [&] { CefRefPtr<CefV8Value> v = array->GetValue(0); });
}
int64_t V8FunctionCreate(int n) {
  CefRefPtr<CefV8Handler> handler = new ReturningHandler(false);
  const CefString name = "name";
  return TimeLoop(n, [&] { CefRefPtr<CefV8Value> v = CefV8Value::CreateFunction(name, handler); });
}
int64_t V8FunctionExecute(int n) {
  CefRefPtr<CefV8Value> function = CefV8Value::CreateFunction("name", new ReturningHandler(true));
  // GetCurrentContext is valid only while V8 is running in a context; the script call that started
  // the test provides it. The global object becomes "this" in the called function.
  CefRefPtr<CefV8Value> global = CefV8Context::GetCurrentContext()->GetGlobal();
  const CefV8ValueList args;
  return TimeLoop(n, [&] { function->ExecuteFunction(global, args); });
}
int64_t V8FunctionExecuteWithContext(int n) {
  CefRefPtr<CefV8Value> function = CefV8Value::CreateFunction("name", new ReturningHandler(true));
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  CefRefPtr<CefV8Value> global = context->GetGlobal();
  const CefV8ValueList args;
  // Same call as in V8FunctionExecute, but with the context named explicitly; comparing the two
  // figures shows what that costs.
  return TimeLoop(n, [&] { function->ExecuteFunctionWithContext(context, global, args); });
}
int64_t V8ObjectCreate(int n) {
  // No accessor and no interceptor: the baseline for the next two tests.
  return TimeLoop(n, [] { CefRefPtr<CefV8Value> v = CefV8Value::CreateObject(nullptr, nullptr); });
}
int64_t V8ObjectCreateWithAccessor(int n) {
  CefRefPtr<CefV8Accessor> accessor = new NullAccessor();
  return TimeLoop(n, [&] { CefRefPtr<CefV8Value> v = CefV8Value::CreateObject(accessor, nullptr); });
}
int64_t V8ObjectCreateWithInterceptor(int n) {
  CefRefPtr<CefV8Interceptor> interceptor = new NullInterceptor();
  return TimeLoop(n,
                  [&] { CefRefPtr<CefV8Value> v = CefV8Value::CreateObject(nullptr, interceptor); });
}
int64_t V8ObjectSetValue(int n) {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  CefRefPtr<CefV8Value> value = CefV8Value::CreateBool(true);
  const CefString name = "name";
  // The first pass adds the property and later ones replace it; unlike V8ArraySetValue, nothing is
  // stored beforehand.
  return TimeLoop(n, [&] { object->SetValue(name, value, V8_PROPERTY_ATTRIBUTE_NONE); });
}
int64_t V8ObjectGetValue(int n) {
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(nullptr, nullptr);
  const CefString name = "name";
  object->SetValue(name, CefV8Value::CreateBool(true), V8_PROPERTY_ATTRIBUTE_NONE);
  return TimeLoop(n, [&] { CefRefPtr<CefV8Value> v = object->GetValue(name); });
}
int64_t V8ObjectSetValueWithAccessor(int n) {
  CefRefPtr<StoringAccessor> accessor = new StoringAccessor();
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(accessor.get(), nullptr);
  const CefString name = "name";
  // This overload stores no value: it registers the name with the object's accessor. Without it,
  // the timed SetValue would create an ordinary property and bypass StoringAccessor.
  object->SetValue(name, V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE);
  CefRefPtr<CefV8Value> value = CefV8Value::CreateBool(true);
  return TimeLoop(n, [&] { object->SetValue(name, value, V8_PROPERTY_ATTRIBUTE_NONE); });
}
int64_t V8ObjectGetValueWithAccessor(int n) {
  CefRefPtr<StoringAccessor> accessor = new StoringAccessor();
  // Seeded directly, so that StoringAccessor::Get has a value to return; no Set comes before the
  // timed reads.
  accessor->value_ = CefV8Value::CreateBool(true);
  CefRefPtr<CefV8Value> object = CefV8Value::CreateObject(accessor.get(), nullptr);
  const CefString name = "name";
  object->SetValue(name, V8_ACCESS_CONTROL_DEFAULT, V8_PROPERTY_ATTRIBUTE_NONE);
  return TimeLoop(n, [&] { CefRefPtr<CefV8Value> v = object->GetValue(name); });
}
int64_t V8ArrayBufferCreate(int n) {
  CefRefPtr<CefV8ArrayBufferReleaseCallback> release = new FreeingReleaseCallback();
  return TimeLoop(n, [&] {
    // Each pass needs a fresh block because the array buffer takes it over and release frees it
    // later; reusing one would free it more than once. The allocation is part of the measured
    // time.
    void* buffer = std::calloc(1, 4);
    CefRefPtr<CefV8Value> v = CefV8Value::CreateArrayBuffer(buffer, 4, release);
  });
}
int64_t V8ContextEnterExit(int n) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  return TimeLoop(n, [&] {
    // Every Enter needs its Exit, or the context stack would stay one deeper after each pass.
    context->Enter();
    context->Exit();
  });
}
int64_t V8ContextEval(int n) {
  CefRefPtr<CefV8Context> context = CefV8Context::GetCurrentContext();
  const CefString code = "var i = 0;";
  return TimeLoop(n, [&] {
    CefRefPtr<CefV8Value> retval;
    CefRefPtr<CefV8Exception> exception;
    context->Eval(code, CefString(), 0, retval, exception);
  });
}

// Results of PerfTestReturnValue by type number.
CefRefPtr<CefV8Value> ReturnValueOfType(int type, CefString& exception) {
  // Types 0 to 9 give a value. Type 10 and unknown numbers, negative ones included, return null
  // and set the exception text, which V8Handler::Execute passes on to the script as an error.
  switch (type) {
    case 0: return CefV8Value::CreateUndefined();
    case 1: return CefV8Value::CreateNull();
    case 2: return CefV8Value::CreateBool(true);
    case 3: return CefV8Value::CreateInt(1);
    case 4: return CefV8Value::CreateUInt(1);
    case 5: return CefV8Value::CreateDouble(1.234);
    case 6: {
      const std::time_t now = std::time(nullptr);
      CefTime time;
      time.SetTimeT(now);
      return CefV8Value::CreateDate(time);
    }
    case 7: return CefV8Value::CreateString("Hello, world!");
    case 8: return CefV8Value::CreateObject(nullptr, nullptr);
    case 9: return CefV8Value::CreateArray(8);
    case 10: exception = "Not implemented"; return nullptr;
    default: exception = "Not supported"; return nullptr;
  }
}

class V8Handler : public CefV8Handler {
 public:
  bool Execute(const CefString& name, CefRefPtr<CefV8Value>, const CefV8ValueList& arguments,
               CefRefPtr<CefV8Value>& retval, CefString& exception) override {
    if (name == kRunPerfTest) {
      RunPerfTest(arguments, retval, exception);
    } else if (name == kGetPerfTests) {
      retval = GetPerfTests();
    } else if (name == kPerfTestReturnValue) {
      // No argument gives the integer 1. One integer argument picks by type, so 5 gives 1.234.
      // More arguments, or one that is not an integer, leave retval and exception untouched and
      // the script sees undefined.
      if (arguments.empty()) {
        retval = CefV8Value::CreateInt(1);
      } else if (arguments.size() == 1 && arguments[0]->IsInt()) {
        retval = ReturnValueOfType(arguments[0]->GetIntValue(), exception);
      }
    }
    // True marks the call as handled even when it failed: CEF then throws the exception text in
    // the script if one was set.
    return true;
  }

 private:
  static void RunPerfTest(const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                          CefString& exception) {
    if (arguments.size() != 1 || !arguments[0]->IsString()) {
      exception = "Invalid function parameters";
      return;
    }
    const std::string test = arguments[0]->GetStringValue().ToString();
    for (int i = 0; i < kPerfTestsCount; ++i) {
      if (test == kPerfTests[i].name) {
        // Runs to completion inside the script call, so the page is blocked for that time.
        const int64_t elapsed = kPerfTests[i].func(kPerfTests[i].iterations);
        retval = CefV8Value::CreateInt(static_cast<int32>(elapsed));
        return;
      }
    }
    exception = "Unknown test: " + test;
  }

  static CefRefPtr<CefV8Value> GetPerfTests() {
    CefRefPtr<CefV8Value> list = CefV8Value::CreateArray(kPerfTestsCount);
    for (int i = 0; i < kPerfTestsCount; ++i) {
      CefRefPtr<CefV8Value> entry = CefV8Value::CreateArray(2);
      entry->SetValue(0, CefV8Value::CreateString(kPerfTests[i].name));
      entry->SetValue(1, CefV8Value::CreateUInt(static_cast<uint32>(kPerfTests[i].iterations)));
      list->SetValue(i, entry);
    }
    return list;
  }

  IMPLEMENT_REFCOUNTING(V8Handler);
};

class RenderDelegate : public ClientAppRenderer::Delegate {
 public:
  void OnContextCreated(CefRefPtr<ClientAppRenderer>, CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                        CefRefPtr<CefV8Context> context) override {
    CefRefPtr<CefV8Value> global = context->GetGlobal();
    // One handler per context serves the three functions; the function objects hold references to
    // it, so it lives on after this method returns.
    CefRefPtr<CefV8Handler> handler = new V8Handler();
    for (const char* name : {kGetPerfTests, kRunPerfTest, kPerfTestReturnValue}) {
      // Read-only keeps a script's plain assignment from replacing the function.
      global->SetValue(name, CefV8Value::CreateFunction(name, handler),
                       V8_PROPERTY_ATTRIBUTE_READONLY);
    }
  }

 private:
  IMPLEMENT_REFCOUNTING(RenderDelegate);
};

}  // namespace

// The names are what scripts pass to RunPerfTest, and GetPerfTests lists them in this order.
// V8Handler uses the table above this definition, so its declaration has to come from
// PerformanceTest.h.
const PerfTestEntry kPerfTests[] = {
    {"V8NullCreate", V8NullCreate, kDefaultIterations},
    {"V8BoolCreate", V8BoolCreate, kDefaultIterations},
    {"V8IntCreate", V8IntCreate, kDefaultIterations},
    {"V8UIntCreate", V8UIntCreate, kDefaultIterations},
    {"V8DoubleCreate", V8DoubleCreate, kDefaultIterations},
    {"V8DateCreate", V8DateCreate, kDefaultIterations},
    {"V8StringCreate", V8StringCreate, kDefaultIterations},
    {"V8ArrayCreate", V8ArrayCreate, kDefaultIterations},
    {"V8ArraySetValue", V8ArraySetValue, kDefaultIterations},
    {"V8ArrayGetValue", V8ArrayGetValue, kDefaultIterations},
    {"V8FunctionCreate", V8FunctionCreate, kDefaultIterations},
    {"V8FunctionExecute", V8FunctionExecute, kDefaultIterations},
    {"V8FunctionExecuteWithContext", V8FunctionExecuteWithContext, kDefaultIterations},
    {"V8ObjectCreate", V8ObjectCreate, kDefaultIterations},
    {"V8ObjectCreateWithAccessor", V8ObjectCreateWithAccessor, kDefaultIterations},
    {"V8ObjectCreateWithInterceptor", V8ObjectCreateWithInterceptor, kDefaultIterations},
    {"V8ObjectSetValue", V8ObjectSetValue, kDefaultIterations},
    {"V8ObjectGetValue", V8ObjectGetValue, kDefaultIterations},
    {"V8ObjectSetValueWithAccessor", V8ObjectSetValueWithAccessor, kDefaultIterations},
    {"V8ObjectGetValueWithAccessor", V8ObjectGetValueWithAccessor, kDefaultIterations},
    {"V8ArrayBufferCreate", V8ArrayBufferCreate, kDefaultIterations},
    {"V8ContextEnterExit", V8ContextEnterExit, kDefaultIterations},
    {"V8ContextEval", V8ContextEval, kDefaultIterations},
};

// Derived from the array size, so the 23 rows above give 23 and a new row is counted without a
// change here.
const int kPerfTestsCount = static_cast<int>(sizeof(kPerfTests) / sizeof(kPerfTests[0]));

void CreateDelegates(ClientAppRenderer::DelegateSet& delegates) {
  delegates.insert(new RenderDelegate);
}

}  // namespace performance_test
}  // namespace client
