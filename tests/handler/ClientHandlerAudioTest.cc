// The client handler's page audio: the framework's streams as the engine
// receives them (through the substitute engine's journal and sample files),
// the log lines, and the streams and packets that are dropped or refused.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "AudioSample.h"
#include "ClientHandlerStd.h"
#include "easylogging++.h"
#include "gtest/gtest.h"
#include "my_runner.h"

namespace client {
namespace {

// Guards g_log. Both are globals because the logging library creates the recorder itself from its
// type, so a test cannot hand it a place to write to.
std::mutex g_log_lock;
std::vector<std::string> g_log;

// Stores the bare message without level or time, so Logged() can match prefixes from the first
// character.
class AudioLogRecorder : public el::LogDispatchCallback {
 protected:
  void handle(const el::LogDispatchData* data) override {
    std::lock_guard<std::mutex> guard(g_log_lock);
    g_log.push_back(data->logMessage()->message());
  }
};

// The handler needs a delegate, but audio tests pass no browser and expect nothing from these
// calls.
class NoDelegate : public ClientHandler::Delegate {
 public:
  void OnBrowserCreated(CefRefPtr<CefBrowser>) override {}
  void OnBrowserClosing(CefRefPtr<CefBrowser>) override {}
  void OnBrowserClosed(CefRefPtr<CefBrowser>) override {}
  void OnSetAddress(const std::string&) override {}
  void OnSetTitle(const std::string&) override {}
  void OnSetFullscreen(bool) override {}
  void OnAutoResize(const CefSize&) override {}
  void OnSetLoadingState(bool, bool, bool) override {}
  void OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) override {}
  void OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefRequest>, bool,
                      bool) override {}
};

// One packet's planes: channel c, frame i holds `value(c, i)`.
class Planes {
 public:
  // data_ gets its full channel count up front, and a channel's pointer is taken after its last
  // push_back. Taken earlier, the pointer could dangle when the vector grows.
  Planes(int channels, int frames, float (*value)(int, int)) : data_(channels) {
    for (int c = 0; c < channels; ++c) {
      for (int i = 0; i < frames; ++i) data_[c].push_back(value(c, i));
      pointers_.push_back(data_[c].data());
    }
  }
  // The pointers are valid as long as this object lives, so it must outlast the packet call.
  const float** get() { return pointers_.data(); }

 private:
  std::vector<std::vector<float>> data_;
  std::vector<const float*> pointers_;
};

// Channel 0 rises from 0 to 0.99 and starts again every 100 frames; other channels get the
// negative. Frame 50 is 0.5 on channel 0 and -0.5 on channel 1, so swapped channels show up by
// sign.
float Ramp(int c, int i) { return (c == 0 ? 1.0f : -1.0f) * static_cast<float>(i % 100) / 100.0f; }

class ClientHandlerAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vantir-audio-XXXXXX";
    folder_ = mkdtemp(pattern);
    // Both variables point into this test's folder, which is where Pushes() and Samples() look.
    setenv("RZT_JOURNAL_FILE", (folder_ + "/journal").c_str(), 1);
    setenv("RZT_AUDIO_DIR", folder_.c_str(), 1);
    el::Helpers::installLogDispatchCallback<AudioLogRecorder>("AudioTestLog");
    {
      std::lock_guard<std::mutex> guard(g_log_lock);
      // The list outlives a single test, so lines from the one before are dropped.
      g_log.clear();
    }
    SetEngineHost(true);
    handler_ = new ClientHandlerStd(&delegate_, std::string());
  }
  void TearDown() override {
    // Drops the fixture's reference while delegate_, to which the handler holds a pointer, still
    // exists.
    handler_ = nullptr;
    SetEngineHost(false);
    el::Helpers::uninstallLogDispatchCallback<AudioLogRecorder>("AudioTestLog");
    unsetenv("RZT_JOURNAL_FILE");
    unsetenv("RZT_AUDIO_DIR");
    // These two names are all that gets deleted, and rmdir needs an empty folder. A test that uses
    // a stream other than 7 has to remove its sample file itself.
    for (const std::string& name : {std::string("/journal"), std::string("/stream-7.s16")})
      unlink((folder_ + name).c_str());
    rmdir(folder_.c_str());
  }

  // Tests also call this midway, to take the host from a living handler or to give it one. The
  // runner lock is held for the change alone.
  static void SetEngineHost(bool exists) {
    std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
    if (exists) {
      my_runner::GetInstance(true);
    } else {
      my_runner::SetDestory();
    }
  }

  // The engine's journal lines of pushed audio.
  std::vector<std::string> Pushes() const {
    // A journal that was not written yet fails to open and gives an empty list, which is what
    // tests expecting no pushes rely on.
    std::ifstream file(folder_ + "/journal");
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
      if (line.compare(0, 9, "PushAudio") == 0) lines.push_back(line);
    return lines;
  }
  // Reads raw 16-bit samples in the machine's byte order. A trailing odd byte is left out: 5 bytes
  // give 2 samples. A missing file gives none.
  std::vector<int16_t> Samples(int stream) const {
    std::ifstream file(folder_ + "/stream-" + std::to_string(stream) + ".s16", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)),
                            std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::copy(bytes.begin(), bytes.begin() + samples.size() * 2,
              reinterpret_cast<char*>(samples.data()));
    return samples;
  }
  // Matches the start of a message and keeps the order of logging. The lines are copied under the
  // lock, so the caller can use them freely.
  static std::vector<std::string> Logged(const std::string& prefix) {
    std::lock_guard<std::mutex> guard(g_log_lock);
    std::vector<std::string> lines;
    for (const std::string& line : g_log)
      if (line.compare(0, prefix.size(), prefix) == 0) lines.push_back(line);
    return lines;
  }

  std::string folder_;
  NoDelegate delegate_;
  CefRefPtr<ClientHandlerStd> handler_;
};

// Positive values scale by 32767 and negative ones by 32768, with the fraction cut off: 0.5 gives
// 16383.5 and so 16383, while -0.5 gives -16384. Values past full scale stop at the nearest limit,
// and NaN lands on the lower one.
TEST(AudioSampleTest, FloatsBecomeSixteenBitSamples) {
  struct Case {
    float in;
    int16_t out;
  };
  const Case cases[] = {
      {1.0f, 32767},  {-1.0f, -32768}, {0.5f, 16383}, {-0.5f, -16384},
      {0.25f, 8191},  {0.00002f, 0},   {-0.0f, 0},    {2.0f, 32767},
      {-3.0f, -32768}, {std::numeric_limits<float>::quiet_NaN(), -32768},
      {std::numeric_limits<float>::infinity(), 32767},
      {-std::numeric_limits<float>::infinity(), -32768},
  };
  for (const Case& c : cases) EXPECT_EQ(c.out, AudioSampleFromFloat(c.in)) << c.in;
}

TEST_F(ClientHandlerAudioTest, PacketsReachTheEngineInterleavedAsTheirChannelsAllow) {
  struct Case {
    int channels;
    int frames;
    bool silent;
  };
  // One and two channels pass through. Six channels still produce a push of the full length, 6 x
  // 480 = 2880 samples, but all of them are zero.
  const Case cases[] = {{2, 480, false}, {1, 441, false}, {6, 480, true}};
  // Without this, packets are dropped before they reach the engine.
  handler_->SetLocalRecordState(true, true);
  for (const Case& c : cases) {
    handler_->OnAudioStreamStarted(nullptr, 7, c.channels, CEF_CHANNEL_LAYOUT_STEREO, 48000,
                                   c.frames);
    Planes planes(c.channels, c.frames, Ramp);
    handler_->OnAudioStreamPacket(nullptr, 7, planes.get(), c.frames, 0);
    handler_->OnAudioStreamStopped(nullptr, 7);

    // Samples are counted over all channels: 2 x 480 = 960.
    const int count = c.channels * c.frames;
    // Exactly two lines are allowed: one packet, then an end mark with no data and zero sizes.
    EXPECT_EQ((std::vector<std::string>{
                  "PushAudio stream=7 samples=" + std::to_string(count) +
                      " rate=48000 channels=" + std::to_string(c.channels) + " stopped=0",
                  "PushAudio stream=7 samples=0 rate=0 channels=0 stopped=1 data=null"}),
              Pushes())
        << c.channels << " channels";
    const std::vector<int16_t> samples = Samples(7);
    // Has to stop the test on a mismatch, as the loop below indexes up to count.
    ASSERT_EQ(static_cast<size_t>(count), samples.size());
    for (int i = 0; i < count; ++i) {
      // Interleaved order puts sample i in channel i % channels at frame i / channels. With two
      // channels, sample 5 is channel 1, frame 2, whose ramp value is -0.02.
      const int16_t expected = c.silent ? 0 : AudioSampleFromFloat(Ramp(i % c.channels, i / c.channels));
      ASSERT_EQ(expected, samples[i]) << c.channels << " channels, sample " << i;
    }
    // The next case uses stream 7 again and compares the whole journal and sample file, so both
    // must start out absent.
    unlink((folder_ + "/journal").c_str());
    unlink((folder_ + "/stream-7.s16").c_str());
  }
}

TEST_F(ClientHandlerAudioTest, PacketsAreDroppedWithoutRecordingAStreamOrTheirSize) {
  // Started while recording is still off. The stream is remembered all the same, as its end is
  // reported further down.
  handler_->OnAudioStreamStarted(nullptr, 7, 2, CEF_CHANNEL_LAYOUT_STEREO, 48000, 480);
  Planes full(2, 480, Ramp);
  Planes short_one(2, 479, Ramp);
  // Recording off, then on: an unknown stream, a packet of another size.
  handler_->OnAudioStreamPacket(nullptr, 7, full.get(), 480, 0);
  handler_->SetLocalRecordState(true, false);
  // Three reasons to drop a packet, one per call: stream 8 was not started, 479 frames differ from
  // the announced 480, and there is no data.
  handler_->OnAudioStreamPacket(nullptr, 8, full.get(), 480, 0);
  handler_->OnAudioStreamPacket(nullptr, 7, short_one.get(), 479, 0);
  handler_->OnAudioStreamPacket(nullptr, 7, nullptr, 480, 0);
  EXPECT_TRUE(Pushes().empty());
  EXPECT_TRUE(Logged("on Audio Stream Packet Coming").empty());

  // Both sources off: no packet, yet the end still reaches the engine.
  handler_->SetLocalRecordState(false, false);
  handler_->OnAudioStreamPacket(nullptr, 7, full.get(), 480, 0);
  // The first stop forgets the stream, so the second one neither reaches the engine nor logs a
  // line.
  handler_->OnAudioStreamStopped(nullptr, 7);
  handler_->OnAudioStreamStopped(nullptr, 7);
  EXPECT_EQ((std::vector<std::string>{
                "PushAudio stream=7 samples=0 rate=0 channels=0 stopped=1 data=null"}),
            Pushes());
  EXPECT_EQ((std::vector<std::string>{"audio stream stop, stream_id: 7"}),
            Logged("audio stream stop"));
  // One line per change of the recording state: 1 with one source on, 0 with both off.
  EXPECT_EQ((std::vector<std::string>{"start: 1", "start: 0"}), Logged("start: "));
}

TEST_F(ClientHandlerAudioTest, StartsAreLoggedARestartTakesTheNewSizesAndKeepsTheCount) {
  handler_->SetLocalRecordState(true, true);
  handler_->OnAudioStreamStarted(nullptr, 7, 2, CEF_CHANNEL_LAYOUT_STEREO, 48000, 480);
  EXPECT_EQ((std::vector<std::string>{"audio stream start, stream_id: 7  channels: 2  "
                                      "channel_layout: 3  sample_rate: 48000  "
                                      "frames_per_buffer: 480"}),
            Logged("audio stream start"));
  Planes stereo(2, 480, Ramp);
  // Packets 0, 3000 and 6000 are logged: one in 48000 / 480 x 30.
  for (int i = 0; i < 6001; ++i) handler_->OnAudioStreamPacket(nullptr, 7, stereo.get(), 480, 0);
  EXPECT_EQ(3u, Logged("on Audio Stream Packet Coming. id:7 frames:480").size());
  // Thinning out applies to the log alone; the engine got all 6001 packets.
  EXPECT_EQ(6001u, Pushes().size());

  // 6001 packets so far; at 1 x 960 frames the interval is 1500.
  handler_->OnAudioStreamStarted(nullptr, 7, 1, CEF_CHANNEL_LAYOUT_MONO, 48000, 960);
  EXPECT_EQ((std::vector<std::string>{"audio stream already exist, need reset. id:7"}),
            Logged("audio stream already exist"));
  // The old size no longer fits after the restart, so this packet is dropped and the push count
  // stays put.
  handler_->OnAudioStreamPacket(nullptr, 7, stereo.get(), 480, 0);
  EXPECT_EQ(6001u, Pushes().size());
  Planes mono(1, 960, Ramp);
  // These packets carry the numbers 6001 to 7500. With an interval of 48000 / 960 x 30 = 1500, the
  // one multiple among them is 7500, hence a single log line.
  for (int i = 0; i < 1500; ++i) handler_->OnAudioStreamPacket(nullptr, 7, mono.get(), 960, 0);
  EXPECT_EQ((std::vector<std::string>{"on Audio Stream Packet Coming. id:7 frames:960"}),
            Logged("on Audio Stream Packet Coming. id:7 frames:960"));
  // The last push carries the channel count and size of the restart, not those of the first start.
  EXPECT_EQ("PushAudio stream=7 samples=960 rate=48000 channels=1 stopped=0", Pushes().back());
}

TEST_F(ClientHandlerAudioTest, StreamsOutsideTheFrameworksSizesAreRefusedOthersNeverDivideByZero) {
  struct Case {
    int channels;
    int rate;
    int frames;
    bool accepted;
  };
  // The refused rows sit just outside the limits, at 0 and 33 channels and at 0 and 48001 frames,
  // or are negative. The accepted rows include 32 channels with 48000 frames and a sample rate of
  // 0.
  const Case cases[] = {
      {0, 48000, 480, false},  {33, 48000, 480, false},    {-1, 48000, 480, false},
      {2, 48000, 0, false},    {2, 48000, 48001, false},   {2, 48000, -480, false},
      {32, 48000, 48000, true}, {1, 100, 480, true},       {1, 0, 1, true},
  };
  handler_->SetLocalRecordState(true, true);
  for (const Case& c : cases) {
    unlink((folder_ + "/journal").c_str());
    handler_->OnAudioStreamStarted(nullptr, 7, c.channels, CEF_CHANNEL_LAYOUT_UNSUPPORTED, c.rate,
                                   c.frames);
    // The planes need at least one channel and one frame to be buildable; -1 channels would ask
    // for a huge vector. The packet call still passes the case's own frame count.
    const int frames = c.frames > 0 ? c.frames : 1;
    const int channels = c.channels > 0 ? c.channels : 1;
    Planes planes(channels, frames, Ramp);
    handler_->OnAudioStreamPacket(nullptr, 7, planes.get(), c.frames, 0);
    handler_->OnAudioStreamPacket(nullptr, 7, planes.get(), c.frames, 0);
    handler_->OnAudioStreamStopped(nullptr, 7);
    // An accepted stream gives two packets and an end. A refused one gives nothing, not even the
    // end, because it was not remembered.
    EXPECT_EQ(c.accepted ? 3u : 0u, Pushes().size())
        << c.channels << " channels, " << c.rate << " Hz, " << c.frames << " frames";
  }
  // The 32-channel stream logs its first packet; the two whose rate gives
  // less than one packet per second log both of theirs.
  EXPECT_EQ(5u, Logged("on Audio Stream Packet Coming. id:7 frames:").size());
  EXPECT_EQ(6u, Logged("audio stream refused").size());
}

TEST_F(ClientHandlerAudioTest, WithoutAnEngineHostNothingIsCountedOrPassed) {
  // Takes away the host that SetUp made, while the handler stays.
  SetEngineHost(false);
  handler_->SetLocalRecordState(true, true);
  handler_->OnAudioStreamStarted(nullptr, 7, 2, CEF_CHANNEL_LAYOUT_STEREO, 48000, 480);
  Planes stereo(2, 480, Ramp);
  handler_->OnAudioStreamPacket(nullptr, 7, stereo.get(), 480, 0);
  EXPECT_TRUE(Logged("on Audio Stream Packet Coming").empty());
  // The host comes: the first packet it gets is packet 0 of the count.
  SetEngineHost(true);
  handler_->OnAudioStreamPacket(nullptr, 7, stereo.get(), 480, 0);
  // The interval is 3000 here, so a line appears just for packet 0. Had the packet sent without a
  // host been counted, this one would be number 1 and go unlogged.
  EXPECT_EQ(1u, Logged("on Audio Stream Packet Coming").size());
  SetEngineHost(false);
  handler_->OnAudioStreamStopped(nullptr, 7);
  EXPECT_EQ(1u, Logged("audio stream stop, stream_id: 7").size());
  // The end came after the host had gone: it was logged but not pushed, so the journal holds the
  // one packet alone.
  EXPECT_EQ((std::vector<std::string>{"PushAudio stream=7 samples=960 rate=48000 channels=2 stopped=0"}),
            Pushes());
}

}  // namespace
}  // namespace client
