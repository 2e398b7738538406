// Array buffers over caller memory: shared with the page, released once.
#include <vector>

#include "ScriptTestSupport.h"

namespace {

using script_test::WorldTest;

// Lends native memory to script as array buffers and checks through a recording callback that it
// comes back exactly once, with the same pointer. The tests end a buffer's use by dropping the
// value, disposing of the world or neutering the buffer, then look at the recorded pointers. The
// memory belongs to the test, so it has to outlive every use by the page.
class CountingRelease : public CefV8ArrayBufferReleaseCallback {
 public:
  void ReleaseBuffer(void* buffer) override { released.push_back(buffer); }
  std::vector<void*> released;
  IMPLEMENT_REFCOUNTING(CountingRelease);
};

class V8ArrayBufferTest : public WorldTest {};

TEST_F(V8ArrayBufferTest, PageUsesTheCallersMemory) {
  unsigned char memory[4] = {1, 2, 3, 4};
  CefRefPtr<CountingRelease> release = new CountingRelease;
  CefRefPtr<CefV8Value> buffer = CefV8Value::CreateArrayBuffer(memory, sizeof(memory), release);
  ASSERT_TRUE(buffer);
  // The value hands back the very callback object it was given.
  EXPECT_EQ(release.get(), buffer->GetArrayBufferReleaseCallback().get());
  ASSERT_TRUE(global_->SetValue("buffer", buffer, V8_PROPERTY_ATTRIBUTE_NONE));
  // The view works on the same bytes: it reads 3 at index 2, and its write of 9 at index 0 shows
  // up in the native array below.
  EXPECT_EQ("[4,3]", Json("var view = new Uint8Array(buffer); view[0] = 9;"
                          " [buffer.byteLength, view[2]]"));
  EXPECT_EQ(9, memory[0]);
  ASSERT_TRUE(world_->Run("view = null; buffer = null;"));
  buffer = nullptr;
  // The engine's collector runs when it likes; the context going gives
  // the memory back for sure.
  EXPECT_LE(release->released.size(), 1u);
  // Disposing here, not in TearDown, also ends the page's use of the stack array before it goes
  // out of scope.
  world_->Dispose();
  ASSERT_EQ(1u, release->released.size());
  EXPECT_EQ(memory, release->released[0]);
}

TEST_F(V8ArrayBufferTest, ReleasedOnceWhenUnreferencedOrWithTheContext) {
  struct Case {
    const char* name;
    // When true, a global also refers to the buffer, so dropping the native value alone would not
    // be the last use.
    bool page_holds_it;
    // Drops every use of the buffer in its own way.
    void (*drop)(cef_testing::ScriptTestWorld* world, CefRefPtr<CefV8Value>* buffer);
  };
  const Case cases[] = {
      {"value dropped, page never saw it", false,
       [](cef_testing::ScriptTestWorld*, CefRefPtr<CefV8Value>* buffer) { *buffer = nullptr; }},
      {"context released while the page holds it", true,
       [](cef_testing::ScriptTestWorld* world, CefRefPtr<CefV8Value>*) { world->Dispose(); }},
      {"context released, then the value dropped", true,
       [](cef_testing::ScriptTestWorld* world, CefRefPtr<CefV8Value>* buffer) {
         world->Dispose();
         *buffer = nullptr;
       }},
      {"neutered", true,
       [](cef_testing::ScriptTestWorld*, CefRefPtr<CefV8Value>* buffer) {
         // The first call detaches the memory and succeeds. The second finds nothing left to
         // detach and reports false, without a second release.
         EXPECT_TRUE((*buffer)->NeuterArrayBuffer());
         EXPECT_FALSE((*buffer)->NeuterArrayBuffer());
       }},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    auto world = cef_testing::ScriptTestWorld::Create();
    CefRefPtr<CefV8Context> context = world->context();
    ASSERT_TRUE(context->Enter());
    std::vector<char> memory(16);
    CefRefPtr<CountingRelease> release = new CountingRelease;
    CefRefPtr<CefV8Value> buffer = CefV8Value::CreateArrayBuffer(memory.data(), memory.size(),
                                                                 release);
    if (entry.page_holds_it) {
      context->GetGlobal()->SetValue("kept", buffer, V8_PROPERTY_ATTRIBUTE_NONE);
    }
    entry.drop(world.get(), &buffer);
    // Checked before Exit and before the world goes, so the release has to come from the drop
    // itself and not from later cleanup or a collector run.
    EXPECT_EQ(1u, release->released.size());
    context->Exit();
    // And never again, whatever is left going with the world.
    buffer = nullptr;
    // The callback and the memory are locals declared after the world, so the world is reset by
    // hand while both still exist.
    world.reset();
    ASSERT_EQ(1u, release->released.size());
    EXPECT_EQ(memory.data(), release->released[0]);
  }
}

TEST_F(V8ArrayBufferTest, NeuteredBufferNoLongerReachesTheMemory) {
  unsigned char memory[2] = {5, 6};
  CefRefPtr<CefV8Value> buffer = CefV8Value::CreateArrayBuffer(memory, 2, nullptr);
  ASSERT_TRUE(global_->SetValue("buffer", buffer, V8_PROPERTY_ATTRIBUTE_NONE));
  ASSERT_TRUE(world_->Run("var view = new Uint8Array(buffer);"));
  // With no release callback, neutering is what ends the page's access before the stack array goes
  // out of scope.
  EXPECT_TRUE(buffer->NeuterArrayBuffer());
  // The catch lets the test accept either a thrown error or an ignored write, as long as the
  // native byte stays 5.
  ASSERT_TRUE(world_->Run("try { view[0] = 1; } catch (e) {}"));
  EXPECT_EQ(5, memory[0]);
  EXPECT_EQ("false", Json("view[1] === 6"));
}

TEST_F(V8ArrayBufferTest, MissingMemoryIsRefused) {
  // A null pointer with a length of 8 gives no value, while null with length 0 gives a real, empty
  // buffer.
  EXPECT_FALSE(CefV8Value::CreateArrayBuffer(nullptr, 8, nullptr));
  CefRefPtr<CefV8Value> empty = CefV8Value::CreateArrayBuffer(nullptr, 0, nullptr);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->IsArrayBuffer());
}

}  // namespace
