// Counted objects, autorelease pools, selectors, deferred performs,
// collections and threads.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Foundation.h"
#include "LoopTestSupport.h"
#include "gtest/gtest.h"

namespace {

using platform_test::RunLoopUntil;

// Records its own end.
class Tracked : public NSObject {
 public:
  explicit Tracked(std::vector<std::string>* log, std::string name = "")
      : log_(log), name_(std::move(name)) {}
  // The log is borrowed and must outlive the object. The last release can come late, from a pool,
  // an array or a pending perform, so tests declare the log first.
  ~Tracked() override { log_->push_back(name_); }

 private:
  std::vector<std::string>* log_;
  std::string name_;
};

// Autoreleases another object while it is being released by a pool.
class Chained : public Tracked {
 public:
  Chained(std::vector<std::string>* log, std::string name, Tracked* next)
      : Tracked(log, std::move(name)), next_(next) {}
  // Takes over the caller's reference to next_ and hands it to the pool that is being drained.
  // This body runs before the base destructor, but next_ is only queued, so this object's name is
  // logged first.
  ~Chained() override { next_->autorelease(); }

 private:
  Tracked* next_;
};

TEST(NSObjectTest, ReleaseEndsTheObjectAtZero) {
  std::vector<std::string> ended;
  Tracked* object = new Tracked(&ended, "a");
  EXPECT_EQ(1U, object->retainCount());
  EXPECT_EQ(object, object->retain());
  EXPECT_EQ(2U, object->retainCount());
  object->release();
  EXPECT_TRUE(ended.empty());
  object->release();
  EXPECT_EQ(std::vector<std::string>{"a"}, ended);
}

TEST(NSObjectTest, RetainCountIsExactUnderConcurrentRetainAndRelease) {
  std::vector<std::string> ended;
  Tracked* object = new Tracked(&ended, "shared");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The creator's reference stays throughout, so the count never falls to zero in the loops.
    // With a count that is not atomic, some of the 40000 pairs could lose an update and the result
    // would differ from 1.
    threads.emplace_back([object] {
      for (int i = 0; i < 10000; ++i) {
        object->retain();
        object->release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(1U, object->retainCount());
  object->release();
  EXPECT_EQ(1U, ended.size());
}

TEST(NSAutoreleasePoolTest, PoolsNestAndAnOuterDrainEndsInnerPoolsFirst) {
  std::vector<std::string> ended;
  NSAutoreleasePool* outer = new NSAutoreleasePool;
  (new Tracked(&ended, "outer object"))->autorelease();
  // An autoreleased object goes to the innermost open pool of its thread, so draining this one
  // leaves the outer object alone.
  NSAutoreleasePool* inner = new NSAutoreleasePool;
  (new Tracked(&ended, "inner object"))->autorelease();
  inner->drain();
  EXPECT_EQ(std::vector<std::string>{"inner object"}, ended);

  new NSAutoreleasePool;  // left open: the outer pool ends it
  (new Tracked(&ended, "forgotten pool object"))->autorelease();
  // The pool left open is ended first and takes its object with it. Only then does the outer pool
  // release its own, which gives the order below.
  outer->release();
  EXPECT_EQ((std::vector<std::string>{"inner object", "forgotten pool object", "outer object"}),
            ended);
}

TEST(NSAutoreleasePoolTest, ObjectsAutoreleasedWhileDrainingAreReleasedToo) {
  std::vector<std::string> ended;
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  Tracked* last = new Tracked(&ended, "second");
  (new Chained(&ended, "first", last))->autorelease();
  // A drain that only went through the objects present at its start would miss "second", which is
  // added while "first" is ending.
  pool->release();
  EXPECT_EQ((std::vector<std::string>{"first", "second"}), ended);
}

TEST(NSAutoreleasePoolTest, ObjectsWithoutAPoolEndWithTheirThread) {
  std::vector<std::string> ended;
  // No pool is open on this thread. The join makes sure the thread is over, so the log can be read
  // without a lock.
  std::thread([&] { (new Tracked(&ended, "orphan"))->autorelease(); }).join();
  EXPECT_EQ(std::vector<std::string>{"orphan"}, ended);
}

class Receiver : public NSObject {
 public:
  // Stores the pointer without a retain, so last serves to compare identity and does not keep the
  // object alive.
  void take(id object) {
    ++calls;
    last = object;
    on_main = NSThread::isMainThread();
  }
  void takeNumber(NSNumber* number) { numbers.push_back(number->intValue()); }
  void takeTwo(NSString* a, NSString* b) {
    joined = std::string(a->UTF8String()) + b->UTF8String();
  }

  int calls = 0;
  id last = nullptr;
  bool on_main = false;
  std::vector<int> numbers;
  std::string joined;
};

// A valid object without Receiver's methods, used as the wrong target for a selector.
class Other : public NSObject {};

TEST(SELTest, SendsToTheRightClassAndRefusesMismatches) {
  Receiver* receiver = new Receiver;
  Other* other = new Other;
  NSAutoreleasePool* pool = new NSAutoreleasePool;

  SEL take_number = &Receiver::takeNumber;
  // Each call with a number uses a different one, so the list at the end shows which got through.
  // Just the 7 has both the right class of receiver and the right class of argument.
  EXPECT_TRUE(take_number.Send(receiver, NSNumber::numberWithInt(7)));
  EXPECT_FALSE(take_number.Send(receiver, NSString::stringWithUTF8String("not a number")));
  EXPECT_FALSE(take_number.Send(other, NSNumber::numberWithInt(8)));
  EXPECT_FALSE(take_number.Send(nil, NSNumber::numberWithInt(9)));
  EXPECT_FALSE(SEL().Send(receiver));
  EXPECT_EQ(std::vector<int>{7}, receiver->numbers);

  SEL take_two = &Receiver::takeTwo;
  // Counts the arguments and leaves out the receiver.
  EXPECT_EQ(2U, take_two.arity());
  EXPECT_TRUE(take_two.Send(receiver, NSString::stringWithUTF8String("ab"),
                            NSString::stringWithUTF8String("cd")));
  EXPECT_EQ("abcd", receiver->joined);

  pool->release();
  other->release();
  receiver->release();
}

TEST(PerformSelectorTest, WithoutWaitingRunsOnlyOnceTheLoopRunsAndKeepsObjectsAlive) {
  std::vector<std::string> ended;
  Receiver* receiver = new Receiver;
  Tracked* argument = new Tracked(&ended, "argument");
  // With NO the call is queued even though this is the main thread. The receiver's count of 2 is
  // the test's own reference plus the one held by the pending perform.
  receiver->performSelectorOnMainThread_withObject_waitUntilDone(&Receiver::take, argument, NO);
  EXPECT_EQ(0, receiver->calls);
  EXPECT_EQ(2U, receiver->retainCount());
  argument->release();  // the pending perform still holds it
  EXPECT_TRUE(ended.empty());

  ASSERT_TRUE(RunLoopUntil([&] { return receiver->calls == 1; }));
  EXPECT_EQ(static_cast<id>(argument), receiver->last);
  EXPECT_TRUE(receiver->on_main);
  // Once it has run, the perform lets go of both objects: the argument ends, and the receiver goes
  // from 2 back to 1.
  EXPECT_EQ(std::vector<std::string>{"argument"}, ended);
  EXPECT_EQ(1U, receiver->retainCount());
  receiver->release();
}

TEST(PerformSelectorTest, WaitingRunsAtOnceOnTheMainThreadAndBlocksOtherThreads) {
  Receiver* receiver = new Receiver;
  // Has to run directly. Queueing it and waiting would never end, because this thread is the one
  // that runs the loop.
  receiver->performSelectorOnMainThread_withObject_waitUntilDone(&Receiver::take, nil, YES);
  EXPECT_EQ(1, receiver->calls);

  // -1 means that the call has not returned yet. One call was made above, so the thread reads 2 if
  // it really waited and could read 1 if it came back early.
  std::atomic<int> calls_seen_after_return{-1};
  std::thread caller([&] {
    receiver->performSelectorOnMainThread_withObject_waitUntilDone(&Receiver::take, nil, YES);
    calls_seen_after_return = receiver->calls;
  });
  // The loop must run before the join. The caller is blocked until the main thread does its work,
  // so joining first would leave both waiting for each other.
  ASSERT_TRUE(RunLoopUntil([&] { return calls_seen_after_return.load() >= 0; }));
  caller.join();
  EXPECT_EQ(2, calls_seen_after_return.load());
  EXPECT_TRUE(receiver->on_main);
  receiver->release();
}

TEST(CollectionsTest, ArraysRetainTheirElementsAndRemoveByEquality) {
  std::vector<std::string> ended;
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  NSMutableArray* array = new NSMutableArray;
  Tracked* a = new Tracked(&ended, "a");
  array->addObject(a);
  array->addObject(NSString::stringWithUTF8String("x"));
  array->addObject(a);
  array->addObject(nil);  // refused
  EXPECT_EQ(3U, array->count());
  // The test's own reference plus one for each of the two entries, as the array retains the same
  // object twice.
  EXPECT_EQ(3U, a->retainCount());
  EXPECT_EQ(static_cast<id>(a), array->firstObject());
  EXPECT_EQ(nil, array->objectAtIndex(3));

  array->removeObject(NSString::stringWithUTF8String("x"));  // an equal, not the same, string
  EXPECT_EQ(2U, array->count());
  // Takes out both entries of the object in one call, so the count goes from 2 to 0 and both
  // references are given back.
  array->removeObject(a);
  EXPECT_EQ(0U, array->count());
  EXPECT_EQ(1U, a->retainCount());
  EXPECT_EQ(nil, array->firstObject());

  array->addObject(a);
  // The array now holds the last reference, so the object ends when the array does.
  a->release();
  array->release();
  EXPECT_EQ(std::vector<std::string>{"a"}, ended);
  pool->release();
}

TEST(CollectionsTest, NumbersDictionariesAndDates) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  EXPECT_EQ(-5, NSNumber::numberWithInt(-5)->intValue());
  // Too large for 32 bits, so a value cut down to int on the way would show.
  EXPECT_EQ(1LL << 40, NSNumber::numberWithLongLong(1LL << 40)->longLongValue());
  EXPECT_TRUE(NSNumber::numberWithBool(YES)->boolValue());
  EXPECT_FALSE(NSNumber::numberWithInt(0)->boolValue());
  EXPECT_TRUE(NSNumber::numberWithInt(3)->isEqual(NSNumber::numberWithLongLong(3)));

  NSMutableDictionary* dictionary = NSMutableDictionary::dictionary();
  dictionary->setObject_forKey(NSNumber::numberWithInt(1), NSString::stringWithUTF8String("k"));
  // The key is created anew with equal text. Keys are matched by equality, so this replaces the 1
  // with 2 and the count stays at 1.
  dictionary->setObject_forKey(NSNumber::numberWithInt(2), NSString::stringWithUTF8String("k"));
  EXPECT_EQ(1U, dictionary->count());
  EXPECT_EQ(2, static_cast<NSNumber*>(dictionary->objectForKey(NSString::stringWithUTF8String("k")))
                   ->intValue());
  EXPECT_EQ(nil, dictionary->objectForKey(NSString::stringWithUTF8String("other")));

  // The limits are wide so that a slow machine does not fail the test: up to 30 of the 60 seconds
  // may pass.
  EXPECT_GT(NSDate::dateWithTimeIntervalSinceNow(60)->timeIntervalSinceNow(), 30);
  EXPECT_LT(NSDate::date()->timeIntervalSinceNow(), 1);
  EXPECT_GT(NSDate::distantFuture()->timeIntervalSinceNow(), 1e10);
  pool->release();
}

TEST(NSThreadTest, KnowsTheMainThreadFromOthers) {
  EXPECT_TRUE(NSThread::isMainThread());
  EXPECT_EQ(NSThread::mainThread(), NSThread::currentThread());
  EXPECT_TRUE(NSThread::currentThread()->isMainThreadInstance());
  bool other_is_main = true;
  bool other_object_is_main = true;
  NSThread* other = nullptr;
  // The results are copied out and compared after the join, when nothing else writes to them.
  std::thread([&] {
    other_is_main = NSThread::isMainThread();
    other = NSThread::currentThread();
    other_object_is_main = other->isMainThreadInstance();
    EXPECT_EQ(other, NSThread::currentThread());
  }).join();
  EXPECT_FALSE(other_is_main);
  EXPECT_FALSE(other_object_is_main);
  EXPECT_NE(NSThread::mainThread(), other);
}

TEST(NSRunLoopTest, RunModeBeforeDateReturnsAfterOneSourceAndOnlyRunsOnTheMainThread) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  int ran = 0;
  platform::MainRunLoop::Get().Post([&] { ++ran; });
  platform::MainRunLoop::Get().Post([&] { ++ran; });
  // Two blocks are waiting but one run handles one of them, so the second needs a run of its own.
  // The distant date shows that it was the handled block, not the time limit, that ended the run.
  EXPECT_TRUE(NSRunLoop::currentRunLoop()->runMode_beforeDate(NSDefaultRunLoopMode,
                                                              NSDate::distantFuture()));
  EXPECT_EQ(1, ran);
  EXPECT_TRUE(NSRunLoop::mainRunLoop()->runMode_beforeDate(
      NSDefaultRunLoopMode, NSDate::dateWithTimeIntervalSinceNow(5)));
  EXPECT_EQ(2, ran);

  BOOL other_ran = YES;
  std::thread([&] {
    NSAutoreleasePool* thread_pool = new NSAutoreleasePool;
    // Off the main thread the call returns NO without waiting for its date. If it did wait, the
    // join below would hang.
    other_ran = NSRunLoop::currentRunLoop()->runMode_beforeDate(NSDefaultRunLoopMode,
                                                                NSDate::distantFuture());
    thread_pool->release();
  }).join();
  EXPECT_FALSE(other_ran);
  pool->release();
}

}  // namespace
