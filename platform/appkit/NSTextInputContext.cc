#include "AppKit/NSTextInputContext.h"

#include "AppKit/NSEvent.h"

namespace {

// Keys with Command or Control held are commands, not text; characters
// below the space and the private-use function keys are not text either.
bool IsText(const NSEvent* event) {
  if (event->modifierFlags() & (NSEventModifierFlagCommand | NSEventModifierFlagControl)) {
    return false;
  }
  if (event->characters().empty()) return false;
  for (char16_t unit : event->characters()) {
    if (unit < 0x20 || unit == 0x7F || (unit >= 0xF700 && unit <= 0xF8FF)) return false;
  }
  return true;
}

}  // namespace

NSTextInputContext::~NSTextInputContext() {
  if (client_ != nullptr) client_->release();
}

NSTextInputContext* NSTextInputContext::initWithClient(NSTextInputClient* client) {
  if (client != nullptr) client_ = static_cast<NSTextInputClient*>(client->retain());
  return this;
}

BOOL NSTextInputContext::handleEvent(NSEvent* event) {
  if (client_ == nullptr || event == nullptr || event->type() != NSEventTypeKeyDown) return NO;
  if (!IsText(event)) return NO;
  client_->insertText_replacementRange(event->characters(), NSMakeRange(NSNotFound, 0));
  return YES;
}
