// The samples the engine is pushed: copied during the call, kept per stream
// within a bound, and written to a file per stream for other processes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FakeEngineCallback.h"
#include "RZTInterface.h"
#include "RZTJournal.h"

namespace {

using rzt_test::FakeEngineCallback;

// Pushes 16-bit samples into the engine and compares them with the copies kept in memory and the
// file written per stream. The kept samples live outside the engine object, so SetUp clears them
// before it creates the engine. TearDown removes the folder variable, so that one test's file
// output does not carry over to the next.
class AudioRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rzt::testing::ClearPushedSamples();
    engine_ = RZTInterface::Create(&fake_, "Vantir");
    ASSERT_NE(nullptr, engine_);
  }
  void TearDown() override {
    RZTInterface::Destroy(engine_);
    unsetenv("RZT_AUDIO_DIR");
  }

  FakeEngineCallback fake_;
  RZTInterface* engine_ = nullptr;
};

TEST_F(AudioRecordTest, KeepsACopyOfEachStreamsSamplesAndNothingForItsEnd) {
  std::vector<int16_t> buffer = {1, -2, 3, -4};
  // The count is in single samples, not in stereo pairs: 4 with two channels means four values.
  engine_->PushAudio(buffer.data(), 4, 48000, 2, 7, false);
  // The caller reuses its buffer at once.
  buffer = {5, 6, 7, 8};
  engine_->PushAudio(buffer.data(), 2, 48000, 1, 8, false);
  engine_->PushAudio(buffer.data(), 4, 48000, 2, 7, false);
  engine_->PushAudio(nullptr, 0, 0, 0, 7, true);
  // Had the engine kept the pointer, the first four values would have changed to 5, 6, 7, 8 as
  // well.
  EXPECT_EQ((std::vector<int16_t>{1, -2, 3, -4, 5, 6, 7, 8}), rzt::testing::PushedSamples(7));
  EXPECT_EQ((std::vector<int16_t>{5, 6}), rzt::testing::PushedSamples(8));
  EXPECT_TRUE(rzt::testing::PushedSamples(9).empty());
}

TEST_F(AudioRecordTest, BadCallsAddNothingAndTheMemoryCopyStopsAtItsBound) {
  const int16_t one[1] = {9};
  engine_->PushAudio(nullptr, 480, 48000, 1, 3, false);
  engine_->PushAudio(one, -1, 48000, 1, 3, false);
  EXPECT_TRUE(rzt::testing::PushedSamples(3).empty());

  const std::vector<int16_t> block(48000, 1);
  // 21 blocks of 48000 make 1008000 samples, but the bound is 960000, which is 20 blocks or ten
  // seconds of stereo at 48000 Hz.
  for (int i = 0; i < 21; ++i) engine_->PushAudio(block.data(), 48000, 48000, 2, 3, false);
  EXPECT_EQ(960000u, rzt::testing::PushedSamples(3).size());
}

TEST_F(AudioRecordTest, WritesEachStreamToItsFileWhenAFolderIsNamed) {
  char pattern[] = "/tmp/rzt-audio-XXXXXX";
  // mkdtemp writes the final name into its argument, so the pattern has to be a writable array.
  const std::string folder = mkdtemp(pattern);
  // The engine was already created in SetUp, so it has to look at this variable later than that.
  setenv("RZT_AUDIO_DIR", folder.c_str(), 1);
  const int16_t first[3] = {100, -200, 32767};
  const int16_t second[2] = {-32768, 0};
  engine_->PushAudio(first, 3, 44100, 1, 12, false);
  engine_->PushAudio(second, 2, 44100, 1, 12, false);
  engine_->PushAudio(nullptr, 0, 0, 0, 12, true);

  const std::string path = folder + "/stream-12.s16";
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The file holds bare samples without a header, and the second push is appended: (3 + 2) × 2 =
  // 10 bytes.
  ASSERT_EQ(5 * sizeof(int16_t), bytes.size());
  std::vector<int16_t> read(5);
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<char*>(read.data()));
  EXPECT_EQ((std::vector<int16_t>{100, -200, 32767, -32768, 0}), read);
  // rmdir removes only an empty folder, so the file goes first.
  unlink(path.c_str());
  rmdir(folder.c_str());
}

}  // namespace
