/*
 * Maps two files shared with a reader process and copies I420 planes and a header into one of
 * them, under a mutex that lives in the other. Open must succeed first, and the mutex is not
 * locked before MutexReady sees its mark, since this code never initialises it. WriteFrame and
 * WriteHeader each raise the sequence by one while they hold the lock. WaitAck is separate: it
 * waits on a named semaphore and needs neither the mappings nor the lock.
 */
#include "FrameProducer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace frame_producer {

namespace {

const size_t kReadyOffset = 56;
const uint64_t kReadyMagic = 0x31307854554d5256ull;

std::string RegionPath(const std::string& user) { return "/tmp/" + user + "SHM"; }
std::string MutexPath(const std::string& user) { return "/tmp/" + user + "M"; }

// Maps a file of at least length bytes; null on failure with error set.
void* MapShared(const std::string& path, uint64_t length, std::string* error) {
  // O_NOFOLLOW makes the open fail when the path is a symbolic link. The mode 0600 counts only
  // when the file is created here.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  // Only grows the file: the new part reads as zeros and existing content stays. Touching mapped
  // pages past the end of a shorter file would raise SIGBUS.
  if (static_cast<uint64_t>(info.st_size) < length && ftruncate(fd, length) != 0) {
    if (error) *error = "cannot size " + path + ": " + std::strerror(errno);
    close(fd);
    return nullptr;
  }
  void* at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // The mapping stays valid after its descriptor is closed.
  close(fd);
  if (at == MAP_FAILED) {
    if (error) *error = "cannot map " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return at;
}

}  // namespace

bool IsValidUser(const std::string& user) {
  if (user.empty()) return false;
  for (char c : user) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

I420Frame MakeTestFrame(int width, int height, int index) {
  I420Frame frame;
  if (width <= 0 || height <= 0) return frame;
  frame.width = width;
  frame.height = height;
  // Chroma sizes round up, so a width of 5 has 3 chroma columns.
  const int hw = (width + 1) / 2;
  const int hh = (height + 1) / 2;
  frame.y.resize(size_t(width) * height);
  frame.u.resize(size_t(hw) * hh);
  frame.v.resize(size_t(hw) * hh);
  // A diagonal ramp that moves, and a bright bar that crosses the frame.
  const int bar = width > 0 ? (index * 8) % width : 0;
  for (int r = 0; r < height; ++r)
    for (int c = 0; c < width; ++c) {
      // At width 640 and index 100 the bar starts at 800 % 640 = 160 and is 41 columns wide, 160
      // to 200. The ramp stays within 16 to 215, so 235 stands out.
      const bool in_bar = c >= bar && c < bar + width / 16 + 1;
      frame.y[size_t(r) * width + c] =
          in_bar ? 235 : static_cast<uint8_t>(16 + ((c + r + index * 3) % 200));
    }
  for (int r = 0; r < hh; ++r)
    for (int c = 0; c < hw; ++c) {
      frame.u[size_t(r) * hw + c] = static_cast<uint8_t>(64 + (c * 128) / hw);
      frame.v[size_t(r) * hw + c] = static_cast<uint8_t>(64 + (r * 128) / hh);
    }
  return frame;
}

FrameProducer::FrameProducer(const std::string& user) : user_(user) {}

FrameProducer::~FrameProducer() {
  // Releases only this process's views; the files and the semaphore stay for the other side. Each
  // check allows for an Open that failed halfway.
  if (region_) munmap(region_, kRegionSize);
  if (mutex_) munmap(mutex_, kMutexFileSize);
  if (sem_) sem_close(sem_);
}

bool FrameProducer::Open(std::string* error) {
  if (!IsValidUser(user_)) {
    if (error) *error = "user must be letters, digits, '-' or '_'";
    return false;
  }
  region_ = static_cast<uint8_t*>(MapShared(RegionPath(user_), kRegionSize, error));
  if (!region_) return false;
  mutex_ = static_cast<pthread_mutex_t*>(MapShared(MutexPath(user_), kMutexFileSize, error));
  if (!mutex_) return false;
  // Goes on from the sequence already in the region, so a restarted producer does not begin again
  // at 1. A new file gives 0.
  std::memcpy(&sequence_, region_, sizeof(sequence_));
  return true;
}

bool FrameProducer::MutexReady() const {
  if (!mutex_) return false;
  const uint64_t* mark =
      reinterpret_cast<const uint64_t*>(reinterpret_cast<const uint8_t*>(mutex_) + kReadyOffset);
  // Acquire order keeps later uses of the mutex from moving ahead of this read.
  return __atomic_load_n(mark, __ATOMIC_ACQUIRE) == kReadyMagic;
}

bool FrameProducer::WaitForMutex(int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The mark is tested before the clock, so a time-out of 0 still gets one look.
  while (!MutexReady()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

bool FrameProducer::Lock() {
  if (!MutexReady()) return false;
  const int result = pthread_mutex_lock(mutex_);
  // The last holder died with the lock. It is ours now, but unlocking without marking it
  // consistent would make the mutex unusable for everyone.
  if (result == EOWNERDEAD) {
    pthread_mutex_consistent(mutex_);
    return true;
  }
  return result == 0;
}

bool FrameProducer::LockWithin(int timeout_ms) {
  if (!MutexReady()) return false;
  struct timespec until;
  // pthread_mutex_timedlock takes an absolute time on this clock. With 1500 ms at 10.7 s the sum
  // is 11 s and 1200000000 ns, which the carry turns into 12.2 s.
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += timeout_ms / 1000;
  until.tv_nsec += (timeout_ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec++;
    until.tv_nsec -= 1000000000L;
  }
  const int result = pthread_mutex_timedlock(mutex_, &until);
  if (result == EOWNERDEAD) {
    pthread_mutex_consistent(mutex_);
    return true;
  }
  return result == 0;
}

bool FrameProducer::Unlock() { return pthread_mutex_unlock(mutex_) == 0; }

void FrameProducer::WriteHeaderFields(const FrameHeader& header) {
  // The caller must hold the mutex. The sequence takes bytes 0 to 7 and the six fields 8 to 31;
  // the reserved bytes 32 to 35 are left alone.
  ++sequence_;
  std::memcpy(region_, &sequence_, 8);
  const int32_t fields[6] = {header.byte_size, header.width,    header.height,
                             header.y_stride,  header.u_stride, header.v_stride};
  std::memcpy(region_ + 8, fields, sizeof(fields));
}

bool FrameProducer::WriteFrame(const I420Frame& frame) {
  if (!region_ || frame.width <= 0 || frame.height <= 0) return false;
  const uint64_t y_bytes = uint64_t(frame.y_stride()) * frame.height;
  const uint64_t uv_rows = (uint64_t(frame.height) + 1) / 2;
  const uint64_t u_offset = kHeaderSize + y_bytes;
  // Halves the product, not the row count. For 5x3, U starts at 36 + 15 = 51 and V at 51 + 9 / 2 =
  // 55, although U's two rows of 3 reach to 56; end is 61 and byte_size 25. With even heights V
  // follows U directly.
  const uint64_t v_offset = u_offset + (uint64_t(frame.height) * frame.uv_stride()) / 2;
  const uint64_t end = v_offset + uv_rows * frame.uv_stride();
  if (end > kRegionSize || frame.u.size() < uv_rows * frame.uv_stride() ||
      frame.y.size() < y_bytes)
    return false;
  if (!Lock()) return false;
  std::memcpy(region_ + kHeaderSize, frame.y.data(), y_bytes);
  // U is written first so that, for odd heights, V's rows win where the two
  // planes overlap, as the reader lays them out.
  std::memcpy(region_ + u_offset, frame.u.data(), uv_rows * frame.uv_stride());
  std::memcpy(region_ + v_offset, frame.v.data(), uv_rows * frame.uv_stride());
  FrameHeader header;
  header.byte_size = static_cast<int32_t>(end - kHeaderSize);
  header.width = frame.width;
  header.height = frame.height;
  header.y_stride = frame.y_stride();
  header.u_stride = frame.uv_stride();
  header.v_stride = frame.uv_stride();
  WriteHeaderFields(header);
  Unlock();
  return true;
}

bool FrameProducer::WriteHeader(const FrameHeader& header) {
  if (!region_ || !Lock()) return false;
  WriteHeaderFields(header);
  Unlock();
  return true;
}

bool FrameProducer::WaitAck(int timeout_ms) {
  if (!sem_) {
    // An existing semaphore keeps its count, so earlier posts can satisfy this wait; a new one
    // starts at 0.
    sem_t* sem = sem_open(("/" + user_ + "SEM").c_str(), O_CREAT, 0600, 0);
    if (sem == SEM_FAILED) return false;
    // Stored only on success, because SEM_FAILED is not null and the destructor would try to close
    // it.
    sem_ = sem;
  }
  struct timespec until;
  clock_gettime(CLOCK_REALTIME, &until);
  until.tv_sec += timeout_ms / 1000;
  until.tv_nsec += (timeout_ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec++;
    until.tv_nsec -= 1000000000L;
  }
  while (sem_timedwait(sem_, &until) != 0) {
    // A signal only restarts the wait; the deadline is absolute, so it does not grow.
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace frame_producer
