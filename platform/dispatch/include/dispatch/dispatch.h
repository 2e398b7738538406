// libdispatch stand-in: the main queue and one-shot timer sources over the
// process's main run loop. Event handlers are C++ callables in place of
// blocks. Timer sources live on the main queue only.
#pragma once

#include <cstdint>
#include <functional>

typedef uint64_t dispatch_time_t;
#define DISPATCH_TIME_NOW (0ull)
#define DISPATCH_TIME_FOREVER (~0ull)
#define NSEC_PER_SEC 1000000000ull
#define NSEC_PER_MSEC 1000000ull

struct dispatch_queue_s;
typedef dispatch_queue_s* dispatch_queue_t;
struct dispatch_source_s;
typedef dispatch_source_s* dispatch_source_t;
struct dispatch_source_type_s;
typedef const dispatch_source_type_s* dispatch_source_type_t;

extern const dispatch_source_type_s _dispatch_source_type_timer;
#define DISPATCH_SOURCE_TYPE_TIMER (&_dispatch_source_type_timer)

typedef std::function<void()> dispatch_block_t;

dispatch_queue_t dispatch_get_main_queue();

// `when` plus `delta` nanoseconds, on a monotonic clock.
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);

// A suspended source; null for another type or queue.
dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle,
                                         unsigned long mask, dispatch_queue_t queue);
// `interval` DISPATCH_TIME_FOREVER: fires once at `start`.
void dispatch_source_set_timer(dispatch_source_t source, dispatch_time_t start, uint64_t interval,
                               uint64_t leeway);
void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t handler);
// Starts the timer of a suspended source.
void dispatch_resume(dispatch_source_t source);
// The handler never runs afterwards and is released (main thread).
void dispatch_source_cancel(dispatch_source_t source);
long dispatch_source_testcancel(dispatch_source_t source);
// Drops the caller's reference; the source goes once cancelled or fired.
void dispatch_release(dispatch_source_t source);

// Any thread: `block` runs on the main thread.
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
