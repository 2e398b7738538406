// Frames from the shared region to the flushed image: conversion, fitting,
// acknowledgements and the hand-over between users.
#include <semaphore.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <fstream>
#include <limits>
#include <thread>

#include "PluginFixture.h"

namespace plugin_test {
namespace {

using frame_producer::FrameHeader;
using frame_producer::FrameProducer;
using frame_producer::I420Frame;
using frame_producer::MakeTestFrame;

// Plays shared-memory frames in a plug-in tile and compares the flushed pixels with a computed
// view or an earlier image. The usual order is to embed a tile, wait until it has loaded, start
// playback, open a producer for the same user, write a frame and wait for the first-frame notice
// before reading an image. The user number links the two sides, being part of the region's path
// and of the semaphore's name. FitTest runs this over a table of sizes, while PlayingTest keeps
// the tile, user and producer for tests of locking, pacing, closing and view changes.
struct FitCase {
  const char* name;
  int frame_w, frame_h, view_w, view_h;
  bool clip;
  Placement placement;
};

// The first four placement numbers are the image's x, y, width and height in the view, the last
// four the part of the frame kept when clipping. For letterbox_scaled, 40 * 36 / 64 = 22.5 is cut
// to 22 rows, and the 18 left over put the image at row 9. An odd margin rounds up: 41 - 32 = 9
// starts the image at column 5. For clip_square, (64 - 36) / 2 = 14.
const FitCase kFitCases[] = {
    // View wider than the frame: bars left and right (4 x 3 into 5 x 3 proportions).
    {"pillarbox", 32, 24, 40, 24, false, {4, 0, 32, 24, 0, 0, 0, 0}},
    {"pillarbox_odd_margin", 32, 24, 41, 24, false, {5, 0, 32, 24, 0, 0, 0, 0}},
    // One row taller: the image starts at row 1 and covers the bottom bar.
    {"letterbox_one_row", 32, 24, 32, 25, false, {0, 1, 32, 24, 0, 0, 0, 0}},
    {"letterbox_scaled", 64, 36, 40, 40, false, {0, 9, 40, 22, 0, 0, 0, 0}},
    {"same_proportions", 64, 36, 32, 18, false, {0, 0, 32, 18, 0, 0, 0, 0}},
    // Clip: 64 x 36 into a square keeps the centred 36 x 36 from x 14.
    {"clip_square", 64, 36, 20, 20, true, {0, 0, 0, 0, 14, 0, 36, 36}},
    {"clip_tall_view", 32, 32, 16, 32, true, {0, 0, 0, 0, 8, 0, 16, 32}},
    {"clip_wide_view", 32, 32, 32, 16, true, {0, 0, 0, 0, 0, 8, 32, 16}},
    // Two rows: all border.
    {"two_rows", 16, 16, 8, 2, false, {3, 0, 2, 2, 0, 0, 0, 0}},
};

// PluginHostTest is already a gtest fixture, so only WithParamInterface is added. TestWithParam
// would bring in a second Test base.
class FitTest : public PluginHostTest, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitTest, FlushedImageIsTheFittedFrame) {
  const FitCase& c = GetParam();
  const std::string user = NewUser();
  const int32_t tile = Embed("tile" + user, c.view_w, c.view_h);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  PlayAV(tile, user, c.clip);
  ASSERT_TRUE(ExpectPlayAnswer(tile, true));
  FrameProducer producer(user);
  ASSERT_TRUE(producer.Open(nullptr));
  ASSERT_TRUE(producer.WaitForMutex(kTimeoutMs));
  const I420Frame frame = MakeTestFrame(c.frame_w, c.frame_h, 5);
  ASSERT_TRUE(producer.WriteFrame(frame));
  ASSERT_TRUE(Expect(tile, "playFirstFrameNotify"));

  ppapi_host::FlushedImage image;
  // Read only after the first-frame notice, since before it there may be no image showing this
  // frame.
  ASSERT_TRUE(host_.LastFlushedImage(tile, &image));
  // The sizes are asserted first because the pixel comparison takes view_w as the row length of
  // both images.
  ASSERT_EQ(image.width, c.view_w);
  ASSERT_EQ(image.height, c.view_h);
  const std::vector<uint8_t> expected = ExpectedView(frame, c.view_w, c.view_h, c.placement);
  EXPECT_EQ(DescribeDifference(image.pixels, expected, c.view_w), "");
}

INSTANTIATE_TEST_SUITE_P(Views, FitTest, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                           // gtest accepts only letters, digits and underscores here, and each
                           // name must be unique, which limits what the table's name column may
                           // hold.
                           return std::string(info.param.name);
                         });

// Helpers for tests that play one user in one tile.
class PlayingTest : public PluginHostTest {
 protected:
  // Returns void because the ASSERT macros need it. A failure leaves only this helper, so a caller
  // that must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE. Calling it again replaces
  // the user, the tile and the producer.
  void StartPlaying(int view_w, int view_h) {
    user_ = NewUser();
    tile_ = Embed("tile" + user_, view_w, view_h);
    ASSERT_TRUE(Expect(tile_, "pluginLoaded"));
    PlayAV(tile_, user_);
    ASSERT_TRUE(ExpectPlayAnswer(tile_, true));
    producer_.reset(new FrameProducer(user_));
    ASSERT_TRUE(producer_->Open(nullptr));
    ASSERT_TRUE(producer_->WaitForMutex(kTimeoutMs));
  }

  // Waits for a few redraws and returns the image they show.
  ppapi_host::FlushedImage AfterRedraws(int count = 3) {
    ppapi_host::FlushedImage image;
    // The target is the current count plus a few more, as a single flush might already have been
    // under way when the caller changed something. EXPECT is used because a function that returns
    // a value cannot contain ASSERT.
    EXPECT_TRUE(WaitForFlushes(tile_, Flushes(tile_) + count, &image));
    return image;
  }

  std::string user_;
  int32_t tile_ = 0;
  // Held by pointer so that a test can drop the producer, and its mapping, while the tile goes on
  // playing.
  std::unique_ptr<FrameProducer> producer_;
};

// The value stays -1 if the query fails, which no expected count matches.
int SemaphoreValue(sem_t* sem) {
  int value = -1;
  sem_getvalue(sem, &value);
  return value;
}

TEST_F(PlayingTest, SemaphoreIsPostedOncePerDrawnNewFrame) {
  StartPlaying(32, 18);
  // With flags 0 the semaphore is opened only if it exists already, so success shows that playback
  // made it. This test never waits on it, so its value adds up the posts.
  sem_t* sem = sem_open(("/" + user_ + "SEM").c_str(), 0);
  ASSERT_NE(sem, SEM_FAILED);
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 0)));
  ASSERT_TRUE(Expect(tile_, "playFirstFrameNotify"));
  AfterRedraws();
  // Redraws of the same frame acknowledge nothing more.
  EXPECT_EQ(SemaphoreValue(sem), 1);

  // Several frames between two draws give one post per draw at most.
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 1)));
  // Both frames may fall between two draws, giving one post and a total of 2, or be drawn
  // separately, giving a total of 3.
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 2)));
  AfterRedraws();
  EXPECT_GE(SemaphoreValue(sem), 2);
  EXPECT_LE(SemaphoreValue(sem), 3);
  sem_close(sem);
}

TEST_F(PlayingTest, UnusableHeadersAreNotConverted) {
  StartPlaying(32, 18);
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 0)));
  ASSERT_TRUE(Expect(tile_, "playFirstFrameNotify"));
  const ppapi_host::FlushedImage shown = AfterRedraws();

  struct BadHeader {
    const char* name;
    FrameHeader header;
  };
  // After the leading 0 come width, height and the Y, U and V strides. Half of an odd width rounds
  // up: 33 needs chroma strides of 17, so 16 is one too few.
  const BadHeader cases[] = {
      {"negative height", {0, 32, -18, 32, 16, 16}},
      {"zero width", {0, 0, 18, 32, 16, 16}},
      {"Y stride below width", {0, 32, 18, 31, 16, 16}},
      {"U stride below half width", {0, 33, 18, 33, 16, 17}},
      {"V stride below half width", {0, 33, 18, 33, 17, 16}},
      {"planes past the region", {0, 2048, 4096, 2048, 1024, 1024}},
      {"strides that overflow 32 bits", {0, 32, 4096, 0x7fffffff, 0x7fffffff, 0x7fffffff}},
      {"huge frame", {0, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff}},
  };
  for (const BadHeader& bad : cases) {
    SCOPED_TRACE(bad.name);
    ASSERT_TRUE(producer_->WriteHeader(bad.header));
    // The last converted frame is drawn again, unchanged.
    const ppapi_host::FlushedImage after = AfterRedraws();
    EXPECT_EQ(after.pixels, shown.pixels);
  }
}

TEST_F(PlayingTest, NothingNewToConvertRedrawsAtTheFramePace) {
  struct IdleCase {
    const char* name;
    std::function<void()> make_idle;
  };
  const IdleCase cases[] = {
      {"another user without a producer",
       [this] {
         // The new user is not stored in user_ and gets no producer, so nothing is ever written
         // for it.
         PlayAV(tile_, NewUser());
         ASSERT_TRUE(ExpectPlayAnswer(tile_, true));
       }},
      {"unusable header after a good frame",
       [this] { ASSERT_TRUE(producer_->WriteHeader({0, 32, -18, 32, 16, 16})); }},
  };
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartPlaying(32, 18));
    ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 0)));
    ASSERT_TRUE(Expect(tile_, "playFirstFrameNotify"));
    // An ASSERT inside the lambda returns from the lambda alone. This wrapper carries the failure
    // out to the test.
    ASSERT_NO_FATAL_FAILURE(c.make_idle());
    // The stale frame is still shown about every 33 ms, and no more often.
    host_.Sync();
    const uint64_t before = Flushes(tile_);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    host_.Sync();
    const uint64_t flushes = Flushes(tile_) - before;
    // A redraw every 33 ms makes about 30 in a second. The lower bound leaves room for a slow
    // machine, while a loop that redraws without pausing would pass 45.
    EXPECT_GE(flushes, 5u);
    EXPECT_LE(flushes, 45u);
  }
}

TEST_F(PlayingTest, ProducerThatDiesHoldingTheMutexDoesNotStopPlayback) {
  StartPlaying(32, 18);
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 0)));
  ASSERT_TRUE(Expect(tile_, "playFirstFrameNotify"));
  const ppapi_host::FlushedImage before = AfterRedraws();

  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child must not return into gtest. _exit also skips destructors, so the lock is still held
  // when the process ends.
  if (child == 0) {
    FrameProducer dying(user_);
    _exit(dying.Open(nullptr) && dying.Lock() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Status 0 means that the child really opened the region and took the lock; otherwise the rest
  // would prove nothing.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 9)));
  ppapi_host::FlushedImage after;
  EXPECT_TRUE(WaitUntil([&] {
    return host_.LastFlushedImage(tile_, &after) && after.pixels != before.pixels;
  }));
}

TEST_F(PlayingTest, ProducerHoldingTheMutexDoesNotBlockClose) {
  StartPlaying(32, 18);
  ASSERT_TRUE(producer_->Lock());
  Json::Value close;
  close["command"] = "playAVClose";
  Post(tile_, close);
  std::atomic<bool> closed{false};
  // Sync runs on its own thread so that a blocked close shows up as a failed wait and does not
  // hang the test.
  std::thread waiter([&] {
    host_.Sync();
    closed = true;
  });
  EXPECT_TRUE(WaitUntil([&] { return closed.load(); }));
  // Has to come before join(): if the close did wait for the mutex, this lets the thread finish.
  EXPECT_TRUE(producer_->Unlock());
  waiter.join();
}

// The plug-in is loaded into the test process, so its mappings appear in this list. The path ends
// each line, hence the comparison of line endings, with the length checked first to keep the
// subtraction from wrapping.
bool Mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
      return true;
  return false;
}

// Flags 0 never create the semaphore, so asking does not change the answer. sem_close gives up
// this handle only and leaves the name in place.
bool SemaphoreExists(const std::string& user) {
  sem_t* sem = sem_open(("/" + user + "SEM").c_str(), 0);
  if (sem == SEM_FAILED) return false;
  sem_close(sem);
  return true;
}

TEST_F(PlayingTest, CloseReleasesTheRegionAndKeepsTheSemaphore) {
  StartPlaying(32, 18);
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 0)));
  ASSERT_TRUE(Expect(tile_, "playFirstFrameNotify"));
  const std::string region = "/tmp/" + user_ + "SHM";
  producer_.reset();  // its own mapping would show too
  EXPECT_TRUE(Mapped(region));

  Json::Value close;
  close["command"] = "playAVClose";
  Post(tile_, close);
  host_.Sync();
  EXPECT_FALSE(Mapped(region));
  EXPECT_FALSE(Mapped("/tmp/" + user_ + "M"));
  EXPECT_TRUE(SemaphoreExists(user_));
  // Nothing more is drawn once closed.
  const uint64_t flushes = Flushes(tile_);
  host_.Sync();
  EXPECT_EQ(Flushes(tile_), flushes);
}

TEST_F(PlayingTest, PlayForAnotherUserSwitchesRegionAndSemaphore) {
  StartPlaying(32, 18);
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 0)));
  ASSERT_TRUE(Expect(tile_, "playFirstFrameNotify"));
  const ppapi_host::FlushedImage first_user = AfterRedraws();
  const std::string old_user = user_;
  // The old producer maps the same region in this process, which would make the Mapped() check
  // below fail.
  producer_.reset();

  const std::string next_user = NewUser();
  PlayAV(tile_, next_user);
  ASSERT_TRUE(ExpectPlayAnswer(tile_, true));
  EXPECT_FALSE(Mapped("/tmp/" + old_user + "SHM"));
  // Switching users removes the old semaphore's name, whereas playAVClose leaves it in place.
  EXPECT_FALSE(SemaphoreExists(old_user));
  EXPECT_TRUE(Mapped("/tmp/" + next_user + "SHM"));
  EXPECT_TRUE(SemaphoreExists(next_user));
  // Until the new producer writes, the previous user's last frame is shown,
  // and it already counts as the new playback's first frame.
  ASSERT_TRUE(Expect(tile_, "playFirstFrameNotify"));
  ppapi_host::FlushedImage image;
  ASSERT_TRUE(host_.LastFlushedImage(tile_, &image));
  EXPECT_EQ(image.pixels, first_user.pixels);

  FrameProducer next(next_user);
  ASSERT_TRUE(next.Open(nullptr));
  ASSERT_TRUE(next.WaitForMutex(kTimeoutMs));
  ASSERT_TRUE(next.WriteFrame(MakeTestFrame(32, 18, 40)));
  EXPECT_TRUE(WaitUntil([&] {
    return host_.LastFlushedImage(tile_, &image) && image.pixels != first_user.pixels;
  }));
}

TEST_F(PlayingTest, SecondPlayerOfAUserLeavesAHeldMutexAlone) {
  StartPlaying(32, 18);
  ASSERT_TRUE(producer_->Lock());
  // Same user but another id, so two tiles play from one region.
  const int32_t second = Embed("tilf" + user_, 32, 18);
  ASSERT_TRUE(Expect(second, "pluginLoaded"));
  PlayAV(second, user_);
  ASSERT_TRUE(ExpectPlayAnswer(second, true));
  // A mutex initialised again would no longer be held by the producer.
  EXPECT_TRUE(producer_->Unlock());
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 3)));
  // A single write has to reach both tiles.
  EXPECT_TRUE(Expect(second, "playFirstFrameNotify"));
  EXPECT_TRUE(Expect(tile_, "playFirstFrameNotify"));
}

TEST_F(PlayingTest, PlaybackStartedWithoutAViewDrawsOnceItHasOne) {
  StartPlaying(0, 0);
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 0)));
  // Gives the player a chance to meet the frame while the view is still empty. The frame is not
  // written again, so it must be found once there is a size.
  host_.Sync();
  host_.ChangeView(tile_, 32, 18);
  ASSERT_TRUE(Expect(tile_, "playFirstFrameNotify"));
  ppapi_host::FlushedImage image;
  ASSERT_TRUE(host_.LastFlushedImage(tile_, &image));
  EXPECT_EQ(image.width, 32);
}

TEST_F(PlayingTest, AbsurdViewsDrawNothingAndPlaybackRecovers) {
  StartPlaying(32, 18);
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 0)));
  ASSERT_TRUE(Expect(tile_, "playFirstFrameNotify"));
  // Too large, negative and not a number. NaN makes every ordered comparison false, so a plain
  // "too big" test lets it through. The last scale is ordinary, but 2^30 by 2^30 is still 2^60
  // pixels.
  const float scales[] = {1e30f, -2.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f};
  for (float scale : scales) host_.ChangeView(tile_, 1 << 30, 1 << 30, scale);
  host_.Sync();
  host_.ChangeView(tile_, 20, 10);
  ppapi_host::FlushedImage image;
  EXPECT_TRUE(WaitUntil([&] {
    return host_.LastFlushedImage(tile_, &image) && image.width == 20 && image.height == 10;
  }));
}

TEST_F(PlayingTest, ViewResizeRecreatesTheContextAtTheNewSize) {
  StartPlaying(32, 18);
  ASSERT_TRUE(producer_->WriteFrame(MakeTestFrame(32, 18, 0)));
  ASSERT_TRUE(Expect(tile_, "playFirstFrameNotify"));
  // The image is sized in device pixels: 24 x 12 at scale 2 gives 48 x 24.
  host_.ChangeView(tile_, 24, 12, 2.0f);
  ppapi_host::FlushedImage image;
  EXPECT_TRUE(WaitUntil([&] {
    return host_.LastFlushedImage(tile_, &image) && image.width == 48 && image.height == 24;
  }));
}

}  // namespace
}  // namespace plugin_test
