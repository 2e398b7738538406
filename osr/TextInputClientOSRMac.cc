/*
 * Gathers what the input method does during one key press and turns it into browser calls
 * afterwards. HandleKeyEventBeforeTextInputClient clears the record and raises handlingKeyDown_,
 * insertText, setMarkedText and unmarkText then only store their results, and
 * HandleKeyEventAfterTextInputClient sends them. Outside a key press the same three methods call
 * the browser host at once. In the other direction, the browser reports the composition's range
 * and character rectangles, from which the input method's position queries are answered.
 */
#include "TextInputClientOSRMac.h"

#include "AppKit/NSEvent.h"

namespace {

// The keypad's Clear key sends no character.
constexpr int kKeypadClearKeyCode = 71;
constexpr cef_color_t kBlackUnderline = 0xFF000000;
const CefRange kInvalidRange(UINT32_MAX, UINT32_MAX);

std::string ToUtf8(const std::u16string& text) { return CefString(text).ToString(); }

}  // namespace

// The second number changes from a length to an end: (3, 2) becomes (3, 5).
CefRange RangeFromNSRange(NSRange range) {
  if (range.location == static_cast<NSUInteger>(NSNotFound)) return kInvalidRange;
  return CefRange(static_cast<uint32_t>(range.location),
                  static_cast<uint32_t>(range.location + range.length));
}

CefTextInputClientOSRMac* CefTextInputClientOSRMac::initWithBrowser(
    CefRefPtr<CefBrowser>* browser) {
  // A null pointer leaves the client without a browser, as after detach.
  if (browser) browser_ = *browser;
  setMarkedTextReplacementRange_ = kInvalidRange;
  return this;
}

void CefTextInputClientOSRMac::detach() { browser_ = nullptr; }

CefRefPtr<CefBrowserHost> CefTextInputClientOSRMac::Host() const {
  // Null once detached; callers test it, so their records still change but nothing is sent.
  return browser_ ? browser_->GetHost() : nullptr;
}

NSRange CefTextInputClientOSRMac::markedRange() const {
  // The stored range outlives the composition, so the flag decides whether it counts.
  return hasMarkedText_ ? markedRange_ : NSMakeRange(NSNotFound, 0);
}

NSRange CefTextInputClientOSRMac::selectedRange() const {
  if (selectedRange_.location == static_cast<NSUInteger>(NSNotFound) ||
      selectedRange_.length == 0) {
    return NSMakeRange(NSNotFound, 0);
  }
  return selectedRange_;
}

// Position queries index the bounds by character, counted from the start of this range: 5 to 8 is
// stored as location 5, length 3.
void CefTextInputClientOSRMac::ChangeCompositionRange_character_bounds(
    const CefRange& range, const std::vector<CefRect>& bounds) {
  composition_range_ = range;
  // A range reported backwards holds no characters.
  markedRange_ = NSMakeRange(range.from, range.to >= range.from ? range.to - range.from : 0);
  composition_bounds_ = bounds;
}

CefRect CefTextInputClientOSRMac::firstViewRectForCharacterRange_actualRange(
    NSRange range, NSRange* actual) const {
  NSUInteger index = range.location == static_cast<NSUInteger>(NSNotFound) ? markedRange_.location
                                                                          : range.location;
  // Turns a document position into an index into the composition: with marked text at 5, location
  // 7 gives 2. A smaller location is taken as an index already, and NSNotFound ends up as 0.
  if (index >= markedRange_.location) index -= markedRange_.location;
  CefRect rect;
  if (index < composition_bounds_.size()) rect = composition_bounds_[index];
  if (actual) *actual = NSMakeRange(index, range.length);
  return rect;
}

void CefTextInputClientOSRMac::insertText_replacementRange(const std::u16string& text,
                                                           NSRange range) {
  if (handlingKeyDown_) {
    // Appended, since one key press may insert text more than once.
    textToBeInserted_.append(ToUtf8(text));
  } else if (CefRefPtr<CefBrowserHost> host = Host()) {
    host->ImeCommitText(text, RangeFromNSRange(range), 0);
  }
  hasMarkedText_ = NO;
}

void CefTextInputClientOSRMac::setMarkedText_selectedRange_replacementRange(
    const std::u16string& text, NSRange selected, NSRange replacement) {
  // Setting empty text ends the composition, which the after-key step can then tell from an
  // unmark.
  hasMarkedText_ = !text.empty();
  selectedRange_ = selected;
  markedText_ = text;
  underlines_.clear();
  // Plain marked text carries one thin black underline over all of it.
  if (!text.empty()) {
    CefCompositionUnderline line;
    // The length counts UTF-16 units, the units of the marked text itself.
    line.range = CefRange(0, static_cast<uint32_t>(text.size()));
    line.color = kBlackUnderline;
    underlines_.push_back(line);
  }
  if (handlingKeyDown_) {
    setMarkedTextReplacementRange_ = RangeFromNSRange(replacement);
    return;
  }
  if (CefRefPtr<CefBrowserHost> host = Host()) {
    host->ImeSetComposition(markedText_, underlines_, RangeFromNSRange(replacement),
                            RangeFromNSRange(selected));
  }
}

void CefTextInputClientOSRMac::unmarkText() {
  hasMarkedText_ = NO;
  markedText_.clear();
  underlines_.clear();
  if (handlingKeyDown_) {
    // Remembered so that the after-key step finishes the composition and keeps its text instead of
    // cancelling it.
    unmarkTextCalled_ = YES;
  } else if (CefRefPtr<CefBrowserHost> host = Host()) {
    host->ImeFinishComposingText(false);
  }
}

void CefTextInputClientOSRMac::HandleKeyEventBeforeTextInputClient(NSEvent* /*keyEvent*/) {
  // hasMarkedText_ is copied, not cleared: a composition can span many keys, and the after-key
  // step compares both states.
  oldHasMarkedText_ = hasMarkedText_;
  handlingKeyDown_ = YES;
  textToBeInserted_.clear();
  markedText_.clear();
  underlines_.clear();
  setMarkedTextReplacementRange_ = kInvalidRange;
  unmarkTextCalled_ = NO;
}

void CefTextInputClientOSRMac::HandleKeyEventAfterTextInputClient(CefKeyEvent keyEvent) {
  handlingKeyDown_ = NO;
  CefRefPtr<CefBrowserHost> host = Host();
  if (!host) return;
  // A plain key goes out as key events. The length counts UTF-8 bytes, so "a" is 1 and passes
  // here, while "é" is 2 and is committed as text below.
  if (!oldHasMarkedText_ && !hasMarkedText_ && textToBeInserted_.length() <= 1) {
    keyEvent.type = KEYEVENT_KEYDOWN;
    host->SendKeyEvent(keyEvent);
    if ((keyEvent.modifiers & EVENTFLAG_IS_KEY_PAD) &&
        keyEvent.native_key_code == kKeypadClearKeyCode) {
      return;
    }
    keyEvent.type = KEYEVENT_CHAR;
    host->SendKeyEvent(keyEvent);
  }
  const bool composing = oldHasMarkedText_ || hasMarkedText_;
  bool committed = false;
  // Outside a composition, a single byte has already gone out as the character event and must not
  // be committed again; within one, any text is committed.
  if (textToBeInserted_.length() > (composing ? 0u : 1u)) {
    host->ImeCommitText(CefString(textToBeInserted_), kInvalidRange, 0);
    textToBeInserted_.clear();
    committed = true;
  }
  // Runs after the commit, because one key can both finish old text and start a new composition.
  if (hasMarkedText_ && !markedText_.empty()) {
    host->ImeSetComposition(markedText_, underlines_, setMarkedTextReplacementRange_,
                            RangeFromNSRange(selectedRange_));
  } else if (oldHasMarkedText_ && !hasMarkedText_ && !committed) {
    // A commit already ended the composition: cancelling it now would undo
    // the committed text.
    if (unmarkTextCalled_) {
      host->ImeFinishComposingText(false);
    } else {
      // The marked text vanished without an unmark, for instance by being set to empty, so the
      // composition is dropped.
      host->ImeCancelComposition();
    }
  }
  setMarkedTextReplacementRange_ = kInvalidRange;
}
