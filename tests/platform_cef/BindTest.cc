/*
 * Checks how base::Bind stores a function with some of its arguments and what the resulting
 * callback keeps alive. Leading arguments are fixed at bind time and the remaining ones are
 * supplied to Run(). Small counting types make copies and destruction visible: the tests drop
 * their own references first, then watch a flag that flips when the last callback lets go. The
 * final test follows the same ownership through a CefTask that wraps a closure.
 */
#include <string>

#include "gtest/gtest.h"
#include "include/base/cef_bind.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"
#include "include/wrapper/cef_closure_task.h"

namespace {

int Add(int a, int b) { return a + b; }
std::string Join(const std::string& a, const std::string& b, const std::string& c) {
  return a + b + c;
}

// Counts its own copies, so tests can tell when bound state is copied.
struct CopyCounter {
  // The counter lives outside the object and is shared by its copies, so a copy made anywhere
  // inside the callback shows up.
  explicit CopyCounter(int* copies) : copies_(copies) {}
  CopyCounter(const CopyCounter& other) : copies_(other.copies_) { ++*copies_; }
  int* copies_;
};
int ReadCopies(const CopyCounter& counter) { return *counter.copies_; }

class Recorder {
 public:
  void OnDone(bool ok) { results_ += ok ? "ok;" : "failed;"; }
  int Scaled(int value) const { return value * factor_; }

  std::string results_;
  int factor_ = 3;
};

// Counted the program's way and the framework's way.
class ThreadSafeCounted : public base::RefCountedThreadSafe<ThreadSafeCounted> {
 public:
  // `destroyed` is set from the destructor, which is private so that the reference count decides
  // when it runs. The flag must outlive the object.
  explicit ThreadSafeCounted(bool* destroyed) : destroyed_(destroyed) {}
  void Touch() { ++touches_; }
  int touches_ = 0;

 private:
  friend class base::RefCountedThreadSafe<ThreadSafeCounted>;
  ~ThreadSafeCounted() { *destroyed_ = true; }
  bool* destroyed_;
};

class FrameworkCounted : public CefBaseRefCounted {
 public:
  explicit FrameworkCounted(bool* destroyed) : destroyed_(destroyed) {}
  void Touch() { ++touches_; }
  int touches_ = 0;

 private:
  ~FrameworkCounted() override { *destroyed_ = true; }
  bool* destroyed_;
  IMPLEMENT_REFCOUNTING(FrameworkCounted);
};

// Takes a plain pointer, so a reference that keeps the object alive can come only from the bound
// state.
void TouchArgument(ThreadSafeCounted* object) { object->Touch(); }
void CountRun(ThreadSafeCounted* /*object*/, int* runs) { ++*runs; }

TEST(BindTest, FreeFunctionsBindLeadingArguments) {
  base::Callback<int()> all = base::Bind(&Add, 2, 3);
  EXPECT_EQ(5, all.Run());
  base::Callback<int(int)> partial = base::Bind(&Add, 10);
  EXPECT_EQ(11, partial.Run(1));
  base::Callback<int(int, int)> none = base::Bind(&Add);
  EXPECT_EQ(7, none.Run(3, 4));
  base::Callback<std::string(const std::string&)> joined = base::Bind(&Join, "a", std::string("b"));
  EXPECT_EQ("abc", joined.Run("c"));
}

TEST(BindTest, MemberFunctionsLeaveTrailingArgumentsOpen) {
  Recorder recorder;
  // Recorder has no reference count, so the callback merely points at it and `recorder` must
  // outlive the callback.
  base::Callback<void(bool)> done = base::Bind(&Recorder::OnDone, base::Unretained(&recorder));
  done.Run(true);
  done.Run(false);
  EXPECT_EQ("ok;failed;", recorder.results_);

  base::Callback<int()> scaled = base::Bind(&Recorder::Scaled, &recorder, 5);
  // The bound 5 times the default factor of 3 gives 15.
  EXPECT_EQ(15, scaled.Run());
}

TEST(BindTest, BindingACallbackAddsArguments) {
  base::Callback<int(int, int)> add = base::Bind(&Add);
  // The 5 takes the first open parameter of `add`, so Run(3) computes 5 + 3. Binding 1 next fills
  // the last one: 5 + 1 = 6.
  base::Callback<int(int)> add_five = base::Bind(add, 5);
  EXPECT_EQ(8, add_five.Run(3));
  base::Callback<int()> fixed = base::Bind(add_five, 1);
  EXPECT_EQ(6, fixed.Run());
}

TEST(BindTest, BoundArgumentsAreCopiedOnceAndShared) {
  std::string text = "before";
  base::Callback<std::string(const std::string&, const std::string&)> bound =
      base::Bind(&Join, text);
  text = "after";
  // The callback holds its own copy of `text`, so the later assignment does not reach it.
  EXPECT_EQ("before-x", bound.Run("-", "x"));

  int copies = 0;
  CopyCounter counter(&copies);
  base::Callback<int()> read = base::Bind(&ReadCopies, counter);
  // Binding itself may copy, so the count is taken afterwards. Copying the callback and running
  // both must add nothing, since they share one bound state.
  const int copies_at_bind = copies;
  base::Callback<int()> copy_of_callback = read;
  copy_of_callback.Run();
  read.Run();
  EXPECT_EQ(copies_at_bind, copies);
}

TEST(BindTest, CountedReceiverIsKeptAlive) {
  bool destroyed = false;
  scoped_refptr<ThreadSafeCounted> object = new ThreadSafeCounted(&destroyed);
  // A raw pointer to a counted type is retained just like a scoped_refptr, so two closures now
  // hold the object.
  base::Closure touch = base::Bind(&ThreadSafeCounted::Touch, object.get());
  base::Closure touch_by_reference = base::Bind(&ThreadSafeCounted::Touch, object);
  ThreadSafeCounted* raw = object.get();
  object = nullptr;
  EXPECT_FALSE(destroyed);
  touch.Run();
  touch_by_reference.Run();
  // `raw` holds no reference; reading through it works because the closures still do.
  EXPECT_EQ(2, raw->touches_);
  touch_by_reference.Reset();
  // The copy shares the bound state, so resetting `touch` leaves the object alive and resetting
  // `copy` destroys it.
  base::Closure copy = touch;
  touch.Reset();
  EXPECT_TRUE(touch.is_null());
  EXPECT_FALSE(destroyed);
  copy.Reset();
  EXPECT_TRUE(destroyed);
}

TEST(BindTest, FrameworkCountedReceiverAndArgumentsAreKeptAlive) {
  bool receiver_gone = false;
  CefRefPtr<FrameworkCounted> receiver = new FrameworkCounted(&receiver_gone);
  base::Closure touch = base::Bind(&FrameworkCounted::Touch, receiver.get());
  // More than one reference here means that Bind added its own, although it was given a raw
  // pointer.
  EXPECT_FALSE(receiver->HasOneRef());

  bool argument_gone = false;
  scoped_refptr<ThreadSafeCounted> argument = new ThreadSafeCounted(&argument_gone);
  // The same holds for a counted object bound as an ordinary argument instead of as the receiver.
  base::Closure touch_argument = base::Bind(&TouchArgument, argument.get());
  EXPECT_FALSE(argument->HasOneRef());

  receiver = nullptr;
  argument = nullptr;
  touch.Run();
  touch_argument.Run();
  EXPECT_FALSE(receiver_gone);
  EXPECT_FALSE(argument_gone);
  touch.Reset();
  touch_argument.Reset();
  EXPECT_TRUE(receiver_gone);
  EXPECT_TRUE(argument_gone);
}

TEST(BindTest, UnretainedTakesNoReference) {
  bool destroyed = false;
  scoped_refptr<ThreadSafeCounted> object = new ThreadSafeCounted(&destroyed);
  base::Closure touch = base::Bind(&ThreadSafeCounted::Touch, base::Unretained(object.get()));
  EXPECT_TRUE(object->HasOneRef());
  touch.Run();
  EXPECT_EQ(1, object->touches_);
  // The closure now points at a destroyed object, so it must not be run again.
  object = nullptr;
  EXPECT_TRUE(destroyed);
}

TEST(BindTest, NullCallbackRunsAsNothing) {
  base::Callback<int(int)> empty;
  EXPECT_TRUE(empty.is_null());
  // An empty callback ignores its argument and returns zero for an int result.
  EXPECT_EQ(0, empty.Run(4));
}

TEST(BindTest, ClosureTaskDropsItsClosureAfterRunning) {
  bool destroyed = false;
  int runs = 0;
  scoped_refptr<ThreadSafeCounted> object = new ThreadSafeCounted(&destroyed);
  CefRefPtr<CefTask> task = CefCreateClosureTask(base::Bind(&CountRun, object.get(), &runs));
  object = nullptr;
  EXPECT_FALSE(destroyed);
  task->Execute();
  EXPECT_EQ(1, runs);
  // The object's last reference went with the closure while the task lives on.
  EXPECT_TRUE(destroyed);
  // The closure is gone after the first run, so a second Execute() does nothing and `runs` stays
  // at 1.
  task->Execute();
  EXPECT_EQ(1, runs);
}

}  // namespace
