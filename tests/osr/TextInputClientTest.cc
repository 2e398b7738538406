/*
 * Plays an input method against the text input client and checks which key and composition calls
 * reach the browser. A test usually wraps its input method calls in Key(), which brackets them
 * with the client's before and after steps; the outcome is then read from the recording browser.
 * Calls made outside that bracket are expected to reach the browser at once. The later tests cover
 * character bounds and the conversion from NSRange to CefRange, which need no key at all.
 */
#include "TextInputClientOSRMac.h"

#include "AppKit/NSEvent.h"
#include "RecordingBrowser.h"
#include "gtest/gtest.h"

namespace {

using osr_test::RecordingBrowser;

class TextInputClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The initialiser takes the address of a CefRefPtr<CefBrowser>. browser_ points to the derived
    // type, so a pointer of the base type is made for the call.
    CefRefPtr<CefBrowser> ref(browser_.get());
    client_ = (new CefTextInputClientOSRMac)->initWithBrowser(&ref);
  }
  // Runs before the fixture's members are destroyed, so browser_ is still alive while the client
  // goes.
  void TearDown() override { client_->release(); }

  // One key during which `input_method` acts as an input method would.
  template <typename F>
  void Key(F input_method, int modifiers = 0, int code = 0) {
    // The order matters: the input method has to act between the two client calls to count as part
    // of the key. The key's type is left unset, as the client is expected to send it first as a
    // key down and then, where fitting, as a character.
    NSEvent* event = new NSEvent(NSEventTypeKeyDown);
    client_->HandleKeyEventBeforeTextInputClient(event);
    input_method();
    CefKeyEvent key;
    key.native_key_code = code;
    key.modifiers = static_cast<uint32_t>(modifiers);
    key.character = u'a';
    client_->HandleKeyEventAfterTextInputClient(key);
    event->release();
  }

  CefRefPtr<RecordingBrowser> browser_ = new RecordingBrowser;
  CefTextInputClientOSRMac* client_ = nullptr;
};

// The NSRange for "no range": NSNotFound with length 0. The browser is expected to see it as
// UINT32_MAX at both ends.
const NSRange kNone = {static_cast<NSUInteger>(NSNotFound), 0};

TEST_F(TextInputClientTest, OneLetterIsAKeyDownAndACharacter) {
  // One inserted letter during a key is ordinary typing, so two key events are expected and no
  // commit.
  Key([&] { client_->insertText_replacementRange(u"a", kNone); });
  ASSERT_EQ(browser_->Names(), (std::vector<std::string>{"key", "key"}));
  EXPECT_EQ(KEYEVENT_KEYDOWN, browser_->calls[0].key.type);
  EXPECT_EQ(KEYEVENT_CHAR, browser_->calls[1].key.type);
  EXPECT_EQ(u'a', browser_->calls[1].key.character);
}

TEST_F(TextInputClientTest, KeypadClearSendsNoCharacter) {
  // The input method does nothing here; the keypad flag together with code 71 must hold back the
  // character event that would follow the key down.
  Key([] {}, EVENTFLAG_IS_KEY_PAD, 71);
  EXPECT_EQ(browser_->Names(), std::vector<std::string>{"key"});
}

TEST_F(TextInputClientTest, InsertionOfTwoCharactersIsCommittedTextOnly) {
  Key([&] { client_->insertText_replacementRange(u"ab", kNone); });
  ASSERT_EQ(browser_->Names(), std::vector<std::string>{"commit"});
  EXPECT_EQ(u"ab", browser_->calls[0].text);
  EXPECT_EQ(CefRange(UINT32_MAX, UINT32_MAX), browser_->calls[0].range);
}

TEST_F(TextInputClientTest, CompositionStartsUpdatesAndEnds) {
  Key([&] {
    client_->setMarkedText_selectedRange_replacementRange(u"ni", NSMakeRange(2, 0), kNone);
  });
  ASSERT_EQ(browser_->Names(), std::vector<std::string>{"compose"});
  // One underline spans both letters, 0 to 2, in opaque black. Its presence is asserted first
  // because the next lines index into it.
  ASSERT_EQ(1u, browser_->calls[0].underlines.size());
  EXPECT_EQ(CefRange(0, 2), browser_->calls[0].underlines[0].range);
  EXPECT_EQ(0xFF000000u, browser_->calls[0].underlines[0].color);
  EXPECT_TRUE(client_->hasMarkedText());

  // Drops the "compose" call, so the list holds just what the second key sends.
  browser_->calls.clear();
  Key([&] { client_->unmarkText(); });
  ASSERT_EQ(browser_->Names(), std::vector<std::string>{"finish"});
  EXPECT_FALSE(browser_->calls[0].flag);
}

TEST_F(TextInputClientTest, MarkedTextGoneWithoutUnmarkCancels) {
  Key([&] { client_->setMarkedText_selectedRange_replacementRange(u"n", kNone, kNone); });
  browser_->calls.clear();
  // Empty marked text takes the composition away without unmarkText(), which must come out as
  // "cancel" and not as "finish".
  Key([&] { client_->setMarkedText_selectedRange_replacementRange(u"", kNone, kNone); });
  EXPECT_EQ(browser_->Names(), std::vector<std::string>{"cancel"});
}

// The commit ends the composition: no cancel follows it.
TEST_F(TextInputClientTest, CommitDuringCompositionIsNotCancelled) {
  Key([&] { client_->setMarkedText_selectedRange_replacementRange(u"ni", kNone, kNone); });
  browser_->calls.clear();
  Key([&] { client_->insertText_replacementRange(u"你", kNone); });
  ASSERT_EQ(browser_->Names(), std::vector<std::string>{"commit"});
  EXPECT_EQ(u"你", browser_->calls[0].text);
}

TEST_F(TextInputClientTest, OutsideAKeyInputMethodCallsActAtOnce) {
  client_->insertText_replacementRange(u"x", kNone);
  ASSERT_EQ(browser_->Names(), std::vector<std::string>{"commit"});
  EXPECT_EQ(CefRange(UINT32_MAX, UINT32_MAX), browser_->calls[0].range);
  // After detach() the client has no browser to reach, so the second insertion must leave the
  // count at 1.
  client_->detach();
  client_->insertText_replacementRange(u"y", kNone);
  EXPECT_EQ(1u, browser_->calls.size());
}

TEST_F(TextInputClientTest, CharacterRectsComeFromTheReportedBounds) {
  std::vector<CefRect> bounds;
  // Five rectangles, ten apart, stand for the five characters 4 to 8 of the range (4, 9).
  // Character 7 is index 7 - 4 = 3, hence x = 30, and the actual range starts at that index, not
  // at 7.
  for (int i = 0; i < 5; ++i) bounds.emplace_back(10 * i, 5, 9, 12);
  client_->ChangeCompositionRange_character_bounds(CefRange(4, 9), bounds);
  NSRange actual;
  EXPECT_EQ(CefRect(30, 5, 9, 12),
            client_->firstViewRectForCharacterRange_actualRange(NSMakeRange(7, 1), &actual));
  EXPECT_EQ(3u, actual.location);
  // Character 20 lies beyond the reported range, so the answer is an empty rectangle; the null
  // pointer shows that the actual range may be left unasked.
  EXPECT_TRUE(client_->firstViewRectForCharacterRange_actualRange(NSMakeRange(20, 1), nullptr)
                  .IsEmpty());
  // A range the browser reports backwards holds nothing.
  client_->ChangeCompositionRange_character_bounds(CefRange(9, 4), {});
  // Text is marked first, so that a zero length cannot be put down to there being no composition.
  client_->setMarkedText_selectedRange_replacementRange(u"z", kNone, kNone);
  EXPECT_EQ(0u, client_->markedRange().length);
}

// NSRange holds a start and a length, CefRange a start and an end: (3, 2) becomes (3, 3 + 2 = 5).
// NSNotFound has to be treated apart, since it is no position to add a length to.
TEST(RangeFromNSRangeTest, Table) {
  struct Case {
    NSRange in;
    CefRange out;
  };
  const Case cases[] = {
      {NSMakeRange(0, 0), CefRange(0, 0)},
      {NSMakeRange(3, 2), CefRange(3, 5)},
      {kNone, CefRange(UINT32_MAX, UINT32_MAX)},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, RangeFromNSRange(c.in)) << c.in.location;
}

}  // namespace
