// The text input of a view: the input context hands a view's key events to
// the input method (GTK's own, the simple context: compose sequences and
// Ctrl+Shift+U code entry), which calls back into the context's client with
// inserted or marked text. Keys the input method leaves alone insert their
// characters when these are text; other keys insert nothing.
#pragma once

#include <string>

#include "Foundation/NSObject.h"

class NSEvent;

struct NSRange {
  NSUInteger location = 0;
  NSUInteger length = 0;
};
inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) {
  return NSRange{location, length};
}

// The client side (AppKit's NSTextInputClient protocol); text is UTF-16.
class NSTextInputClient : public NSObject {
 public:
  virtual void insertText_replacementRange(const std::u16string& text, NSRange range) = 0;
  virtual void setMarkedText_selectedRange_replacementRange(const std::u16string& text,
                                                            NSRange selected,
                                                            NSRange replacement) = 0;
  virtual void unmarkText() = 0;
  virtual BOOL hasMarkedText() const = 0;
};

class NSTextInputContext : public NSObject {
 public:
  ~NSTextInputContext() override;

  // Retains the client.
  NSTextInputContext* initWithClient(NSTextInputClient* client);
  NSTextInputClient* client() const { return client_; }
  // True when the input method took the event.
  BOOL handleEvent(NSEvent* event);

 private:
  static void OnCommit(void* im, const char* text, void* self);
  static void OnPreeditChanged(void* im, void* self);

  NSTextInputClient* client_ = nullptr;
  void* im_ = nullptr;  // GtkIMContext*
};
