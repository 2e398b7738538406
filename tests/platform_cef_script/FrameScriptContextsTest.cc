// The contract the engine's web-process extension uses: contexts over a
// frame's JSCContext, made, found, run in and released. Linked with the
// script area's sources themselves (no framework library is loaded), over
// JSC contexts of the test's own.
#include <jsc/jsc.h>

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "script/FrameScriptContexts.h"
#include "script/V8Factory.h"

namespace {

using cef_webkit::FrameScriptContexts;

// Records calls of the extension's native functions.
class NativeRecorder : public CefV8Handler {
 public:
  // Both paths return true, meaning the call was handled; the outcome travels in `exception` or
  // `retval`. Text put in `exception` is thrown in the page as an error with that message. The
  // name is recorded before either path, so failing calls are logged too.
  bool Execute(const CefString& name, CefRefPtr<CefV8Value> /*object*/,
               const CefV8ValueList& arguments, CefRefPtr<CefV8Value>& retval,
               CefString& exception) override {
    calls.push_back(name.ToString());
    if (name == "failing") {
      exception = "native failure";
      return true;
    }
    // An empty argument list must not be indexed, so retval is then left null.
    retval = arguments.empty() ? nullptr : arguments[0];
    return true;
  }
  std::vector<std::string> calls;
  IMPLEMENT_REFCOUNTING(NativeRecorder);
};

class FrameScriptContextsTest : public testing::Test {
 protected:
  // The fixture owns the reference that jsc_context_new returns and drops it in TearDown. js_
  // therefore stays usable for Find even after a test has released the context made over it.
  void SetUp() override { js_ = jsc_context_new(); }
  void TearDown() override { g_object_unref(js_); }

  // For scripts that must succeed: on failure `out` holds the error text, which goes into the
  // test's message. Tests that expect an error call EvaluateAsJson themselves.
  std::string Json(CefRefPtr<CefV8Context> context, const std::string& code) {
    std::string out;
    EXPECT_TRUE(FrameScriptContexts::EvaluateAsJson(context, code, &out)) << code << ": " << out;
    return out;
  }

  JSCContext* js_ = nullptr;
};

TEST_F(FrameScriptContextsTest, FoundUntilReleasedThenEverythingFailsSafely) {
  CefRefPtr<CefV8Context> context = FrameScriptContexts::Create(js_, nullptr, nullptr);
  ASSERT_TRUE(context);
  EXPECT_TRUE(context->IsSame(FrameScriptContexts::Find(js_)));
  FrameScriptContexts::Execute(context, "var kept = {a: [1, 2]};", "https://frame.test/a.js", 1);
  EXPECT_EQ("{\"a\":[1,2]}", Json(context, "kept"));
  // This value is taken while the context is alive, to show below that handles a caller still
  // holds become invalid along with their context.
  CefRefPtr<CefV8Value> kept = context->GetGlobal()->GetValue("kept");
  ASSERT_TRUE(kept && kept->IsObject());

  FrameScriptContexts::Release(context);
  EXPECT_FALSE(FrameScriptContexts::Find(js_));
  EXPECT_FALSE(context->IsValid());
  EXPECT_FALSE(kept->IsValid());
  EXPECT_FALSE(kept->GetValue("a"));
  std::string out;
  EXPECT_FALSE(FrameScriptContexts::EvaluateAsJson(context, "1", &out));
  // A refused evaluation still has to leave some text for the caller to report.
  EXPECT_FALSE(out.empty());
  // Running in a released context does nothing, and releasing twice is fine.
  FrameScriptContexts::Execute(context, "throw new Error('never')", "", 1);
  FrameScriptContexts::Release(context);
  EXPECT_FALSE(FrameScriptContexts::Find(js_));
}

TEST_F(FrameScriptContextsTest, ANewDocumentOverTheSameContextReplacesTheOld) {
  CefRefPtr<CefV8Context> first = FrameScriptContexts::Create(js_, nullptr, nullptr);
  // Nothing releases `first`: making a second context over the same js_ is what invalidates it,
  // and Find then gives the newer one.
  CefRefPtr<CefV8Context> second = FrameScriptContexts::Create(js_, nullptr, nullptr);
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(first->IsValid());
  EXPECT_TRUE(second->IsSame(FrameScriptContexts::Find(js_)));
  FrameScriptContexts::Release(second);
}

TEST_F(FrameScriptContextsTest, ExtensionNativesAreBoundInEveryContext) {
  CefRefPtr<NativeRecorder> recorder = new NativeRecorder;
  ASSERT_TRUE(cef_webkit::V8Factory::RegisterExtension(
      "test/frame_natives",
      "var frameNatives = {\n"
      "  echo: function (v) { native function echo(); return echo(v); },\n"
      "  failing: function () { native function failing(); return failing(); }\n"
      "};",
      recorder.get()));
  // A second, separate JSC context shows that one registration serves contexts made later,
  // whichever JSC context lies under them.
  JSCContext* other_js = jsc_context_new();
  for (JSCContext* js : {js_, other_js}) {
    CefRefPtr<CefV8Context> context = FrameScriptContexts::Create(js, nullptr, nullptr);
    ASSERT_TRUE(context);
    EXPECT_EQ("[\"x\",{\"n\":1}]", Json(context, "[frameNatives.echo('x'), frameNatives.echo({n: 1})]"));
    // The script catches the native failure itself, so the evaluation succeeds and the message
    // comes back as a JSON string, quotes included.
    EXPECT_EQ("\"native failure\"",
              Json(context, "try { frameNatives.failing(); } catch (e) { e.message }"));
    // The declarations are not left as globals of their own.
    EXPECT_EQ("\"undefined\"", Json(context, "typeof echo"));
    // Released while its JSC context is still referenced; other_js is only let go after the loop.
    FrameScriptContexts::Release(context);
  }
  g_object_unref(other_js);
  // Each context makes two echo calls and one failing call, so two contexts give six entries, in
  // script order.
  EXPECT_EQ((std::vector<std::string>{"echo", "echo", "failing", "echo", "echo", "failing"}),
            recorder->calls);
}

TEST_F(FrameScriptContextsTest, UncaughtPageErrorsDoNotEscapeExecute) {
  CefRefPtr<CefV8Context> context = FrameScriptContexts::Create(js_, nullptr, nullptr);
  ASSERT_TRUE(context);
  FrameScriptContexts::Execute(context, "throw new Error('page fault')", "https://frame.test/", 1);
  // The context has no exception left over for the next script.
  EXPECT_EQ("3", Json(context, "1 + 2"));
  std::string out;
  EXPECT_FALSE(FrameScriptContexts::EvaluateAsJson(context, "missing.property", &out));
  // Position 0 means the text starts with the error's type name, with nothing put before it.
  EXPECT_EQ(0u, out.find("ReferenceError")) << out;
  FrameScriptContexts::Release(context);
}

}  // namespace
