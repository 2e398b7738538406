// The mutex in a user's mutex file: made here, and checked before each lock
// because the file's bytes come from another process.
#ifndef PLUGIN_SHAREDFRAMEMUTEX_H_
#define PLUGIN_SHAREDFRAMEMUTEX_H_

#include <pthread.h>

namespace shared_frame_mutex {

// Initialises the process-shared robust mutex both sides lock; 0 or the
// error number.
int Initialise(pthread_mutex_t* mutex);

// True when the mutex's kind (in the layout of the C library's public
// header) is the one Initialise makes. Other kinds are never locked: a
// priority-inheriting mutex with a made-up owner, or a priority-protect
// one, makes the C library abort inside the lock.
bool HasOurKind(const pthread_mutex_t* mutex);

}  // namespace shared_frame_mutex

#endif  // PLUGIN_SHAREDFRAMEMUTEX_H_
