// The instance on this platform: frames from the user's shared region,
// acknowledged through the user's named semaphore.
//
// Threads: the plug-in main thread maps, unmaps and switches the semaphore
// while the play thread is stopped; the play thread reads the region under
// the shared mutex. Both files belong to another process, which may rewrite
// or cut them at any time.
#ifndef PLUGIN_MACMEDIAPLAYERINSTANCEIMP_H_
#define PLUGIN_MACMEDIAPLAYERINSTANCEIMP_H_

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "MediaPlayerInstance.h"

class MacMediaPlayerInstanceImp : public MediaPlayerInstance {
 public:
  MacMediaPlayerInstanceImp(PP_Instance instance, pp::Module* module);
  ~MacMediaPlayerInstanceImp() override;

  bool Init(uint32_t argc, const char* argn[], const char* argv[]) override;
  bool InitSHM() override;
  void UnInitSHM() override;
  void GetFrame() override;
  void PlayAV(const std::string& user_number, bool is_self) override;
  void OnRenderComplete() override;

  bool LockSHM();
  void UnLockSHM();

 private:
  // What one pass of the play loop found under the guard.
  struct FramePass {
    bool read = false;     // the lock was had and the header read
    bool holding = false;  // the lock is still ours
    bool refused = false;  // the mutex is not of our kind
  };

  enum LockResult { kLocked, kLockFailed, kLockRefused };
  LockResult LockForFrame();
  static void ReadFrame(void* self);
  static void UnlockFrame(void* self);
  // Runs work on this thread; false when a mapped file was cut short under it.
  bool Guarded(void (*work)(void*));
  void GiveUpFiles(const char* why);
  // False when the user's semaphore belongs to someone else (logged); the
  // open semaphore is then kept.
  bool SwitchSemaphore(const std::string& user_number);
  sem_t* OpenSemaphore(const std::string& name, bool* refused);
  void CloseSemaphore();
  // The open descriptor of the sized and mapped file, or -1 (logged).
  int MapFile(const std::string& path, uint64_t length, const char* open_text, void** mapping,
              bool* created);
  static void ClearFrameSize(void* self);
  static void PrepareMutex(void* self);
  // Prepares the mapped mutex under the file's lock; false (logged) when it
  // cannot be used.
  bool MutexPrepared(int fd);

  std::string shm_data_name_;
  std::string shm_mutex_name_;
  uint8_t* shm_data_ = nullptr;
  pthread_mutex_t* shm_mutex_ = nullptr;
  uint64_t last_sequence_ = 0;
  std::atomic<bool> new_frame_seen_{false};
  sem_t* sem_ = nullptr;
  std::string sem_name_;
  // Set by the play thread once the files can no longer be used; cleared by
  // the next InitSHM (the thread is stopped then).
  bool files_unusable_ = false;
  FramePass pass_;
  // In and out of PrepareMutex: 0, an error number, or the refusal of a
  // mutex of another kind.
  bool mutex_created_ = false;
  int mutex_result_ = 0;
};

#endif  // PLUGIN_MACMEDIAPLAYERINSTANCEIMP_H_
