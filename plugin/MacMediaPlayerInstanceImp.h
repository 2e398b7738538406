// The instance on this platform: frames from the user's shared region,
// acknowledged through the user's named semaphore.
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
  bool LockForFrame();
  void SwitchSemaphore(const std::string& user_number);
  void CloseSemaphore();
  // The open descriptor of the sized and mapped file, or -1 (logged).
  int MapFile(const std::string& path, uint64_t length, const char* open_text, void** mapping,
              bool* created);
  bool PrepareMutex(bool created);

  std::string shm_data_name_;
  std::string shm_mutex_name_;
  uint8_t* shm_data_ = nullptr;
  pthread_mutex_t* shm_mutex_ = nullptr;
  uint64_t last_sequence_ = 0;
  std::atomic<bool> new_frame_seen_{false};
  sem_t* sem_ = nullptr;
  std::string sem_name_;
};

#endif  // PLUGIN_MACMEDIAPLAYERINSTANCEIMP_H_
