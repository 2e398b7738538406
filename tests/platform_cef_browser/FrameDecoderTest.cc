// The channel's framing and its bounds-checked reader.
#include <string>
#include <vector>

#include "framework/browser/FrameDecoder.h"
#include "framework/browser/WireBuffer.h"
#include "gtest/gtest.h"

namespace cef_framework {
namespace {

// Feeds encoded and hand-made bytes to the frame decoder and the wire reader, in whole and in
// pieces. Bytes enter the decoder through Feed, and finished frames are taken out with Next until
// it returns false. Both classes keep a failure once it has happened, so later good input is
// refused as well. LengthPrefix writes a bare length, lowest byte first, to announce sizes without
// a matching frame: 258 becomes 02 01 00 00.
std::string LengthPrefix(uint32_t length) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(length >> shift));
  return bytes;
}

TEST(FrameDecoderTest, CutsFramesFedByteByByte) {
  // The explicit length keeps the zero byte, which would otherwise end the string; 16 bytes reach
  // as far as "ze".
  const std::string payload("line\nfeed \xE4\xB8\xAD\0zero", 16);
  // The frames cover an empty payload and one of 70000 bytes, which is more than a 16-bit length
  // could hold.
  const std::string stream = FrameDecoder::Encode(7, payload) + FrameDecoder::Encode(9, "") +
                             FrameDecoder::Encode(255, std::string(70000, 'x'));
  FrameDecoder decoder;
  for (char byte : stream) ASSERT_TRUE(decoder.Feed(&byte, 1));

  std::vector<ChannelFrame> frames;
  ChannelFrame frame;
  while (decoder.Next(&frame)) frames.push_back(frame);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].kind, 7);
  EXPECT_EQ(frames[0].payload, payload);
  EXPECT_EQ(frames[1].kind, 9);
  EXPECT_EQ(frames[1].payload, "");
  EXPECT_EQ(frames[2].kind, 255);
  EXPECT_EQ(frames[2].payload.size(), 70000u);
}

TEST(FrameDecoderTest, HoldsAnIncompleteFrameBack) {
  const std::string stream = FrameDecoder::Encode(1, "abcdef");
  FrameDecoder decoder;
  // All but the last byte is fed, so the length is known but the frame is not complete.
  ASSERT_TRUE(decoder.Feed(stream.data(), stream.size() - 1));
  ChannelFrame frame;
  EXPECT_FALSE(decoder.Next(&frame));
  ASSERT_TRUE(decoder.Feed(stream.data() + stream.size() - 1, 1));
  ASSERT_TRUE(decoder.Next(&frame));
  EXPECT_EQ(frame.payload, "abcdef");
}

TEST(FrameDecoderTest, RefusesLengthsOutOfRangeBeforeTheirBytesArrive) {
  // Zero, one more than the limit, and the largest 32-bit value.
  const uint32_t kBadLengths[] = {0, FrameDecoder::kMaxFrameBytes + 1, 0xFFFFFFFFu};
  for (uint32_t length : kBadLengths) {
    SCOPED_TRACE(length);
    FrameDecoder decoder;
    // Just one byte follows the length, so the refusal must come from the length alone and not
    // from waiting for the data.
    const std::string prefix = LengthPrefix(length) + "x";
    EXPECT_FALSE(decoder.Feed(prefix.data(), prefix.size()));
    EXPECT_FALSE(decoder.error().empty());
    // Poisoned: a good frame afterwards is refused too.
    const std::string good = FrameDecoder::Encode(1, "ok");
    EXPECT_FALSE(decoder.Feed(good.data(), good.size()));
    ChannelFrame frame;
    EXPECT_FALSE(decoder.Next(&frame));
  }
}

TEST(FrameDecoderTest, KeepsFramesBeforeAMalformedOne) {
  const std::string stream = FrameDecoder::Encode(3, "first") + LengthPrefix(0);
  FrameDecoder decoder;
  // Feed reports the bad length, yet the frame completed before it must still be there to take.
  EXPECT_FALSE(decoder.Feed(stream.data(), stream.size()));
  ChannelFrame frame;
  ASSERT_TRUE(decoder.Next(&frame));
  EXPECT_EQ(frame.payload, "first");
}

TEST(WireReaderTest, ReadsWhatTheWriterWrote) {
  WireWriter out;
  out.U8(200);
  out.I32(-5);
  // Needs more than 32 bits, so a value cut to 32 bits would show.
  out.I64(-(int64_t(1) << 40));
  out.Double(-0.125);
  out.Bool(true);
  out.Text(std::string("a\0b\n\xC3\xA9", 6));
  const std::string bytes = out.Take();

  WireReader in(bytes);
  uint8_t u8 = 0;
  int32_t i32 = 0;
  int64_t i64 = 0;
  double real = 0;
  bool flag = false;
  std::string text;
  // The reads run left to right and must follow the order of the writes, as both sides have to
  // agree on the layout.
  ASSERT_TRUE(in.U8(&u8) && in.I32(&i32) && in.I64(&i64) && in.Double(&real) && in.Bool(&flag) &&
              in.Text(&text));
  EXPECT_EQ(u8, 200);
  EXPECT_EQ(i32, -5);
  EXPECT_EQ(i64, -(int64_t(1) << 40));
  EXPECT_EQ(real, -0.125);
  EXPECT_TRUE(flag);
  EXPECT_EQ(text, std::string("a\0b\n\xC3\xA9", 6));
  EXPECT_TRUE(in.AtEnd());
}

TEST(WireReaderTest, FailsAndStaysFailedOnBadInput) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  WireWriter long_text;
  // The text claims 1000 bytes but only one follows.
  long_text.U32(1000);
  long_text.U8('a');
  const Case kCases[] = {
      {"text longer than the bytes left", long_text.Take()},
      {"bool neither 0 nor 1", std::string(1, '\x02')},
      {"number cut short", std::string("\x01\x02", 2)},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    WireReader in(test.bytes);
    std::string text;
    bool flag = false;
    int32_t number = 0;
    // The size of the input picks the reader: one byte is read as a bool, two as a number,
    // anything else as text. A new case has to fit this choice.
    const bool read = test.bytes.size() == 1 ? in.Bool(&flag)
                      : test.bytes.size() == 2 ? in.I32(&number)
                                               : in.Text(&text);
    EXPECT_FALSE(read);
    EXPECT_FALSE(in.ok());
    uint8_t byte = 0;
    // The failure sticks, so even a one-byte read is refused afterwards.
    EXPECT_FALSE(in.U8(&byte));
  }
}

}  // namespace
}  // namespace cef_framework
