// The page's audio blocks re-blocked into the handler's fixed-size packets:
// sizes, order of the planes, the silence that fills a last packet, ids,
// and the streams that are refused.
#include <map>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "ui/PageAudioStreams.h"

namespace cef_webkit {
namespace {

// One packet as the handler got it, with the samples copied, one vector for each channel.
struct Packet {
  int id;
  int frames;
  std::vector<std::vector<float>> planes;
};

// Writes stream starts and stops down as text and keeps copies of the packets, so that a test can
// compare whole sequences after the calls have returned.
class RecordingHandler : public CefAudioHandler {
 public:
  // Ids as counted from the first this handler saw: they are unique in the
  // process, not per browser.
  int Relative(int id) {
    // Zero means that no id was seen yet. If the first id is 7, then 7 becomes 1 and 9 becomes 3,
    // so the expected texts don't depend on which tests ran before.
    if (first_id_ == 0) first_id_ = id;
    return id - first_id_ + 1;
  }

  void OnAudioStreamStarted(CefRefPtr<CefBrowser>, int id, int channels, ChannelLayout layout,
                            int rate, int frames_per_buffer) override {
    // The text holds id, channels, layout, rate and frames per packet: "start 1 2 3 48000 480" is
    // the first stream, with 2 channels, layout 3, 48000 Hz and 480 frames.
    events.push_back("start " + std::to_string(Relative(id)) + " " + std::to_string(channels) + " " +
                     std::to_string(layout) + " " + std::to_string(rate) + " " +
                     std::to_string(frames_per_buffer));
    // The packet callback is not told the number of channels, so it has to be kept from the start,
    // under the raw id.
    channels_[id] = channels;
  }
  void OnAudioStreamPacket(CefRefPtr<CefBrowser>, int id, const float** data, int frames,
                           int64) override {
    Packet packet{Relative(id), frames, {}};
    // Copies `frames` samples from each plane. An id that was never started has a count of 0 here
    // and gives a packet without planes.
    for (int c = 0; c < channels_[id]; ++c) packet.planes.emplace_back(data[c], data[c] + frames);
    packets.push_back(packet);
  }
  void OnAudioStreamStopped(CefRefPtr<CefBrowser>, int id) override {
    events.push_back("stop " + std::to_string(Relative(id)));
  }

  std::vector<std::string> events;
  std::vector<Packet> packets;

 private:
  std::map<int, int> channels_;
  int first_id_ = 0;
  IMPLEMENT_REFCOUNTING(RecordingHandler);
};

// A block of `frames` frames whose channel c holds c * 1000 + its frame index
// counted from `first`.
std::vector<float> Block(int channels, int frames, int first) {
  // The block is planar: all frames of channel 0, then all of channel 1. With first = 1024, frame
  // 5 of channel 1 holds 1000 + 1024 + 5 = 2029.
  std::vector<float> block;
  for (int c = 0; c < channels; ++c)
    for (int i = 0; i < frames; ++i) block.push_back(static_cast<float>(c * 1000 + first + i));
  return block;
}

TEST(PageAudioStreamsTest, BlocksBecomePacketsOfTenMillisecondsWithThePlanesInOrder) {
  CefRefPtr<RecordingHandler> handler = new RecordingHandler();
  PageAudioStreams streams;
  ASSERT_TRUE(streams.Open(handler, nullptr, 5, 48000, 2));
  // 1024 frames then 1024 more: four packets of 480, 128 frames left over.
  std::vector<float> block = Block(2, 1024, 0);
  // 1024 frames fill two packets of 480 and leave 64 waiting. With the next block that makes 1088,
  // so two more packets go out and 128 frames stay.
  streams.Push(handler, nullptr, 5, block.data(), block.size());
  block = Block(2, 1024, 1024);
  streams.Push(handler, nullptr, 5, block.data(), block.size());
  ASSERT_EQ(4u, handler->packets.size());
  for (size_t p = 0; p < handler->packets.size(); ++p) {
    const Packet& packet = handler->packets[p];
    EXPECT_EQ(1, packet.id);
    EXPECT_EQ(480, packet.frames);
    ASSERT_EQ(2u, packet.planes.size());
    for (int i = 0; i < 480; i += 97) {
      // The frame numbers run on over the border between the blocks: packet 2 begins at frame 960,
      // takes the last 64 frames of the first block and the rest from the second.
      const float frame = static_cast<float>(p * 480 + i);
      EXPECT_EQ(frame, packet.planes[0][i]);
      EXPECT_EQ(1000 + frame, packet.planes[1][i]);
    }
  }
  // The end sends the 128 frames left, then silence to the packet's size.
  streams.Close(handler, nullptr, 5);
  ASSERT_EQ(5u, handler->packets.size());
  const Packet& last = handler->packets.back();
  EXPECT_EQ(480, last.frames);
  // Four packets took frames 0 to 1919, so the last one starts at 1920. Its frame 127 in channel 1
  // is 1000 + 1920 + 127 = 3047, and silence starts at frame 128.
  EXPECT_EQ(1920.0f, last.planes[0][0]);
  EXPECT_EQ(3047.0f, last.planes[1][127]);
  EXPECT_EQ(0.0f, last.planes[0][128]);
  EXPECT_EQ(0.0f, last.planes[1][479]);
  EXPECT_EQ((std::vector<std::string>{"start 1 2 3 48000 480", "stop 1"}), handler->events);
  EXPECT_EQ(0u, streams.open_streams());
}

TEST(PageAudioStreamsTest, StreamsOutOfBoundsAreRefusedAndTheirBlocksDropped) {
  struct Case {
    int rate;
    int channels;
    bool accepted;
    const char* start;
  };
  // A packet holds rate / 100 frames, rounded down but at least 1: 4800099 gives 48000, 44100
  // gives 441 and 50 gives 1. The rate 4800100 would need 48001 and is refused. 32 channels pass,
  // 33 don't.
  const Case cases[] = {
      {48000, 0, false, ""},
      {48000, 33, false, ""},
      {48000, -2, false, ""},
      {0, 2, false, ""},
      {-44100, 1, false, ""},
      {4800100, 2, false, ""},
      {4800099, 32, true, "start 1 32 1 4800099 48000"},
      {44100, 1, true, "start 1 1 2 44100 441"},
      {50, 6, true, "start 1 6 1 50 1"},
  };
  for (const Case& c : cases) {
    // A new handler for each case makes its first id count as 1 again.
    CefRefPtr<RecordingHandler> handler = new RecordingHandler();
    PageAudioStreams streams;
    EXPECT_EQ(c.accepted, streams.Open(handler, nullptr, 1, c.rate, c.channels))
        << c.rate << " Hz, " << c.channels << " channels";
    // The guard keeps zero and negative channel counts from becoming the vector's size. Refused
    // cases push a filled block as well, which must leave no trace.
    const std::vector<float> block(c.channels > 0 ? c.channels * 64 : 64, 0.5f);
    streams.Push(handler, nullptr, 1, block.data(), block.size());
    if (c.accepted) {
      ASSERT_FALSE(handler->events.empty());
      EXPECT_EQ(c.start, handler->events[0]);
    } else {
      EXPECT_TRUE(handler->events.empty());
      EXPECT_TRUE(handler->packets.empty());
    }
  }
}

TEST(PageAudioStreamsTest, IdsAreUniqueAcrossBrowsers) {
  CefRefPtr<RecordingHandler> handler = new RecordingHandler();
  PageAudioStreams first;
  PageAudioStreams second;
  // Both objects use the key 1. The key only has a meaning inside one object, while the ids must
  // differ across them.
  ASSERT_TRUE(first.Open(handler, nullptr, 1, 48000, 2));
  ASSERT_TRUE(second.Open(handler, nullptr, 1, 48000, 2));
  first.CloseAll(handler, nullptr);
  second.CloseAll(handler, nullptr);
  EXPECT_EQ((std::vector<std::string>{"start 1 2 3 48000 480", "start 2 2 3 48000 480", "stop 1",
                                      "stop 2"}),
            handler->events);
}

TEST(PageAudioStreamsTest, BadBlocksAndUnknownKeysAreDroppedAndEveryOpenStreamEndsOnce) {
  CefRefPtr<RecordingHandler> handler = new RecordingHandler();
  PageAudioStreams streams;
  ASSERT_TRUE(streams.Open(handler, nullptr, 3, 48000, 2));
  // 963 samples can't be split evenly over two channels. A whole packet would fit in them, so the
  // missing packet shows that the block was dropped and not just held back.
  const std::vector<float> odd(481 * 2 + 1, 0.1f);
  streams.Push(handler, nullptr, 3, odd.data(), odd.size());
  // One frame more than the limit for a block.
  const std::vector<float> huge((PageAudioStreams::kMaxBlockFrames + 1) * 2, 0.1f);
  streams.Push(handler, nullptr, 3, huge.data(), huge.size());
  // 960 samples are exactly one packet for two channels, so it would go out at once if key 9,
  // which was never opened, were accepted.
  const std::vector<float> fine(960, 0.1f);
  streams.Push(handler, nullptr, 9, fine.data(), fine.size());
  streams.Push(handler, nullptr, 3, nullptr, 960);
  EXPECT_TRUE(handler->packets.empty());

  // The same key again ends the old stream; a second key gets its own id.
  ASSERT_TRUE(streams.Open(handler, nullptr, 3, 48000, 2));
  ASSERT_TRUE(streams.Open(handler, nullptr, 4, 44100, 1));
  // Closing a key that is not open reports nothing: the expected list has no stop for it.
  streams.Close(handler, nullptr, 8);
  streams.CloseAll(handler, nullptr);
  // The first call already ended both streams, so this one must not add a second stop.
  streams.CloseAll(handler, nullptr);
  EXPECT_EQ((std::vector<std::string>{"start 1 2 3 48000 480", "stop 1", "start 2 2 3 48000 480",
                                      "start 3 1 2 44100 441", "stop 2", "stop 3"}),
            handler->events);
  // Nothing was pending: the ends send no packet.
  EXPECT_TRUE(handler->packets.empty());
}

}  // namespace
}  // namespace cef_webkit
