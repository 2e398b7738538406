#include "MacMediaPlayerInstanceImp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "LogMessage.h"
#include "SharedFrameLayout.h"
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
  // Never through a link planted under the name, never into a non-file.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0777);
  *created = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  struct stat info;
  if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
    close(fd);
    fd = -1;
    errno = EINVAL;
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

// Initialises the mutex once per file: a file whose mutex carries the ready
// mark may be in use by a producer and is left alone. The caller holds the
// file's lock, so two plug-ins cannot both initialise it.
bool MacMediaPlayerInstanceImp::PrepareMutex(bool created) {
  uint64_t* mark = MutexReadyMark(shm_mutex_);
  if (!created && __atomic_load_n(mark, __ATOMIC_ACQUIRE) == shared_frame::kMutexReadyMagic)
    return true;
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  const int result = pthread_mutex_init(shm_mutex_, &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (result != 0) {
    VLOG("ERROR", "\"pthread_mutex_init(%s) failed, errno:%d\\n\"", shm_mutex_name_.c_str(),
         result);
    return false;
  }
  __atomic_store_n(mark, shared_frame::kMutexReadyMagic, __ATOMIC_RELEASE);
  return true;
}

bool MacMediaPlayerInstanceImp::InitSHM() {
  VLOG("INFO", "Enter");
  UnInitSHM();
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
  std::memset(shm_data_ + shared_frame::kByteSizeOffset, 0, 12);
  fd = MapFile(shm_mutex_name_, shared_frame::kMutexFileSize,
               "\"shm_open(%s) failed, errno:%d\\n\"", &mapping, &created);
  if (fd < 0) return false;
  shm_mutex_ = static_cast<pthread_mutex_t*>(mapping);
  flock(fd, LOCK_EX);
  const bool ready = PrepareMutex(created);
  flock(fd, LOCK_UN);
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
  if (!shm_mutex_) return false;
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
// mutex and never lets go cannot keep the thread from stopping.
bool MacMediaPlayerInstanceImp::LockForFrame() {
  if (!shm_mutex_) return false;
  while (thread_running_) {
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += 50000000L;
    if (until.tv_nsec >= 1000000000L) {
      until.tv_sec++;
      until.tv_nsec -= 1000000000L;
    }
    const int result = pthread_mutex_timedlock(shm_mutex_, &until);
    if (result == 0) return true;
    if (result == EOWNERDEAD) {
      pthread_mutex_consistent(shm_mutex_);
      return true;
    }
    if (result != ETIMEDOUT) return false;
  }
  return false;
}

void MacMediaPlayerInstanceImp::UnLockSHM() {
  if (shm_mutex_) pthread_mutex_unlock(shm_mutex_);
}

void MacMediaPlayerInstanceImp::GetFrame() {
  if (frame_pending_) {
    SleepNanoseconds(200000);
    return;
  }
  if (!shm_data_ || !LockForFrame()) {
    // Stopping, or an unusable mutex: no frames, but no busy loop either.
    if (thread_running_) SleepNanoseconds(33000000);
    return;
  }
  const shared_frame::Header header = shared_frame::ReadHeader(shm_data_);
  if (header.sequence != last_sequence_) {
    new_frame_seen_ = true;
    last_sequence_ = header.sequence;
  }
  source_frame_.length = header.byte_size;
  source_frame_.width = header.width;
  source_frame_.height = header.height;
  source_frame_.y_stride = header.y_stride;
  source_frame_.u_stride = header.u_stride;
  source_frame_.v_stride = header.v_stride;
  source_frame_.data = shm_data_ + shared_frame::kHeaderSize;
  const bool converted = PutFrame();
  UnLockSHM();
  OnVideoData();
  if (converted && thread_running_) SleepNanoseconds(33000000);
}

void MacMediaPlayerInstanceImp::PlayAV(const std::string& user_number, bool is_self) {
  if (!shared_frame::IsAcceptableUserNumber(user_number)) {
    PostPlayAnswer(false);
    return;
  }
  SwitchSemaphore(user_number);
  MediaPlayerInstance::PlayAV(user_number, is_self);
}

void MacMediaPlayerInstanceImp::SwitchSemaphore(const std::string& user_number) {
  const std::string name = shared_frame::SemaphoreName(user_number);
  if (name == sem_name_ && sem_) return;
  CloseSemaphore();
  sem_name_ = name;
  VLOG("INFO", "sem_name %s", sem_name_.c_str());
  sem_t* sem = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (sem == SEM_FAILED && errno == EEXIST) {
    VLOG("INFO", "sem has exist");
    sem = sem_open(name.c_str(), 0);
  } else if (sem == SEM_FAILED) {
    VLOG("ERROR", "\"sem_open(%s) failed, errno:%d\\n\"", name.c_str(), errno);
  }
  sem_ = sem == SEM_FAILED ? nullptr : sem;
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
