// The script contexts entered on the calling thread, innermost last. Script
// that runs enters its context for the duration; Enter()/Exit() nest.
#pragma once

namespace cef_framework {

class V8ContextImpl;

class ContextStack {
 public:
  // False (logged) when the nesting gets absurdly deep.
  static bool Push(V8ContextImpl* context);
  // False when `context` is not the innermost one.
  static bool Pop(V8ContextImpl* context);
  // Borrowed; null when none.
  static V8ContextImpl* Top();
  static int Depth();
};

// Enters a context for a scope.
class ContextScope {
 public:
  explicit ContextScope(V8ContextImpl* context);
  ~ContextScope();
  bool entered() const { return entered_; }

 private:
  V8ContextImpl* context_;
  bool entered_;
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;
};

}  // namespace cef_framework
