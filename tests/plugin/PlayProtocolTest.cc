// The page's play protocol, end to end through the plug-in host.
#include <fcntl.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "PluginFixture.h"

namespace plugin_test {
namespace {

using frame_producer::FrameProducer;
using frame_producer::MakeTestFrame;

// Plays the page's part against the plug-in: a tile is embedded, JSON commands are posted to it,
// and its answers and notices are checked in order. Where frames are needed, a FrameProducer
// stands in for the process that supplies them. It opens the shared files only after the play was
// answered with true, then waits for the mutex before it writes. The user number ties the two
// sides together, as it is part of the file names under /tmp. FileExists looks at a link itself,
// so a dangling link counts as a file.
bool FileExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

TEST_F(PluginHostTest, PlayAnswersAndNotifiesTheFirstDrawnFrame) {
  const std::string user = NewUser();
  const int32_t tile = Embed("tile" + user, 64, 36);
  ASSERT_NE(tile, 0);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  PlayAV(tile, user);
  ASSERT_TRUE(ExpectPlayAnswer(tile, true));

  FrameProducer producer(user);
  ASSERT_TRUE(producer.Open(nullptr));
  ASSERT_TRUE(producer.WaitForMutex(kTimeoutMs));
  ASSERT_TRUE(producer.WriteFrame(MakeTestFrame(64, 36, 0)));
  ASSERT_TRUE(Expect(tile, "playFirstFrameNotify"));

  // The same command again replays: a new answer and a first frame of its own.
  PlayAV(tile, user);
  ASSERT_TRUE(ExpectPlayAnswer(tile, true));
  // The producer is not opened again, so the replay has to go on with the files it already holds.
  ASSERT_TRUE(producer.WriteFrame(MakeTestFrame(64, 36, 1)));
  ASSERT_TRUE(Expect(tile, "playFirstFrameNotify"));
}

TEST_F(PluginHostTest, EmbedWithoutAttributesFails) {
  // An id of 0 means that no instance was made.
  EXPECT_EQ(host_.CreateInstance({}), 0);
}

TEST_F(PluginHostTest, RefusedUserNumbersAnswerFalseAndOpenNothing) {
  const int32_t tile = Embed("tile0000", 32, 32);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  // The user number becomes part of a path, so slashes, dots, blanks, semicolons and bytes outside
  // ASCII are refused. With "../x" the region's path would otherwise leave /tmp.
  const std::string refused[] = {"a/b", "../x", "x y", "x.y", "\xc3\xbc", "x;rm"};
  for (const std::string& user : refused) {
    SCOPED_TRACE(user);
    PlayAV(tile, user);
    // The same tile is used for the whole list, so a refusal must leave it able to answer the next
    // command.
    ASSERT_TRUE(ExpectPlayAnswer(tile, false));
    EXPECT_FALSE(FileExists("/tmp/" + user + "SHM"));
    EXPECT_FALSE(FileExists("/tmp/" + user + "M"));
  }
}

TEST_F(PluginHostTest, MessageValuesOfOtherTypesCountAsDefaults) {
  const std::string user = NewUser();
  const int32_t tile = Embed("tile" + user, 32, 32);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  // Ignored: not dictionaries, unknown commands and audio-only commands. A
  // refused user number makes any answer to them show as false.
  host_.PostMessage(tile, "\"playAV\"");
  host_.PostMessage(tile, "[1,2]");
  host_.PostMessage(tile, "{\"command\":\"stop\"}");
  // Whole and fractional numbers both count as audio-only; neither may lead to an answer.
  host_.PostMessage(tile, "{\"command\":\"playAV\",\"userNumber\":\"a/b\",\"audioOnly\":1}");
  host_.PostMessage(tile, "{\"command\":\"playAV\",\"userNumber\":\"a/b\",\"audioOnly\":1.5}");
  // audioOnly true is no number: it plays.
  Json::Value play;
  play["command"] = "playAV";
  play["userNumber"] = user;
  play["audioOnly"] = true;
  Post(tile, play);
  ASSERT_TRUE(ExpectPlayAnswer(tile, true));
  EXPECT_TRUE(FileExists("/tmp/" + user + "SHM"));
}

TEST_F(PluginHostTest, ResumesAPlaybackWhenTheEmbedComesBack) {
  const std::string user = NewUser();
  const std::string embed = "tile" + user;
  int32_t tile = Embed(embed, 32, 32);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  PlayAV(tile, user);
  ASSERT_TRUE(ExpectPlayAnswer(tile, true));
  // The tile goes away while playing, with no playAVClose before it. That is what makes the
  // playback one to resume.
  host_.DestroyInstance(tile);

  tile = Embed(embed, 32, 32);
  ASSERT_NE(tile, 0);
  // The resume answers before the instance reports itself loaded.
  ASSERT_TRUE(ExpectPlayAnswer(tile, true));
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  FrameProducer producer(user);
  ASSERT_TRUE(producer.Open(nullptr));
  ASSERT_TRUE(producer.WaitForMutex(kTimeoutMs));
  ASSERT_TRUE(producer.WriteFrame(MakeTestFrame(32, 32, 0)));
  ASSERT_TRUE(Expect(tile, "playFirstFrameNotify"));

  // Closed playbacks are not resumed.
  Json::Value close;
  close["command"] = "playAVClose";
  Post(tile, close);
  host_.Sync();
  host_.DestroyInstance(tile);
  tile = Embed(embed, 32, 32);
  // A resumed tile would have sent its play answer ahead of this message, as it did above.
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
}

TEST_F(PluginHostTest, AnEmbedThatNeverPlayedStartsPlayingWhenItComesBack) {
  const std::string user = NewUser();
  int32_t tile = Embed("tile" + user, 32, 32);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  host_.DestroyInstance(tile);
  // The user number was never posted in a command. The test passes it only as the part of the
  // embed's name after "tile", and that is enough to start playing.
  tile = Embed("tile" + user, 32, 32);
  ASSERT_TRUE(ExpectPlayAnswer(tile, true));
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
}

TEST_F(PluginHostTest, SymbolicLinkUnderTheRegionNameFailsThePlay) {
  const std::string user = NewUser();
  char target[] = "/tmp/vidorra-target-XXXXXX";
  int fd = mkstemp(target);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "keep", 4), 4);
  close(fd);
  // The link takes the region's name before the first play. If the plug-in followed it, it would
  // resize and write to the target.
  ASSERT_EQ(symlink(target, ("/tmp/" + user + "SHM").c_str()), 0);

  const int32_t tile = Embed("tile" + user, 32, 32);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  PlayAV(tile, user);
  EXPECT_TRUE(ExpectPlayAnswer(tile, false));
  std::ifstream in(target);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The false answer alone would not show that the target was left alone, so its four bytes are
  // compared too.
  EXPECT_EQ(content, "keep");
  unlink(target);
}

TEST_F(PluginHostTest, PlayCutsAnOversizedRegionAndClearsTheFrameSize) {
  const std::string user = NewUser();
  const std::string region = "/tmp/" + user + "SHM";
  {
    int fd = open(region.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 16 << 20 is 16777216 bytes, twice the size the region must have after the play.
    ASSERT_EQ(ftruncate(fd, 16 << 20), 0);
    const uint64_t sequence = 77;
    // The header is an 8-byte sequence number followed by six 4-byte fields from offset 8, so it
    // ends at byte 32. Every value is non-zero, so that a cleared field can be told from a kept
    // one.
    const int32_t fields[6] = {1, 640, 480, 640, 320, 320};
    ASSERT_EQ(pwrite(fd, &sequence, 8, 0), 8);
    ASSERT_EQ(pwrite(fd, fields, sizeof(fields), 8), static_cast<ssize_t>(sizeof(fields)));
    close(fd);
  }
  const int32_t tile = Embed("tile" + user, 32, 32);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  PlayAV(tile, user);
  ASSERT_TRUE(ExpectPlayAnswer(tile, true));

  struct stat info;
  ASSERT_EQ(stat(region.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 8388608);
  // The header is read back from the file itself while the tile is still playing. No producer has
  // run, so the changes come from the play command.
  int fd = open(region.c_str(), O_RDONLY);
  uint64_t sequence = 0;
  int32_t fields[6] = {};
  ASSERT_EQ(pread(fd, &sequence, 8, 0), 8);
  ASSERT_EQ(pread(fd, fields, sizeof(fields), 8), static_cast<ssize_t>(sizeof(fields)));
  close(fd);
  // The sequence number is kept although the frame size is cleared: the play does not simply zero
  // the header.
  EXPECT_EQ(sequence, 77u);
  EXPECT_EQ(fields[0], 0);  // byte size, width and height cleared
  EXPECT_EQ(fields[1], 0);
  EXPECT_EQ(fields[2], 0);
  EXPECT_EQ(fields[3], 640);  // strides kept
  EXPECT_EQ(fields[5], 320);
}

}  // namespace
}  // namespace plugin_test
