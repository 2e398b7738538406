#include "MacMediaPlayerInstanceImp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "BusErrorGuard.h"
#include "LogMessage.h"
#include "SharedFrameLayout.h"
#include "SharedFrameMutex.h"
#include "SimpleLogger.h"

namespace {

void SleepNanoseconds(long ns) {
  struct timespec delay = {ns / 1000000000L, ns % 1000000000L};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

uint64_t* MutexReadyMark(void* mapping) {
  return reinterpret_cast<uint64_t*>(static_cast<uint8_t*>(mapping) +
                                     shared_frame::kMutexReadyOffset);
}

// Refuses what is not a plain file of this user: a file planted by another
// user would let them feed or read the video, or hand us a hostile mutex.
bool IsOwnRegularFile(int fd, const std::string& path) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  if (info.st_uid != geteuid()) {
    VLOG("ERROR", "\"%s is owned by uid %u, refused\\n\"", path.c_str(),
         static_cast<unsigned>(info.st_uid));
    errno = EPERM;
    return false;
  }
  return true;
}

// False for a file of another user, or for anything but a plain file (a
// link is not followed); logged.
bool IsOwnFileOrMissing(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return true;
    VLOG("ERROR", "\"open(%s) failed, errno:%d\\n\"", path.c_str(), errno);
    return false;
  }
  const bool own = IsOwnRegularFile(fd, path);
  if (!own && errno == EINVAL) VLOG("ERROR", "\"%s is not a plain file, refused\\n\"", path.c_str());
  close(fd);
  return own;
}

const long kFrameIntervalNs = 33000000L;
const int kForeignMutex = -1;

}  // namespace

MacMediaPlayerInstanceImp::MacMediaPlayerInstanceImp(PP_Instance instance, pp::Module* module)
    : MediaPlayerInstance(instance, module) {}

MacMediaPlayerInstanceImp::~MacMediaPlayerInstanceImp() {
  VLOG("INFO", "Enter");
  ShutDown();
  CloseSemaphore();
}

bool MacMediaPlayerInstanceImp::Init(uint32_t argc, const char* argn[], const char* argv[]) {
  gl_enabled_ = false;
  return MediaPlayerInstance::Init(argc, argn, argv);
}

int MacMediaPlayerInstanceImp::MapFile(const std::string& path, uint64_t length,
                                       const char* open_text, void** mapping, bool* created) {
  // Never through a link planted under the name; readable by this user only.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  *created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0 && !IsOwnRegularFile(fd, path)) {
    const int error = errno;
    close(fd);
    fd = -1;
    errno = error;
  }
  if (fd < 0) {
    VLOG("ERROR", open_text, path.c_str(), errno);
    return -1;
  }
  if (ftruncate(fd, static_cast<off_t>(length)) != 0) {
    VLOG("ERROR", "\"ftruncate(%s) failed, errno:%d\\n\"", path.c_str(), errno);
    close(fd);
    return -1;
  }
  void* at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (at == MAP_FAILED) {
    VLOG("ERROR", "\"mmap(%s) failed, errno:%d\\n\"", path.c_str(), errno);
    close(fd);
    return -1;
  }
  *mapping = at;
  return fd;
}

bool MacMediaPlayerInstanceImp::Guarded(void (*work)(void*)) {
  const bus_error_guard::Range ranges[] = {
      {shm_data_, shm_data_ ? shared_frame::kRegionSize : 0},
      {shm_mutex_, shm_mutex_ ? shared_frame::kMutexFileSize : 0}};
  return bus_error_guard::Run(ranges, 2, work, this);
}

// The plug-in shows nothing until the producer writes the next frame.
void MacMediaPlayerInstanceImp::ClearFrameSize(void* self) {
  auto* instance = static_cast<MacMediaPlayerInstanceImp*>(self);
  std::memset(instance->shm_data_ + shared_frame::kByteSizeOffset, 0, 12);
}

// Initialises the mutex once per file: a file whose mutex carries the ready
// mark may be in use by a producer and is left alone, unless it holds a
// mutex of another kind, which is refused. The caller holds the file's
// lock, so two plug-ins cannot both initialise it. Logs nothing: it runs
// under the guard.
void MacMediaPlayerInstanceImp::PrepareMutex(void* self) {
  auto* instance = static_cast<MacMediaPlayerInstanceImp*>(self);
  pthread_mutex_t* mutex = instance->shm_mutex_;
  uint64_t* mark = MutexReadyMark(mutex);
  if (!instance->mutex_created_ &&
      __atomic_load_n(mark, __ATOMIC_ACQUIRE) == shared_frame::kMutexReadyMagic) {
    instance->mutex_result_ = shared_frame_mutex::HasOurKind(mutex) ? 0 : kForeignMutex;
    return;
  }
  instance->mutex_result_ = shared_frame_mutex::Initialise(mutex);
  if (instance->mutex_result_ == 0)
    __atomic_store_n(mark, shared_frame::kMutexReadyMagic, __ATOMIC_RELEASE);
}

bool MacMediaPlayerInstanceImp::MutexPrepared(int fd) {
  flock(fd, LOCK_EX);
  const bool survived = Guarded(&PrepareMutex);
  flock(fd, LOCK_UN);
  const char* path = shm_mutex_name_.c_str();
  if (!survived)
    VLOG("ERROR", "\"%s was cut short\\n\"", path);
  else if (mutex_result_ == kForeignMutex)
    VLOG("ERROR", "\"mutex in %s is not a shared robust mutex, refused\\n\"", path);
  else if (mutex_result_ != 0)
    VLOG("ERROR", "\"pthread_mutex_init(%s) failed, errno:%d\\n\"", path, mutex_result_);
  return survived && mutex_result_ == 0;
}

bool MacMediaPlayerInstanceImp::InitSHM() {
  VLOG("INFO", "Enter");
  UnInitSHM();
  files_unusable_ = false;
  shm_data_name_ = shared_frame::RegionPath(user_number_);
  shm_mutex_name_ = shared_frame::MutexPath(user_number_);
  VLOG("INFO", "shm_data_name %s", shm_data_name_.c_str());
  VLOG("INFO", "shm_mutex_name %s", shm_mutex_name_.c_str());
  bool created = false;
  void* mapping = nullptr;
  int fd = MapFile(shm_data_name_, shared_frame::kRegionSize, "\"open(%s) failed, errno:%d\\n\"",
                   &mapping, &created);
  if (fd < 0) return false;
  close(fd);
  shm_data_ = static_cast<uint8_t*>(mapping);
  if (!Guarded(&ClearFrameSize)) {
    VLOG("ERROR", "\"%s was cut short\\n\"", shm_data_name_.c_str());
    return false;
  }
  fd = MapFile(shm_mutex_name_, shared_frame::kMutexFileSize,
               "\"shm_open(%s) failed, errno:%d\\n\"", &mapping, &created);
  if (fd < 0) return false;
  shm_mutex_ = static_cast<pthread_mutex_t*>(mapping);
  mutex_created_ = created;
  const bool ready = MutexPrepared(fd);
  close(fd);
  return ready;
}

void MacMediaPlayerInstanceImp::UnInitSHM() {
  VLOG("INFO", "Enter, instance id:%d", instance_id_);
  if (shm_data_) munmap(shm_data_, shared_frame::kRegionSize);
  shm_data_ = nullptr;
  if (shm_mutex_) munmap(shm_mutex_, shared_frame::kMutexFileSize);
  shm_mutex_ = nullptr;
}

bool MacMediaPlayerInstanceImp::LockSHM() {
  if (!shm_mutex_ || !shared_frame_mutex::HasOurKind(shm_mutex_)) return false;
  const int result = pthread_mutex_lock(shm_mutex_);
  if (result == EOWNERDEAD) {
    // The producer died holding it; the frame may be half written, which
    // the layout check tolerates.
    pthread_mutex_consistent(shm_mutex_);
    return true;
  }
  return result == 0;
}

// The play thread's lock: waits in slices so that a producer that holds the
// mutex and never lets go cannot keep the thread from stopping. The kind is
// checked before every attempt, since the bytes may change while we wait.
MacMediaPlayerInstanceImp::LockResult MacMediaPlayerInstanceImp::LockForFrame() {
  while (thread_running_) {
    if (!shared_frame_mutex::HasOurKind(shm_mutex_)) return kLockRefused;
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += 50000000L;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec++;
      until.tv_nsec -= 1000000000L;
    }
    const int result = pthread_mutex_timedlock(shm_mutex_, &until);
    if (result == 0) return kLocked;
    if (result == EOWNERDEAD) {
      pthread_mutex_consistent(shm_mutex_);
      return kLocked;
    }
    if (result != ETIMEDOUT) return kLockFailed;
  }
  return kLockFailed;
}

void MacMediaPlayerInstanceImp::UnLockSHM() {
  if (shm_mutex_) pthread_mutex_unlock(shm_mutex_);
}

// Under the guard: the kind check, the lock, the header and the
// conversion all read the other process's files.
void MacMediaPlayerInstanceImp::ReadFrame(void* self) {
  auto* instance = static_cast<MacMediaPlayerInstanceImp*>(self);
  FramePass& pass = instance->pass_;
  pass = FramePass();
  const LockResult lock = instance->LockForFrame();
  pass.refused = lock == kLockRefused;
  if (lock != kLocked) return;
  pass.read = true;
  pass.holding = true;
  const shared_frame::Header header = shared_frame::ReadHeader(instance->shm_data_);
  if (header.sequence != instance->last_sequence_) {
    instance->new_frame_seen_ = true;
    instance->last_sequence_ = header.sequence;
  }
  FrameData& source = instance->source_frame_;
  source.length = header.byte_size;
  source.width = header.width;
  source.height = header.height;
  source.y_stride = header.y_stride;
  source.u_stride = header.u_stride;
  source.v_stride = header.v_stride;
  source.data = instance->shm_data_ + shared_frame::kHeaderSize;
  instance->PutFrame();
  UnlockFrame(self);
}

// Bytes rewritten to another kind while we held it are not unlocked.
void MacMediaPlayerInstanceImp::UnlockFrame(void* self) {
  auto* instance = static_cast<MacMediaPlayerInstanceImp*>(self);
  FramePass& pass = instance->pass_;
  pass.refused = !shared_frame_mutex::HasOurKind(instance->shm_mutex_);
  if (!pass.refused) instance->UnLockSHM();
  pass.holding = false;
}

// The tile stops for good (until the next play command); other tiles have
// files of their own and go on.
void MacMediaPlayerInstanceImp::GiveUpFiles(const char* why) {
  files_unusable_ = true;
  VLOG("ERROR", "\"%s: %s, this tile stops drawing, embed id:%s\\n\"", user_number_.c_str(),
       why, embed_id_.c_str());
}

void MacMediaPlayerInstanceImp::GetFrame() {
  if (frame_pending_) {
    SleepNanoseconds(200000);
    return;
  }
  if (shm_data_ && shm_mutex_ && !files_unusable_) {
    if (!Guarded(&ReadFrame)) {
      // A region cut under the conversion leaves the mutex with us: give it
      // back if its own file still allows, so the producer is not kept out.
      if (pass_.holding) Guarded(&UnlockFrame);
      GiveUpFiles("the shared files were cut short");
    } else if (pass_.refused) {
      GiveUpFiles("the mutex is not a shared robust mutex");
    } else if (pass_.read) {
      OnVideoData();
    }
  }
  // One frame interval after every pass, converted or not: a pass that
  // finds nothing new must not spin against the main thread.
  if (thread_running_) SleepNanoseconds(kFrameIntervalNs);
}

void MacMediaPlayerInstanceImp::PlayAV(const std::string& user_number, bool is_self) {
  if (!shared_frame::IsAcceptableUserNumber(user_number) || !SwitchSemaphore(user_number)) {
    PostPlayAnswer(false);
    return;
  }
  MediaPlayerInstance::PlayAV(user_number, is_self);
}

bool MacMediaPlayerInstanceImp::SwitchSemaphore(const std::string& user_number) {
  const std::string name = shared_frame::SemaphoreName(user_number);
  if (name == sem_name_ && sem_) return true;
  bool refused = false;
  sem_t* sem = OpenSemaphore(name, &refused);
  if (refused) return false;
  CloseSemaphore();
  sem_name_ = name;
  sem_ = sem;
  return true;
}

// The semaphore as it was, or null when it cannot be opened (playback then
// runs without acknowledgements). One that another user owns is refused.
sem_t* MacMediaPlayerInstanceImp::OpenSemaphore(const std::string& name, bool* refused) {
  VLOG("INFO", "sem_name %s", name.c_str());
  const std::string file = shared_frame::SemaphoreFilePath(name);
  if (!IsOwnFileOrMissing(file)) {
    *refused = true;
    return nullptr;
  }
  sem_t* sem = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (sem == SEM_FAILED && errno == EEXIST) {
    VLOG("INFO", "sem has exist");
    sem = sem_open(name.c_str(), 0);
    // The name may have been replaced between the check and the open.
    if (sem != SEM_FAILED && !IsOwnFileOrMissing(file)) {
      sem_close(sem);
      *refused = true;
      return nullptr;
    }
  } else if (sem == SEM_FAILED) {
    VLOG("ERROR", "\"sem_open(%s) failed, errno:%d\\n\"", name.c_str(), errno);
  }
  return sem == SEM_FAILED ? nullptr : sem;
}

void MacMediaPlayerInstanceImp::CloseSemaphore() {
  if (!sem_) return;
  sem_close(sem_);
  sem_unlink(sem_name_.c_str());
  sem_ = nullptr;
}

void MacMediaPlayerInstanceImp::OnRenderComplete() {
  if (new_frame_seen_.exchange(false) && sem_) sem_post(sem_);
}
