// The script contexts entered on the calling thread, innermost last. Script
// that runs, and native code called back from script, enter their context
// for the duration; Enter()/Exit() nest.
#pragma once

namespace cef_webkit {

class JscV8Context;

class ContextStack {
 public:
  // False (logged) when the nesting gets absurdly deep.
  static bool Push(JscV8Context* context);
  // False when `context` is not the innermost one.
  static bool Pop(JscV8Context* context);
  // Borrowed; null when none.
  static JscV8Context* Top();
};

// Enters a context for a scope.
class ContextScope {
 public:
  explicit ContextScope(JscV8Context* context);
  ~ContextScope();

 private:
  JscV8Context* context_;
  bool entered_;
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;
};

}  // namespace cef_webkit
