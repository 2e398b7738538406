// The input method's client for a windowless browser: between the two key
// hooks it records what the input method inserted or marked, then tells the
// browser once what the key did (a key and its character, committed text,
// a composition, its end or its cancel). Main thread.
#pragma once

#include <string>
#include <vector>

#include "AppKit/NSTextInputContext.h"
#include "include/cef_browser.h"

class NSEvent;

class CefTextInputClientOSRMac : public NSTextInputClient {
 public:
  CefTextInputClientOSRMac* initWithBrowser(CefRefPtr<CefBrowser>* browser);
  void detach();

  BOOL handlingKeyDown() const { return handlingKeyDown_; }
  void setHandlingKeyDown(BOOL flag) { handlingKeyDown_ = flag; }
  NSRange markedRange() const;
  NSRange selectedRange() const;
  void ChangeCompositionRange_character_bounds(const CefRange& range,
                                               const std::vector<CefRect>& bounds);
  // The rectangle of a composed character, in view coordinates; empty when
  // the browser reported none for it.
  CefRect firstViewRectForCharacterRange_actualRange(NSRange range, NSRange* actual) const;

  // NSTextInputClient
  void insertText_replacementRange(const std::u16string& text, NSRange range) override;
  void setMarkedText_selectedRange_replacementRange(const std::u16string& text, NSRange selected,
                                                    NSRange replacement) override;
  void unmarkText() override;
  BOOL hasMarkedText() const override { return hasMarkedText_; }

  void HandleKeyEventBeforeTextInputClient(NSEvent* keyEvent);
  void HandleKeyEventAfterTextInputClient(CefKeyEvent keyEvent);

 private:
  CefRefPtr<CefBrowserHost> Host() const;

  NSRange markedRange_;
  CefRange composition_range_;
  std::vector<CefRect> composition_bounds_;
  BOOL handlingKeyDown_ = NO;
  BOOL hasMarkedText_ = NO;
  BOOL oldHasMarkedText_ = NO;
  BOOL unmarkTextCalled_ = NO;
  NSRange selectedRange_;
  std::string textToBeInserted_;
  std::u16string markedText_;
  std::vector<CefCompositionUnderline> underlines_;
  CefRange setMarkedTextReplacementRange_;
  CefRefPtr<CefBrowser> browser_;
};

// An NSRange as the browser counts: (location, location + length), NSNotFound
// becoming the invalid range.
CefRange RangeFromNSRange(NSRange range);
