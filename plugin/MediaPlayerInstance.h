// One video tile of the page: plays one user's frames from shared memory.
#ifndef PLUGIN_MEDIAPLAYERINSTANCE_H_
#define PLUGIN_MEDIAPLAYERINSTANCE_H_

#include <Poco/RunnableAdapter.h>
#include <Poco/Thread.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "FrameData.h"
#include "ppapi/cpp/graphics_2d.h"
#include "ppapi/cpp/graphics_3d.h"
#include "ppapi/cpp/graphics_3d_client.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/view.h"
#include "ppapi/utility/completion_callback_factory.h"

// Base of the platform tiles: it holds the playback state and the play thread, and leaves access
// to the frames to virtual hooks. InitSHM, UnInitSHM, GetFrame and OnRenderComplete do nothing
// here, so a derived class supplies them. GetFrame runs on the play thread and passes a new frame
// on through PutFrame and OnVideoData; the holder then calls DrawRGB and OnRenderComplete on the
// main thread. The atomic members are the state the two threads share while playing.
class MediaPlayerInstance : public pp::Instance, public pp::Graphics3DClient {
 public:
  MediaPlayerInstance(PP_Instance instance, pp::Module* module);
  ~MediaPlayerInstance() override;

  bool Init(uint32_t argc, const char* argn[], const char* argv[]) override;
  void DidChangeView(const pp::View& view) override;
  using pp::Instance::DidChangeView;
  void HandleMessage(const pp::Var& message) override;
  void Graphics3DContextLost() override;

  virtual bool InitSHM() { return true; }
  virtual void UnInitSHM() {}
  virtual void GetFrame() {}
  virtual void PlayAV(const std::string& user_number, bool is_self);
  virtual void PlayAVClose();
  virtual void OnRenderComplete() {}

  void Reset();

  // The main-thread draw cycle (through the instance's holder).
  bool DrawRGB();
  bool Create2DContext();
  // May be null or point to a null context, as before the first usable view; the draw cycle checks
  // for both.
  pp::Graphics2D* current_2d() { return current_2d_; }
  bool playing() const { return playing_; }
  bool first_frame_notified() const { return first_frame_notified_; }
  // Marks the first frame of the playback as drawn; true the first time.
  bool TakeFirstFrame();
  int instance_id() const { return instance_id_; }
  const std::string& embed_id() const { return embed_id_; }

 protected:
  void StartThread();
  void StopThread();
  void ThreadImpl();
  void ThreadRun() { ThreadImpl(); }
  bool PutFrame() { return SetDisFrame(); }
  bool SetDisFrame();
  void OnVideoData();
  void ScaleToFit(uint8_t* dst, int dw, int dh, const uint8_t* src, int sw, int sh);
  void ScaleToFitWithClip(uint8_t* dst, int dw, int dh, const uint8_t* src, int sw, int sh);
  void SetViewPort(uint8_t* dst, int dw, int dh, const uint8_t* src, int sw, int sh);
  void PostCommand(const char* command);
  void PostPlayAnswer(bool succeeded);
  // Steps of the destruction that need the most derived class still in
  // place; run once, from the most derived destructor.
  void ShutDown();

  std::string user_number_;
  // True only between PlayAVClose and the next accepted PlayAV; while it is false, ShutDown saves
  // the tile in IDKeeper.
  bool play_closed_ = false;
  std::string embed_id_;
  // Device pixels, not view units; 480 by 360 holds until DidChangeView reports another size.
  std::atomic<int> width_{480};
  std::atomic<int> height_{360};
  int texture_width_ = 0;
  int texture_height_ = 0;
  pp::Graphics3D* context_ = nullptr;
  pp::Graphics2D graphics_2d_;
  pp::Graphics2D* current_2d_ = nullptr;
  pp::CompletionCallbackFactory<MediaPlayerInstance, pp::ThreadSafeThreadTraits> callback_factory_;
  bool is_self_ = false;
  // Set by the play thread with a fetched frame and cleared when the thread is stopped, so it
  // stays false between the start and the first frame.
  std::atomic<bool> playing_{false};
  std::atomic<bool> thread_running_{false};
  Poco::Thread play_thread_;
  Poco::RunnableAdapter<MediaPlayerInstance> play_body_;
  FrameData source_frame_;
  FrameData yuv_frame_;
  FrameData display_frame_;
  bool need_reset_view_ = false;
  float device_scale_ = 1.0f;
  bool gl_enabled_ = true;
  // Set once a frame is handed over for drawing; a GetFrame that honours it fetches nothing more
  // while it is set.
  std::atomic<bool> frame_pending_{false};
  bool first_frame_notified_ = false;
  int instance_id_ = -1;
  bool apply_clip_ = false;

 private:
  // Makes ShutDown run once, although both the derived and the base destructor call it.
  bool shut_down_ = false;
};

#endif  // PLUGIN_MEDIAPLAYERINSTANCE_H_
