/*
 * Keeps the entered contexts of each thread in a fixed array, with a reference held by every entry
 * from Push to Pop. ContextScope pairs the two calls and pops only when its own push went through,
 * so a refused entry leaves the order intact.
 */
#include "script/ContextStack.h"

#include "framework/FrameworkLog.h"
#include "script/JscV8Context.h"

namespace cef_webkit {

namespace {

// Plain data, so the thread-local storage needs no destructor.
constexpr int kMaxDepth = 512;
thread_local JscV8Context* t_entries[kMaxDepth];
thread_local int t_depth = 0;

}  // namespace

bool ContextStack::Push(JscV8Context* context) {
  if (t_depth >= kMaxDepth) {
    cef_framework::FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                                       "script contexts nested too deeply; not entered");
    return false;
  }
  context->AddRef();
  t_entries[t_depth++] = context;
  return true;
}

bool ContextStack::Pop(JscV8Context* context) {
  if (t_depth == 0 || t_entries[t_depth - 1] != context) return false;
  t_entries[--t_depth] = nullptr;
  // The entry is cleared first, so the stack no longer names the context should this reference be
  // its last.
  context->Release();
  return true;
}

JscV8Context* ContextStack::Top() { return t_depth > 0 ? t_entries[t_depth - 1] : nullptr; }

ContextScope::ContextScope(JscV8Context* context)
    : context_(context), entered_(context && ContextStack::Push(context)) {}

ContextScope::~ContextScope() {
  if (entered_) ContextStack::Pop(context_);
}

}  // namespace cef_webkit
