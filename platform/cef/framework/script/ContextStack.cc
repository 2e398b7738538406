/*
 * Keeps the entered script contexts of each thread in a fixed array, holding a reference on each
 * from Push to Pop. Pops have to mirror pushes, since only the innermost context can be removed.
 * ContextScope pairs the two and pops only if its push succeeded.
 */
#include "framework/script/ContextStack.h"

#include "framework/FrameworkLog.h"
#include "framework/script/V8ContextImpl.h"

namespace cef_framework {

namespace {

// Plain data, so the thread-local storage needs no destructor.
constexpr int kMaxDepth = 512;
thread_local V8ContextImpl* t_entries[kMaxDepth];
thread_local int t_depth = 0;

}  // namespace

bool ContextStack::Push(V8ContextImpl* context) {
  if (t_depth >= kMaxDepth) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "script contexts nested too deeply; not entered");
    return false;
  }
  context->AddRef();
  t_entries[t_depth++] = context;
  return true;
}

bool ContextStack::Pop(V8ContextImpl* context) {
  if (t_depth == 0 || t_entries[t_depth - 1] != context) return false;
  // Cleared before Release, which may destroy the context and run code that looks at this stack.
  t_entries[--t_depth] = nullptr;
  context->Release();
  return true;
}

V8ContextImpl* ContextStack::Top() { return t_depth > 0 ? t_entries[t_depth - 1] : nullptr; }

int ContextStack::Depth() { return t_depth; }

ContextScope::ContextScope(V8ContextImpl* context)
    : context_(context), entered_(context && ContextStack::Push(context)) {}

ContextScope::~ContextScope() {
  if (entered_) ContextStack::Pop(context_);
}

}  // namespace cef_framework
