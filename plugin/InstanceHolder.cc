/*
 * Runs the main-thread draw cycle of the instances and keeps the table of holders the cycle goes
 * through. A posted request enters at TaskProxy and a finished flush at RenderTask; both settle
 * their counts in TaskHelper, which draws again through NormalRender. The cycle feeds itself until
 * a pass draws nothing or its flush fails, and then waits for the next posted request.
 */
#include "InstanceHolder.h"

#include "MediaPlayerInstance.h"
#include "SimpleLogger.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/cpp/message_loop.h"

InstanceContainer instanceHolders;

InstanceHolder::InstanceHolder(MediaPlayerInstance* instance)
    : instance_(instance), factory_(this) {}

void InstanceHolder::PostDrawRequest() {
  pp::MessageLoop::GetForMainThread().PostWork(factory_.NewCallback(&InstanceHolder::TaskProxy));
}

void InstanceHolder::TaskProxy(int32_t) {
  // Balances the decrement in TaskHelper: with a flush outstanding the count goes from 1 to 2 and
  // back to 1, and NormalRender then declines because render_in_flight_ is 1.
  ++pending_callbacks_;
  TaskHelper();
}

void InstanceHolder::RenderTask(int32_t) {
  --render_in_flight_;
  TaskHelper();
}

void InstanceHolder::TaskHelper() {
  const int64_t pending = --pending_callbacks_;
  if (!alive_) {
    if (pending == 0 && render_in_flight_ == 0) reusable_ = true;
    return;
  }
  pp::Graphics2D* context = instance_->current_2d();
  if (!context || context->is_null()) {
    VLOG("INFO", "2D context dost not valid, embed id:%s", instance_->embed_id().c_str());
    return;
  }
  if (NormalRender() && instance_->TakeFirstFrame())
    VLOG("INFO", "Post %s message.embed id:%s", "playFirstFrameNotify",
         instance_->embed_id().c_str());
}

bool InstanceHolder::NormalRender() {
  if (!alive_ || !instance_ || !instance_->playing() || render_in_flight_ != 0) return false;
  if (!instance_->DrawRGB()) return false;
  instance_->OnRenderComplete();
  // Both counts go up before the flush is issued; RenderTask later takes down render_in_flight_
  // itself and pending_callbacks_ through TaskHelper.
  ++render_in_flight_;
  ++pending_callbacks_;
  int32_t result =
      instance_->current_2d()->Flush(factory_.NewCallback(&InstanceHolder::RenderTask));
  if (result == PP_OK_COMPLETIONPENDING || result == PP_OK) return true;
  VLOG("INFO", "Flush failed, result: %d, embed id:%s", result, instance_->embed_id().c_str());
  // No completion will come: give the counts back so that drawing resumes.
  --render_in_flight_;
  --pending_callbacks_;
  return false;
}

bool InstanceHolder::OpenGLRender() { return false; }

InstanceContainer::~InstanceContainer() {
  for (auto& entry : holders_) delete entry.second;
}

int InstanceContainer::AssignToInstanceHolder(MediaPlayerInstance* instance) {
  std::lock_guard<std::mutex> lock(lock_);
  for (auto& entry : holders_) {
    InstanceHolder* holder = entry.second;
    if (!holder->reusable_) continue;
    holder->instance_ = instance;
    holder->alive_ = true;
    holder->render_in_flight_ = 0;
    holder->pending_callbacks_ = 0;
    holder->reusable_ = false;
    return entry.first;
  }
  // Entries are not erased while the container lives, so the size plus one is a free id: with 1
  // and 2 taken, the next is 3.
  const int id = static_cast<int>(holders_.size()) + 1;
  holders_[id] = new InstanceHolder(instance);
  return id;
}

InstanceHolder* InstanceContainer::Find(int id) {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = holders_.find(id);
  return it == holders_.end() ? nullptr : it->second;
}
