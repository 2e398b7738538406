// When the holder of a destroyed instance may serve a new one.
#include "InstanceHolder.h"
#include "gtest/gtest.h"

namespace {

MediaPlayerInstance* FakeInstance(int n) {
  // Holders of dead instances never touch the instance; any distinct
  // address will do.
  return reinterpret_cast<MediaPlayerInstance*>(static_cast<uintptr_t>(0x1000 * n));
}

void Kill(InstanceHolder* holder) {
  holder->alive_ = false;
  holder->instance_ = nullptr;
}

TEST(InstanceHolderTest, DeadHolderIsReusedOnlyAfterACallbackWithNoFlushOutstanding) {
  InstanceContainer holders;
  EXPECT_EQ(holders.AssignToInstanceHolder(FakeInstance(1)), 1);
  EXPECT_EQ(holders.AssignToInstanceHolder(FakeInstance(2)), 2);
  Kill(holders.Find(1));
  // No callback has run since the death: a new id.
  EXPECT_EQ(holders.AssignToInstanceHolder(FakeInstance(3)), 3);

  // A flush of the dead instance is still outstanding.
  InstanceHolder* first = holders.Find(1);
  first->render_in_flight_ = 1;
  first->pending_callbacks_ = 1;
  first->TaskProxy(0);
  EXPECT_FALSE(first->reusable_);
  EXPECT_EQ(holders.AssignToInstanceHolder(FakeInstance(4)), 4);

  // Its completion frees the holder, and the lowest free id is taken first.
  first->RenderTask(0);
  EXPECT_TRUE(first->reusable_);
  Kill(holders.Find(2));
  holders.Find(2)->TaskProxy(0);
  EXPECT_EQ(holders.AssignToInstanceHolder(FakeInstance(5)), 1);
  EXPECT_EQ(first->instance_, FakeInstance(5));
  EXPECT_TRUE(first->alive_);
  EXPECT_FALSE(first->reusable_);
  EXPECT_EQ(holders.AssignToInstanceHolder(FakeInstance(6)), 2);
  EXPECT_EQ(holders.Find(9), nullptr);
}

}  // namespace
