/*
 * Checks the lifetime of constant and created strings, the copying of their text into C buffers,
 * and the null results for malformed or missing input.
 */
#include <cstring>

#include "CoreFoundation/CoreFoundation.h"
#include "gtest/gtest.h"

namespace {

TEST(CFStringTest, ConstantsAreSharedAndNeverReleased) {
  CFStringRef a = CFSTR("Describe Activity Type");
  EXPECT_EQ(a, CFSTR("Describe Activity Type"));
  // Neither release has a matching retain. A counted string would be gone by now, yet the text is
  // still read below.
  CFRelease(a);
  CFRelease(a);
  EXPECT_STREQ("Describe Activity Type", CFStringGetCStringPtr(a, kCFStringEncodingUTF8));
}

TEST(CFStringTest, CreatedStringsAreCountedAndCopiedOut) {
  CFStringRef s =
      CFStringCreateWithCString(kCFAllocatorDefault, "gr\xc3\xbc\xc3\x9f", kCFStringEncodingUTF8);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(4, CFStringGetLength(s));
  EXPECT_EQ(s, CFRetain(s));
  EXPECT_EQ(2, CFGetRetainCount(s));
  CFRelease(s);

  // The text has 4 characters but 6 bytes in UTF-8, as two of them take 2 bytes each. With the
  // closing zero it needs 7, so 6 is one short and 7 just fits.
  char small[6];
  EXPECT_FALSE(CFStringGetCString(s, small, sizeof(small), kCFStringEncodingUTF8));
  char big[7];
  ASSERT_TRUE(CFStringGetCString(s, big, sizeof(big), kCFStringEncodingUTF8));
  EXPECT_STREQ("gr\xc3\xbc\xc3\x9f", big);
  // Not ASCII: no ASCII view of it.
  EXPECT_EQ(nullptr, CFStringGetCStringPtr(s, kCFStringEncodingASCII));
  CFRelease(s);
}

TEST(CFStringTest, BadInputIsRefusedWithoutCrashing) {
  EXPECT_EQ(nullptr, CFStringCreateWithCString(nullptr, "\xc3\x28", kCFStringEncodingUTF8));
  // Well-formed in its bit pattern, but it encodes a surrogate, which UTF-8 does not allow.
  EXPECT_EQ(nullptr, CFStringCreateWithCString(nullptr, "\xed\xa0\x80", kCFStringEncodingUTF8));
  EXPECT_EQ(nullptr, CFStringCreateWithCString(nullptr, nullptr, kCFStringEncodingUTF8));
  EXPECT_EQ(nullptr, CFStringCreateWithCString(nullptr, "x", 12345));
  EXPECT_EQ(nullptr, CFStringGetCStringPtr(nullptr, kCFStringEncodingUTF8));
  CFRelease(nullptr);
  EXPECT_EQ(nullptr, CFRetain(nullptr));
}

}  // namespace
