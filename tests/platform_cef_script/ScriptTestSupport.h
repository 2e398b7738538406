// Small pieces shared by the script tests.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "include/cef_v8.h"
#include "testing/ScriptTestWorld.h"

namespace script_test {

// A handler that runs a function; counts its calls.
class FunctionHandler : public CefV8Handler {
 public:
  typedef std::function<bool(const CefString& name, CefRefPtr<CefV8Value> object,
                             const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
                             CefString& exception)>
      Body;

  explicit FunctionHandler(Body body) : body_(std::move(body)) {}

  bool Execute(const CefString& name, CefRefPtr<CefV8Value> object,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    ++calls;
    return body_(name, object, arguments, retval, exception);
  }

  int calls = 0;

 private:
  Body body_;
  IMPLEMENT_REFCOUNTING(FunctionHandler);
};

// A world whose context stays entered for the fixture's tests.
class WorldTest : public testing::Test {
 protected:
  void SetUp() override {
    world_ = cef_testing::ScriptTestWorld::Create();
    ASSERT_TRUE(world_);
    context_ = world_->context();
    ASSERT_TRUE(context_->Enter());
    global_ = context_->GetGlobal();
    ASSERT_TRUE(global_);
  }

  void TearDown() override {
    global_ = nullptr;
    if (context_) context_->Exit();
    world_.reset();
  }

  // The page's view of `code`, as JSON.
  std::string Json(const std::string& code) {
    bool ok = false;
    const std::string json = world_->Json(code, &ok);
    EXPECT_TRUE(ok) << code << ": " << json;
    return json;
  }

  std::unique_ptr<cef_testing::ScriptTestWorld> world_;
  CefRefPtr<CefV8Context> context_;
  CefRefPtr<CefV8Value> global_;
};

}  // namespace script_test
