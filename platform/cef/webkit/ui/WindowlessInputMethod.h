// The input method of a windowless web view: the host's composition calls
// (set, commit, finish, cancel) become the engine's input-method context
// signals, so the page sees its composition events; the caret area the
// engine reports goes back to the render handler. UI thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace cef_webkit {

class WindowlessInputMethod {
 public:
  // `cursor_area` hears the caret rectangle in device pixels.
  explicit WindowlessInputMethod(std::function<void(int, int, int, int)> cursor_area);
  ~WindowlessInputMethod();
  WindowlessInputMethod(const WindowlessInputMethod&) = delete;
  WindowlessInputMethod& operator=(const WindowlessInputMethod&) = delete;

  WebKitInputMethodContext* context() const { return context_; }
  // `cursor` counts characters into `text`.
  void SetComposition(const std::string& text, unsigned cursor);
  void Commit(const std::string& text);
  // Commits what is composed.
  void Finish();
  void Cancel();
  bool composing() const;

 private:
  WebKitInputMethodContext* context_;
};

}  // namespace cef_webkit
