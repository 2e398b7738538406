// setTimeout, setInterval, clearTimeout and clearInterval of a world, on the
// main run loop. A timer's callback and arguments stay on the heap; a fired
// callback runs as page code.
#pragma once

#include <duktape.h>

#include <map>

#include "MainRunLoop.h"

namespace cef_framework {

class ScriptWorldState;

class PageTimers {
 public:
  explicit PageTimers(ScriptWorldState* state) : state_(state) {}
  ~PageTimers();

  // Defines the four functions on the global object.
  void Install(duk_context* ctx);
  int PendingCount() const { return static_cast<int>(active_.size()); }
  void CancelAll();

 private:
  static duk_ret_t SetTimer(duk_context* ctx);
  static duk_ret_t ClearTimer(duk_context* ctx);
  static duk_ret_t CallTimer(duk_context* ctx, void* udata);

  // The callback and its arguments are the stack's values (array at -1).
  int Start(duk_context* ctx, double delay_ms, bool repeat);
  void Clear(int id);
  void Fire(int id);

  ScriptWorldState* state_;
  void* table_ = nullptr;
  int next_id_ = 1;
  std::map<int, platform::MainRunLoop::TimerId> active_;
  std::map<int, bool> repeating_;

  PageTimers(const PageTimers&) = delete;
  PageTimers& operator=(const PageTimers&) = delete;
};

}  // namespace cef_framework
