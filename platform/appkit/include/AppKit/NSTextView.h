// A text view holding its text and how it is shown; nothing is laid out.
#pragma once

#include "AppKit/NSView.h"

// Keeps a text with its font, colours, alignment and flags as properties to be read back. The
// flags and alignment are set inline by plain assignment, so changing them triggers no other work;
// the setters that take objects are defined out of line.
class NSColor;
class NSFont;
class NSString;

enum NSTextAlignment : NSInteger {
  NSTextAlignmentLeft = 0,
  NSTextAlignmentRight = 1,
  NSTextAlignmentCenter = 2,
  NSTextAlignmentJustified = 3,
  NSTextAlignmentNatural = 4,
};

class NSTextView : public NSView {
 public:
  ~NSTextView() override;

  NSTextView* initWithFrame(NSRect frame) override;

  NSString* string() const;  // "" when never set
  void setString(NSString* text);
  BOOL isEditable() const { return editable_; }
  void setEditable(BOOL flag) { editable_ = flag; }
  BOOL isSelectable() const { return selectable_; }
  void setSelectable(BOOL flag) { selectable_ = flag; }
  NSTextAlignment alignment() const { return alignment_; }
  void setAlignment(NSTextAlignment alignment) { alignment_ = alignment; }
  BOOL drawsBackground() const { return draws_background_; }
  void setDrawsBackground(BOOL flag) { draws_background_ = flag; }
  NSFont* font() const { return font_; }
  void setFont(NSFont* font);
  NSColor* textColor() const { return text_color_; }
  void setTextColor(NSColor* color);
  NSColor* backgroundColor() const { return background_color_; }
  void setBackgroundColor(NSColor* color);

 private:
  NSString* string_ = nullptr;
  // Null until set, and font() hands that null back, as the colour getters do; string() instead
  // gives an empty string for a null field.
  NSFont* font_ = nullptr;
  NSColor* text_color_ = nullptr;
  NSColor* background_color_ = nullptr;
  // The default is 4, not zero: a zeroed alignment would mean left.
  NSTextAlignment alignment_ = NSTextAlignmentNatural;
  bool editable_ = true;
  bool selectable_ = true;
  bool draws_background_ = true;
};
