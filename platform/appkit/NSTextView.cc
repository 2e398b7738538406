/*
 * Holds a text view's string, font and two colours as retained references, which the setters
 * replace and the destructor gives up.
 */
#include "AppKit/NSTextView.h"

#include "AppKit/NSColor.h"
#include "AppKit/NSFont.h"
#include "AssignRetained.h"
#include "Foundation/NSString.h"

NSTextView::~NSTextView() {
  // The type arguments are spelled out because a bare nullptr has no pointer type to deduce from.
  platform::AssignRetained<NSString>(string_, nullptr);
  platform::AssignRetained<NSFont>(font_, nullptr);
  platform::AssignRetained<NSColor>(text_color_, nullptr);
  platform::AssignRetained<NSColor>(background_color_, nullptr);
}

NSTextView* NSTextView::initWithFrame(NSRect frame) {
  NSView::initWithFrame(frame);
  return this;
}

// A view without text answers with an empty string, so callers need no null check.
NSString* NSTextView::string() const {
  return string_ != nullptr ? string_ : platform::MakeString(std::string());
}

void NSTextView::setString(NSString* text) { platform::AssignRetained(string_, text); }
void NSTextView::setFont(NSFont* font) { platform::AssignRetained(font_, font); }
void NSTextView::setTextColor(NSColor* color) { platform::AssignRetained(text_color_, color); }
void NSTextView::setBackgroundColor(NSColor* color) {
  platform::AssignRetained(background_color_, color);
}
