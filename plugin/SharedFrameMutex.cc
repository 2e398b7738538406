#include "SharedFrameMutex.h"

namespace shared_frame_mutex {

namespace {

int InitialiseOurKind(pthread_mutex_t* mutex) {
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
  const int result = pthread_mutex_init(mutex, &attributes);
  pthread_mutexattr_destroy(&attributes);
  return result;
}

// The kind value is the library's own encoding: learn it from a mutex made
// the same way rather than assume its bits.
int ExpectedKind() {
  static const int kind = [] {
    pthread_mutex_t probe;
    if (InitialiseOurKind(&probe) != 0) return -1;
    const int value = probe.__data.__kind;
    pthread_mutex_destroy(&probe);
    return value;
  }();
  return kind;
}

}  // namespace

int Initialise(pthread_mutex_t* mutex) { return InitialiseOurKind(mutex); }

bool HasOurKind(const pthread_mutex_t* mutex) {
  const int expected = ExpectedKind();
  // The other side may write it at any time: one load, then compare.
  const int kind = __atomic_load_n(&mutex->__data.__kind, __ATOMIC_RELAXED);
  return expected != -1 && kind == expected;
}

}  // namespace shared_frame_mutex
