/*
 * Controls the playback of a tile: page messages start and stop it, a play thread fetches frames,
 * and the main thread draws them. PlayAV prepares the shared memory and the 2D context and then
 * starts the thread, which calls GetFrame until thread_running_ is cleared. A fetched frame
 * reaches OnVideoData, which posts a draw request through the instance's holder. The thread must
 * be stopped before the shared memory is released. IDKeeper carries a playback that was not closed
 * over to the next instance with the same embed id.
 */
#include "MediaPlayerInstance.h"

#include <Poco/Exception.h>

#include "InstanceHolder.h"
#include "LogMessage.h"
#include "MediaPlayerModule.h"
#include "SharedFrameLayout.h"
#include "SimpleLogger.h"
#include "ppapi/cpp/var_dictionary.h"

namespace {

// View units to device pixels, truncated; a scale the browser could not mean
// gives no pixels rather than an overflow.
int DevicePixels(int units, float scale) {
  const double pixels = static_cast<double>(units) * scale;
  // Written as a negation so that a NaN product also ends here. Otherwise 101 units at scale 1.25
  // give 126.25 and so 126 pixels, and a product too large for an int is capped.
  if (!(pixels > 0)) return 0;
  return pixels >= 2147483647.0 ? 2147483647 : static_cast<int>(pixels);
}

}  // namespace

MediaPlayerInstance::MediaPlayerInstance(PP_Instance instance, pp::Module*)
    : pp::Instance(instance),
      pp::Graphics3DClient(this),
      callback_factory_(this),
      play_body_(*this, &MediaPlayerInstance::ThreadImpl) {
  instance_id_ = instanceHolders.AssignToInstanceHolder(this);
}

MediaPlayerInstance::~MediaPlayerInstance() {
  // Returns at once if a derived destructor has already shut down; a virtual call made from here
  // would no longer reach the derived class.
  ShutDown();
  VLOG("INFO", "Leave");
}

void MediaPlayerInstance::ShutDown() {
  if (shut_down_) return;
  shut_down_ = true;
  VLOG_AS("INFO", "~MediaPlayerInstance", "Enter, embed id:%s", embed_id_.c_str());
  // A playback not ended by PlayAVClose is saved for Init of a later instance with this embed id.
  // The user number is the embed id without its first four characters, so "abcd123" gives "123"
  // and "abcd" gives an empty string.
  if (!play_closed_) {
    VLOG("INFO", "embed id:%s closed without calling PlayAvClosed.", embed_id_.c_str());
    IDInfo info;
    info.user_number = embed_id_.size() > 4 ? embed_id_.substr(4) : "";
    info.is_self = is_self_;
    IDKeeper[embed_id_] = info;
  }
  // The holder is marked dead before the thread is stopped, so a draw request the thread still
  // posts finds no instance to draw.
  if (InstanceHolder* holder = instanceHolders.Find(instance_id_)) {
    holder->alive_ = false;
    holder->instance_ = nullptr;
  }
  // The thread goes first, since GetFrame may be reading the memory that UnInitSHM releases.
  StopThread();
  UnInitSHM();
  user_number_.clear();
  is_self_ = false;
  playing_ = false;
}

bool MediaPlayerInstance::Init(uint32_t argc, const char* /*argn*/[], const char* argv[]) {
  if (argc == 0 || !argv || !argv[0]) {
    VLOG_STREAM() << "ERROR ARGS";
    return false;
  }
  // The value of the first attribute is taken as the embed id, whatever that attribute is called.
  embed_id_ = argv[0];
  VLOG("INFO", "Enter, embed id:%s", embed_id_.c_str());
  source_frame_.owns = false;
  frame_pending_ = false;
  auto saved = IDKeeper.find(embed_id_);
  if (saved != IDKeeper.end()) {
    const IDInfo info = saved->second;
    // The saved entry is used once and then erased. On this path the page gets the play answer
    // before kPlayerCreated.
    PlayAV(info.user_number, info.is_self);
    IDKeeper.erase(embed_id_);
  }
  PostCommand(kPlayerCreated);
  VLOG("INFO", "Post %s message. embed id:%s", kPlayerCreated, embed_id_.c_str());
  return true;
}

void MediaPlayerInstance::DidChangeView(const pp::View& view) {
  device_scale_ = view.GetDeviceScale();
  const int w = DevicePixels(view.GetRect().width(), device_scale_);
  const int h = DevicePixels(view.GetRect().height(), device_scale_);
  if (w != width_ || h != height_) {
    width_ = w;
    height_ = h;
    need_reset_view_ = true;
    VLOG("INFO", "DidChangeView: new_width=%d, new_height=%d ,DeviceScale=%f, instance id:%d", w,
         h, device_scale_, instance_id_);
    // A playback that started without a view has no context and no draw
    // request coming: make the context now and restart the draw cycle.
    if (thread_running_ && current_2d_ && current_2d_->is_null() && w > 0 && h > 0) {
      need_reset_view_ = false;
      Create2DContext();
      if (InstanceHolder* holder = instanceHolders.Find(instance_id_)) holder->PostDrawRequest();
    }
  }
}

void MediaPlayerInstance::HandleMessage(const pp::Var& message) {
  VLOG("INFO", "Enter,embed id:%s", embed_id_.c_str());
  if (!message.is_dictionary()) return;
  pp::VarDictionary dictionary(message);
  const std::string command = dictionary.Get("command").AsString();
  if (command == kPlayAVCommand) {
    const pp::Var user = dictionary.Get("userNumber");
    const pp::Var self = dictionary.Get("isSelf");
    const pp::Var audio_only = dictionary.Get("audioOnly");
    // A nonzero number drops the request before it changes anything, and no answer is posted.
    if (audio_only.is_number() && audio_only.AsInt() != 0) return;
    const pp::Var clip = dictionary.Get("applyClip");
    apply_clip_ = clip.is_bool() && clip.AsBool();
    PlayAV(user.is_string() ? user.AsString() : "", self.is_bool() && self.AsBool());
  } else if (command == kPlayAVCloseCommand) {
    PlayAVClose();
  }
}

void MediaPlayerInstance::Graphics3DContextLost() {
  VLOG_STREAM() << "Enter,embed id:" << embed_id_;
}

void MediaPlayerInstance::PostCommand(const char* command) {
  pp::VarDictionary message;
  message.Set("command", command);
  PostMessage(message);
}

void MediaPlayerInstance::PostPlayAnswer(bool succeeded) {
  pp::VarDictionary message;
  message.Set("command", kPlayAVCompleteNotify);
  message.Set("isSucessed", succeeded);
  PostMessage(message);
}

void MediaPlayerInstance::PlayAV(const std::string& user_number, bool is_self) {
  if (!shared_frame::IsAcceptableUserNumber(user_number)) {
    PostPlayAnswer(false);
    return;
  }
  VLOG("INFO", "Enter, userid:%s, instance id:%d, embed id:%s", user_number.c_str(),
       instance_id_, embed_id_.c_str());
  // Replaying the same user goes through a full close, while another user only needs the thread
  // stopped before InitSHM. The argument must not refer to user_number_ itself, because
  // PlayAVClose clears that string.
  if (user_number == user_number_) {
    VLOG("INFO", "embed id:%s has already been played, replay it.", embed_id_.c_str());
    PlayAVClose();
  } else if (thread_running_) {
    StopThread();
  }
  play_closed_ = false;
  frame_pending_ = false;
  user_number_ = user_number;
  is_self_ = is_self;
  if (InitSHM()) {
    Create2DContext();
    VLOG("INFO", "Post %s message. embed id:%s", kPlayAVCompleteNotify, embed_id_.c_str());
    PostPlayAnswer(true);
    first_frame_notified_ = false;
    StartThread();
  } else {
    // user_number_ stays set after a failure, so a retry with the same number first passes through
    // PlayAVClose, which releases whatever InitSHM had already mapped.
    PostPlayAnswer(false);
    VLOG("ERROR", "InitSHM failed!,embed id:%s \n", embed_id_.c_str());
  }
}

void MediaPlayerInstance::PlayAVClose() {
  VLOG("INFO", "Enter,embed id:%s", embed_id_.c_str());
  StopThread();
  UnInitSHM();
  Reset();
  // Tells ShutDown that there is no playback to save for a later instance.
  play_closed_ = true;
}

void MediaPlayerInstance::Reset() {
  VLOG_AS("INFO", "Reset", "Enter,embed id:%s", embed_id_.c_str());
  user_number_.clear();
  is_self_ = false;
  playing_ = false;
}

bool MediaPlayerInstance::TakeFirstFrame() {
  if (first_frame_notified_) return false;
  first_frame_notified_ = true;
  PostCommand(kPlayFirstFrameNotify);
  return true;
}

void MediaPlayerInstance::StartThread() {
  if (thread_running_) StopThread();
  // Set before the start, because ThreadImpl tests the flag first and would otherwise leave
  // without fetching a frame.
  thread_running_ = true;
  try {
    play_thread_.start(play_body_);
  } catch (const Poco::Exception& e) {
    thread_running_ = false;
    VLOG("ERROR", "cannot start the play thread: %s, embed id:%s", e.displayText().c_str(),
         embed_id_.c_str());
  }
}

void MediaPlayerInstance::StopThread() {
  VLOG("INFO", "Enter, embed id:%s", embed_id_.c_str());
  if (play_thread_.isRunning()) {
    // Cleared before the join, which would otherwise wait for a loop that does not end. This must
    // not be called on the play thread, which would be joining itself.
    thread_running_ = false;
    play_thread_.join();
  }
  thread_running_ = false;
  // Cleared after the join, since a last OnVideoData on the play thread could set it again.
  playing_ = false;
  VLOG("INFO", "thread_running_=%d,embed id:%s", thread_running_.load() ? 1 : 0,
       embed_id_.c_str());
}

void MediaPlayerInstance::ThreadImpl() {
  VLOG_AS("INFO", "ThreadImpl", "Enter, embed id:%s", embed_id_.c_str());
  while (thread_running_) GetFrame();
  VLOG_AS("INFO", "ThreadImpl", "Leave,embed id:%s", embed_id_.c_str());
}

void MediaPlayerInstance::OnVideoData() {
  // Both flags are set before the request is posted: NormalRender declines while playing_ is
  // false, so a request that ran earlier would draw nothing.
  frame_pending_ = true;
  playing_ = true;
  if (InstanceHolder* holder = instanceHolders.Find(instance_id_)) holder->PostDrawRequest();
}
