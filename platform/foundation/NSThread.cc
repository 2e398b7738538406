/*
 * Hands out one thread object per thread and answers whether the caller is on the main thread. The
 * main object is permanent and shared, while another thread's is created on first request and
 * released when that thread ends.
 */
#include "Foundation/NSThread.h"

#include <chrono>
#include <thread>

#include "MainRunLoop.h"

namespace {

// The thread object of a thread other than the main one, released when the
// thread ends.
struct ThreadObject {
  NSThread* thread = nullptr;
  ~ThreadObject() {
    if (thread != nullptr) thread->release();
  }
};

}  // namespace

NSThread::NSThread(bool is_main) : is_main_(is_main) {}

NSThread* NSThread::currentThread() {
  if (platform::MainRunLoop::IsMainThread()) return mainThread();
  thread_local ThreadObject object;
  if (object.thread == nullptr) object.thread = new NSThread(false);
  return object.thread;
}

NSThread* NSThread::mainThread() {
  static NSThread* main_thread = [] {
    NSThread* thread = new NSThread(true);
    thread->MakePermanent();
    return thread;
  }();
  return main_thread;
}

BOOL NSThread::isMainThread() { return platform::MainRunLoop::IsMainThread(); }

void NSThread::sleepForTimeInterval(NSTimeInterval seconds) {
  // Zero and negative intervals return at once.
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
