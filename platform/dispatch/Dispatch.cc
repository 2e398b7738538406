/*
 * Maps main-queue blocks and timer sources onto the process's main run loop. A source is created
 * suspended, given its times and handler, and then resumed, which turns those settings into one
 * run loop timer. Settings are read at resume, so changing the times afterwards does not move a
 * running timer. The source is reference counted: the creator holds one reference, and the run
 * loop timer holds another from resume until a one-shot firing or a cancel gives it up.
 */
#include "dispatch/dispatch.h"

#include <atomic>
#include <chrono>
#include <memory>

#include "MainRunLoop.h"

struct dispatch_queue_s {};
struct dispatch_source_type_s {};

const dispatch_source_type_s _dispatch_source_type_timer = {};

struct dispatch_source_s {
  std::atomic<int> references{1};
  dispatch_time_t start = DISPATCH_TIME_NOW;
  uint64_t interval = DISPATCH_TIME_FOREVER;
  std::shared_ptr<dispatch_block_t> handler;
  // Non-zero while the run loop timer holds a reference; whoever gives up that reference zeroes
  // this first, so it is dropped once.
  platform::MainRunLoop::TimerId timer = 0;
  bool resumed = false;
  bool cancelled = false;
};

namespace {

dispatch_queue_s g_main_queue;

uint64_t NowNs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void Retain(dispatch_source_t source) { source->references.fetch_add(1); }

void Release(dispatch_source_t source) {
  if (source->references.fetch_sub(1) == 1) delete source;
}

void Fire(dispatch_source_t source) {
  if (source->cancelled || !source->handler) return;
  // A copy: the handler may cancel its own source.
  std::shared_ptr<dispatch_block_t> handler = source->handler;
  (*handler)();
}

}  // namespace

dispatch_queue_t dispatch_get_main_queue() { return &g_main_queue; }

dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta) {
  const uint64_t base = when == DISPATCH_TIME_NOW ? NowNs() : when;
  return delta < 0 ? base - static_cast<uint64_t>(-delta) : base + static_cast<uint64_t>(delta);
}

dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t, unsigned long,
                                         dispatch_queue_t queue) {
  if (type != DISPATCH_SOURCE_TYPE_TIMER || queue != &g_main_queue) return nullptr;
  return new dispatch_source_s;
}

void dispatch_source_set_timer(dispatch_source_t source, dispatch_time_t start, uint64_t interval,
                               uint64_t) {
  if (!source) return;
  source->start = start;
  source->interval = interval;
}

void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t handler) {
  if (!source) return;
  source->handler = std::make_shared<dispatch_block_t>(std::move(handler));
}

void dispatch_resume(dispatch_source_t source) {
  if (!source || source->resumed || source->cancelled) return;
  source->resumed = true;
  const uint64_t now = NowNs();
  const uint64_t start = source->start == DISPATCH_TIME_NOW ? now : source->start;
  // The times are unsigned, so a start already in the past would wrap to a huge delay if
  // subtracted; it fires at once instead.
  const double delay = start > now ? static_cast<double>(start - now) / NSEC_PER_SEC : 0.0;
  // AddTimer takes 0 as "fire once", which is how FOREVER is passed on; an interval of 500 *
  // NSEC_PER_MSEC becomes 0.5 seconds.
  const double interval = source->interval == DISPATCH_TIME_FOREVER
                              ? 0.0
                              : static_cast<double>(source->interval) / NSEC_PER_SEC;
  // The run loop's timer holds a reference until it fired or was cancelled.
  Retain(source);
  const bool repeats = interval > 0.0;
  source->timer = platform::MainRunLoop::Get().AddTimer(delay, interval, [source, repeats] {
    Fire(source);
    // A handler that cancelled its own source has already zeroed the timer and dropped this
    // reference.
    if (!repeats && source->timer != 0) {
      // A one-shot timer never fires again: what its handler holds goes now.
      source->handler.reset();
      // Must come before Release, which may delete the source.
      source->timer = 0;
      Release(source);
    }
  });
}

void dispatch_source_cancel(dispatch_source_t source) {
  if (!source || source->cancelled) return;
  source->cancelled = true;
  source->handler.reset();
  // A source cancelled before it was resumed has no timer, hence no extra reference to drop.
  if (source->timer != 0) {
    platform::MainRunLoop::Get().CancelTimer(source->timer);
    source->timer = 0;
    Release(source);
  }
}

long dispatch_source_testcancel(dispatch_source_t source) {
  return source && source->cancelled ? 1 : 0;
}

void dispatch_release(dispatch_source_t source) {
  if (source) Release(source);
}

void dispatch_async(dispatch_queue_t, dispatch_block_t block) {
  platform::MainRunLoop::Get().Post(std::move(block));
}
