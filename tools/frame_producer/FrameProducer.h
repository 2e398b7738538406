// The producer side of a user's shared frame region: writes I420 frames
// under the shared mutex for the video plug-in to show.
//
// Region "/tmp/<user>SHM" (8 MiB): a 36-byte header (u64 sequence, then
// i32 byte size, width, height, Y, U and V strides, 4 bytes reserved) and
// the planes from offset 36: Y, U at 36 + height * Y stride, V at U +
// (height * U stride) / 2. Mutex file "/tmp/<user>M" (64 bytes): the
// process-shared mutex at 0, ready once the plug-in has marked it at
// offset 56. Semaphore "/<user>SEM": posted by the plug-in per drawn new
// frame.
#ifndef TOOLS_FRAME_PRODUCER_FRAMEPRODUCER_H_
#define TOOLS_FRAME_PRODUCER_FRAMEPRODUCER_H_

#include <pthread.h>
#include <semaphore.h>

#include <cstdint>
#include <string>
#include <vector>

namespace frame_producer {

const uint64_t kRegionSize = 8388608;
const uint64_t kMutexFileSize = 64;
const uint64_t kHeaderSize = 36;

// Header fields as written; the sequence is the producer's own.
struct FrameHeader {
  int32_t byte_size = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t y_stride = 0;
  int32_t u_stride = 0;
  int32_t v_stride = 0;
};

// One I420 frame with tight strides.
struct I420Frame {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> y, u, v;
  int y_stride() const { return width; }
  int uv_stride() const { return (width + 1) / 2; }
};

// A frame of a moving test pattern: index moves it.
I420Frame MakeTestFrame(int width, int height, int index);

// Letters, digits, "-" and "_" only: the names are formed from it.
bool IsValidUser(const std::string& user);

class FrameProducer {
 public:
  explicit FrameProducer(const std::string& user);
  ~FrameProducer();
  FrameProducer(const FrameProducer&) = delete;
  FrameProducer& operator=(const FrameProducer&) = delete;

  // Opens (creating when missing) and maps the region and mutex files.
  bool Open(std::string* error);
  // True once the plug-in has initialised the mutex; waits up to timeout_ms.
  bool WaitForMutex(int timeout_ms);
  bool MutexReady() const;

  // Writes the frame and a new sequence under the mutex. False when the
  // frame does not fit the region or the mutex is not ready.
  bool WriteFrame(const I420Frame& frame);
  // Writes header fields as given (and a new sequence) under the mutex,
  // leaving the planes alone.
  bool WriteHeader(const FrameHeader& header);

  bool Lock();
  // False when the mutex is not had within timeout_ms.
  bool LockWithin(int timeout_ms);
  bool Unlock();  // false when this process did not hold it

  // Waits up to timeout_ms for one acknowledgement on the user's semaphore
  // (opened, or created, at the first call).
  bool WaitAck(int timeout_ms);

  uint8_t* region() { return region_; }
  uint64_t sequence() const { return sequence_; }
  const std::string& user() const { return user_; }

 private:
  void WriteHeaderFields(const FrameHeader& header);

  std::string user_;
  uint8_t* region_ = nullptr;
  pthread_mutex_t* mutex_ = nullptr;
  sem_t* sem_ = nullptr;
  uint64_t sequence_ = 0;
};

}  // namespace frame_producer

#endif  // TOOLS_FRAME_PRODUCER_FRAMEPRODUCER_H_
