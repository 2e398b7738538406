/*
 * Runs a page's timeouts and intervals on the main run loop. The callback and its arguments sit in
 * an array in a table inside the Duktape heap, while active_ and repeating_ hold the native side
 * under the same id. SetTimer builds that array and Start files it and arms the native timer. When
 * the timer is due, Fire fetches the array and runs it through CallTimer under SafeCall. Install
 * must come first, since it makes the table that the other steps push.
 */
#include "framework/script/PageTimers.h"

#include <cmath>
#include <memory>

#include "framework/FrameworkLog.h"
#include "framework/script/ScriptWorldState.h"

namespace cef_framework {

namespace {

// `repeat` is stored as the function's magic value, which is how one SetTimer serves both
// setTimeout and setInterval.
struct TimerFunction {
  const char* name;
  duk_c_function function;
  duk_int_t repeat;
};

// Browsers cap delays to a signed 32-bit count of milliseconds.
constexpr double kMaxDelayMs = 2147483647.0;
// Intervals of 0 would spin the loop.
constexpr double kMinIntervalMs = 1.0;

}  // namespace

PageTimers::~PageTimers() { CancelAll(); }

void PageTimers::Install(duk_context* ctx) {
  // table_ is a borrowed heap pointer. It stays valid because the global stash, which page code
  // cannot reach, keeps the table alive.
  duk_push_global_stash(ctx);
  duk_push_object(ctx);
  table_ = duk_get_heapptr(ctx, -1);
  duk_put_prop_string(ctx, -2, "timers");
  duk_pop(ctx);

  static const TimerFunction kFunctions[] = {
      {"setTimeout", &PageTimers::SetTimer, 0},
      {"setInterval", &PageTimers::SetTimer, 1},
      {"clearTimeout", &PageTimers::ClearTimer, 0},
      {"clearInterval", &PageTimers::ClearTimer, 0},
  };
  duk_push_global_object(ctx);
  for (const TimerFunction& entry : kFunctions) {
    // With DUK_VARARGS duk_get_top gives the number of arguments really passed, which SetTimer
    // needs to find the extra ones.
    duk_push_c_function(ctx, entry.function, DUK_VARARGS);
    duk_set_magic(ctx, -1, entry.repeat);
    duk_put_prop_string(ctx, -2, entry.name);
  }
  duk_pop(ctx);
}

// Leaves the heap table alone, so it also works when the heap is about to go or is gone already.
void PageTimers::CancelAll() {
  for (const auto& entry : active_) platform::MainRunLoop::Get().CancelTimer(entry.second);
  active_.clear();
  repeating_.clear();
}

duk_ret_t PageTimers::SetTimer(duk_context* ctx) {
  const duk_idx_t count = duk_get_top(ctx);
  if (count == 0 || !(duk_is_function(ctx, 0) || duk_is_string(ctx, 0))) {
    duk_push_int(ctx, 0);
    return 1;
  }
  double delay = count > 1 ? duk_to_number(ctx, 1) : 0;
  // Written as a negation so that NaN, for example from a delay of "abc", becomes 0 just as a
  // negative delay does.
  if (!(delay >= 0)) delay = 0;
  if (delay > kMaxDelayMs) delay = kMaxDelayMs;
  // The callback and the extra arguments, kept on the heap until it fires.
  duk_push_array(ctx);
  duk_dup(ctx, 0);
  duk_put_prop_index(ctx, -2, 0);
  // The delay is left out, so setTimeout(f, 10, a, b) stores [f, a, b]: argument 2 lands at index
  // 1.
  for (duk_idx_t i = 2; i < count; ++i) {
    duk_dup(ctx, i);
    duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(i - 1));
  }
  int id = 0;
  {
    ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
    if (state && !state->disposed()) {
      id = state->timers().Start(ctx, delay, duk_get_current_magic(ctx) != 0);
    }
  }
  duk_push_int(ctx, id);
  return 1;
}

// Timeouts and intervals share one id sequence, so either clear function stops either kind. Ids
// start at 1; 0 stands for no timer and is ignored.
duk_ret_t PageTimers::ClearTimer(duk_context* ctx) {
  const int id = duk_get_top(ctx) > 0 && duk_is_number(ctx, 0) ? duk_get_int(ctx, 0) : 0;
  ScriptWorldState* state = ScriptWorldState::FromHeap(ctx);
  if (state && id > 0) state->timers().Clear(id);
  return 0;
}

int PageTimers::Start(duk_context* ctx, double delay_ms, bool repeat) {
  if (!platform::MainRunLoop::IsMainThread()) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "page timers need a world on the main thread; timer refused");
    return 0;
  }
  const int id = next_id_++;
  duk_push_heapptr(ctx, table_);
  // The array was on top before the table was pushed. The swap puts the table below it, as
  // duk_put_prop_index expects.
  duk_swap_top(ctx, -2);
  duk_put_prop_index(ctx, -2, static_cast<duk_uarridx_t>(id));
  duk_pop(ctx);

  if (repeat && delay_ms < kMinIntervalMs) delay_ms = kMinIntervalMs;
  // A weak reference keeps a pending timer from holding the world alive. The lock taken when it
  // fires keeps the state until the callback has returned.
  std::weak_ptr<ScriptWorldState> weak = state_->weak_from_this();
  const double seconds = delay_ms / 1000.0;
  active_[id] = platform::MainRunLoop::Get().AddTimer(seconds, repeat ? seconds : 0.0,
                                                      [weak, id] {
                                                        std::shared_ptr<ScriptWorldState> state =
                                                            weak.lock();
                                                        if (state) state->timers().Fire(id);
                                                      });
  repeating_[id] = repeat;
  return id;
}

void PageTimers::Clear(int id) {
  auto it = active_.find(id);
  if (it == active_.end()) return;
  platform::MainRunLoop::Get().CancelTimer(it->second);
  active_.erase(it);
  repeating_.erase(id);
  duk_context* ctx = state_->ctx();
  if (!ctx || state_->disposed()) return;
  duk_push_heapptr(ctx, table_);
  duk_del_prop_index(ctx, -1, static_cast<duk_uarridx_t>(id));
  duk_pop(ctx);
}

// Stack: [entry] -> the callback's result.
duk_ret_t PageTimers::CallTimer(duk_context* ctx, void* /*udata*/) {
  duk_get_prop_index(ctx, 0, 0);
  if (duk_is_string(ctx, -1)) {
    duk_push_string(ctx, "timer");
    duk_compile(ctx, DUK_COMPILE_EVAL);
    duk_call(ctx, 0);
    return 1;
  }
  duk_push_global_object(ctx);
  const duk_size_t length = duk_get_length(ctx, 0);
  for (duk_size_t i = 1; i < length; ++i) {
    duk_get_prop_index(ctx, 0, static_cast<duk_uarridx_t>(i));
  }
  duk_call_method(ctx, static_cast<duk_idx_t>(length > 0 ? length - 1 : 0));
  return 1;
}

void PageTimers::Fire(int id) {
  if (active_.find(id) == active_.end()) return;
  ScriptWorldState::ApiScope scope(state_, "page timer");
  if (!scope) return;
  const bool repeat = repeating_[id];
  duk_context* ctx = state_->ctx();
  duk_push_heapptr(ctx, table_);
  duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(id));
  // A one-shot timer is forgotten before its callback runs, so it no longer counts as pending
  // there and clearing its own id does nothing. An interval stays listed, so its callback can
  // clear it.
  if (!repeat) {
    duk_del_prop_index(ctx, -2, static_cast<duk_uarridx_t>(id));
    active_.erase(id);
    repeating_.erase(id);
  }
  duk_remove(ctx, -2);
  // SafeCall replaces the entry with one value, a result or an error, and the pop below removes
  // either.
  if (!state_->SafeCall(&PageTimers::CallTimer, nullptr, 1)) state_->ReportUncaught(-1);
  duk_pop(ctx);
}

}  // namespace cef_framework
