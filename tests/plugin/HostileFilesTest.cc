// Shared files that another process cuts short, fills with a mutex of the
// wrong kind, or that another user planted: the plug-in process survives,
// the tile concerned stops or refuses, and other tiles go on.
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "PluginFixture.h"

namespace plugin_test {
namespace {

using frame_producer::FrameProducer;
using frame_producer::MakeTestFrame;

const uid_t kOtherUser = 65534;
// Large enough that its planes reach past the first page of the region.
const int kFrameW = 128;
const int kFrameH = 72;

struct Tile {
  std::string user;
  int32_t id = 0;
  std::unique_ptr<FrameProducer> producer;
};

class HostileFilesTest : public PluginHostTest {
 protected:
  // A tile that plays its own user and has drawn a first frame.
  void StartTile(Tile* tile) {
    tile->user = NewUser();
    tile->id = Embed("tile" + tile->user, 64, 36);
    ASSERT_TRUE(Expect(tile->id, "pluginLoaded"));
    PlayAV(tile->id, tile->user);
    ASSERT_TRUE(ExpectPlayAnswer(tile->id, true));
    tile->producer.reset(new FrameProducer(tile->user));
    ASSERT_TRUE(tile->producer->Open(nullptr));
    ASSERT_TRUE(tile->producer->WaitForMutex(kTimeoutMs));
    ASSERT_TRUE(tile->producer->WriteFrame(MakeTestFrame(kFrameW, kFrameH, 0)));
    ASSERT_TRUE(Expect(tile->id, "playFirstFrameNotify"));
  }

  // True when the tile flushes nothing more over a few frame intervals.
  bool StaysStill(int32_t tile) {
    host_.Sync();
    const uint64_t flushes = Flushes(tile);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    host_.Sync();
    return Flushes(tile) == flushes;
  }

  // True when the tile goes on to show a new frame of its producer.
  bool ShowsANewFrame(Tile* tile) {
    ppapi_host::FlushedImage before;
    if (!host_.LastFlushedImage(tile->id, &before)) return false;
    if (!tile->producer->WriteFrame(MakeTestFrame(kFrameW, kFrameH, 9))) return false;
    ppapi_host::FlushedImage after;
    return WaitUntil([&] {
      return host_.LastFlushedImage(tile->id, &after) && after.pixels != before.pixels;
    });
  }
};

struct ShrinkCase {
  const char* name;
  const char* suffix;  // of the file's name after the user number
  off_t size;
};

const ShrinkCase kShrinkCases[] = {
    {"region_emptied", "SHM", 0},
    // The header stays readable, the planes do not.
    {"region_cut_to_one_page", "SHM", 4096},
    {"mutex_emptied", "M", 0},
};

class ShrunkFileTest : public HostileFilesTest,
                       public ::testing::WithParamInterface<ShrinkCase> {};

TEST_P(ShrunkFileTest, TileStopsAndLogsWhileAnotherGoesOn) {
  const ShrinkCase& c = GetParam();
  Tile cut, other;
  ASSERT_NO_FATAL_FAILURE(StartTile(&cut));
  ASSERT_NO_FATAL_FAILURE(StartTile(&other));

  ASSERT_EQ(truncate(("/tmp/" + cut.user + c.suffix).c_str(), c.size), 0);
  EXPECT_TRUE(WaitForLog(cut.user + ": the shared files were cut short, this tile stops drawing"));
  EXPECT_TRUE(StaysStill(cut.id));
  EXPECT_TRUE(ShowsANewFrame(&other));
  // A stopped tile keeps no producer out.
  if (std::string(c.suffix) == "SHM") {
    EXPECT_TRUE(cut.producer->LockWithin(1000));
    EXPECT_TRUE(cut.producer->Unlock());
  }
  // A new play command maps the files again, at their full sizes.
  cut.producer.reset();
  PlayAV(cut.id, cut.user);
  EXPECT_TRUE(ExpectPlayAnswer(cut.id, true));
}

INSTANTIATE_TEST_SUITE_P(Files, ShrunkFileTest, ::testing::ValuesIn(kShrinkCases),
                         [](const ::testing::TestParamInfo<ShrinkCase>& info) {
                           return std::string(info.param.name);
                         });

// A made-up owner: no thread has this number (beyond any pid_max).
const int kNobody = 0x3fff0000;

pthread_mutex_t MakeMutex(int pshared, int robust, int protocol, int type) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, pshared);
  pthread_mutexattr_setrobust(&attributes, robust);
  pthread_mutexattr_setprotocol(&attributes, protocol);
  pthread_mutexattr_settype(&attributes, type);
  pthread_mutex_t mutex;
  pthread_mutex_init(&mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  return mutex;
}

pthread_mutex_t OwnedByNobody(pthread_mutex_t mutex) {
  mutex.__data.__lock = kNobody;
  mutex.__data.__owner = kNobody;
  return mutex;
}

struct CraftedMutex {
  const char* name;
  std::function<pthread_mutex_t()> make;
  bool refused;  // else it is of our kind and the lock only times out
};

const int kShared = PTHREAD_PROCESS_SHARED;
const int kRobust = PTHREAD_MUTEX_ROBUST;
const int kNone = PTHREAD_PRIO_NONE;
const int kNormal = PTHREAD_MUTEX_NORMAL;

const CraftedMutex kCraftedMutexes[] = {
    {"priority_inheriting_owned_by_nobody",
     [] { return OwnedByNobody(MakeMutex(kShared, kRobust, PTHREAD_PRIO_INHERIT, kNormal)); },
     true},
    {"priority_protect", [] { return MakeMutex(kShared, kRobust, PTHREAD_PRIO_PROTECT, kNormal); },
     true},
    {"not_robust", [] { return MakeMutex(kShared, PTHREAD_MUTEX_STALLED, kNone, kNormal); }, true},
    {"process_private",
     [] { return MakeMutex(PTHREAD_PROCESS_PRIVATE, kRobust, kNone, kNormal); }, true},
    {"recursive", [] { return MakeMutex(kShared, kRobust, kNone, PTHREAD_MUTEX_RECURSIVE); },
     true},
    {"error_checking",
     [] { return MakeMutex(kShared, kRobust, kNone, PTHREAD_MUTEX_ERRORCHECK); }, true},
    {"garbage",
     [] {
       pthread_mutex_t mutex;
       std::memset(&mutex, 0xa5, sizeof(mutex));
       return mutex;
     },
     true},
    {"our_kind_owned_by_nobody",
     [] { return OwnedByNobody(MakeMutex(kShared, kRobust, kNone, kNormal)); }, false},
};

class CraftedMutexTest : public HostileFilesTest,
                         public ::testing::WithParamInterface<CraftedMutex> {};

TEST_P(CraftedMutexTest, IsNeverLockedIntoAnAbort) {
  const CraftedMutex& c = GetParam();
  Tile tile, other;
  ASSERT_NO_FATAL_FAILURE(StartTile(&tile));
  ASSERT_NO_FATAL_FAILURE(StartTile(&other));
  // Another process takes the lock, so that the play thread is not inside
  // it, writes the crafted bytes (the ready mark after the mutex stays) and
  // ends. Done here, the lock would stay in this thread's list of robust
  // mutexes after its memory is gone.
  const pthread_mutex_t crafted = c.make();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FrameProducer crafter(tile.user);
    if (!crafter.Open(nullptr) || !crafter.Lock()) _exit(1);
    std::fstream file("/tmp/" + tile.user + "M", std::ios::in | std::ios::out | std::ios::binary);
    file.write(reinterpret_cast<const char*>(&crafted), sizeof(crafted));
    file.close();
    _exit(file ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (c.refused) {
    EXPECT_TRUE(WaitForLog(tile.user + ": the mutex is not a shared robust mutex"));
    EXPECT_TRUE(StaysStill(tile.id));
    // Nor is it taken up again by the next play command.
    PlayAV(tile.id, tile.user);
    EXPECT_TRUE(ExpectPlayAnswer(tile.id, false));
  } else {
    EXPECT_TRUE(StaysStill(tile.id));
  }
  EXPECT_TRUE(ShowsANewFrame(&other));
  Json::Value close;
  close["command"] = "playAVClose";
  Post(tile.id, close);
  host_.Sync();
}

INSTANTIATE_TEST_SUITE_P(Kinds, CraftedMutexTest, ::testing::ValuesIn(kCraftedMutexes),
                         [](const ::testing::TestParamInfo<CraftedMutex>& info) {
                           return std::string(info.param.name);
                         });

const char kPlanted[] = "planted by another user";

// A file of another user under one of the user's names, with some content.
void PlantFile(const std::string& path) {
  std::ofstream(path) << kPlanted;
  ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
}

std::string Content(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PlantedCase {
  const char* name;
  const char* suffix;  // "SEM": the named semaphore
};

const PlantedCase kPlantedCases[] = {
    {"region", "SHM"},
    {"mutex", "M"},
    {"semaphore", "SEM"},
};

class PlantedFileTest : public HostileFilesTest,
                        public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(PlantedFileTest, IsRefusedAndLeftAlone) {
  const PlantedCase& c = GetParam();
  const std::string user = NewUser();
  const bool semaphore = std::string(c.suffix) == "SEM";
  const std::string path = semaphore ? "/dev/shm/sem." + user + "SEM" : "/tmp/" + user + c.suffix;
  if (semaphore) {
    sem_t* sem = sem_open(("/" + user + "SEM").c_str(), O_CREAT | O_EXCL, 0600, 3);
    ASSERT_NE(sem, SEM_FAILED);
    sem_close(sem);
    ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherUser), 0);
  } else {
    ASSERT_NO_FATAL_FAILURE(PlantFile(path));
  }
  const std::string before = Content(path);

  const int32_t tile = Embed("tile" + user, 32, 18);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  PlayAV(tile, user);
  EXPECT_TRUE(ExpectPlayAnswer(tile, false));
  EXPECT_TRUE(WaitForLog(path + " is owned by uid 65534, refused"));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, kOtherUser);
  EXPECT_EQ(Content(path), before);
}

INSTANTIATE_TEST_SUITE_P(Names, PlantedFileTest, ::testing::ValuesIn(kPlantedCases),
                         [](const ::testing::TestParamInfo<PlantedCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(HostileFilesTest, SharedFilesAreCreatedForTheUserOnly) {
  const mode_t mask = umask(0);
  const std::string user = NewUser();
  const int32_t tile = Embed("tile" + user, 32, 18);
  ASSERT_TRUE(Expect(tile, "pluginLoaded"));
  PlayAV(tile, user);
  EXPECT_TRUE(ExpectPlayAnswer(tile, true));
  umask(mask);
  const std::string paths[] = {"/tmp/" + user + "SHM", "/tmp/" + user + "M",
                               "/dev/shm/sem." + user + "SEM"};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, geteuid());
  }
}

}  // namespace
}  // namespace plugin_test
