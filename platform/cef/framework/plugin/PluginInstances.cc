/*
 * Keeps two maps in step, key to instance id and back: Created fills both and Remove clears both.
 * A message whose id is not mapped yet is parked until the next Created. One lock guards all of it
 * and stays held while the sink runs, so the sink must not call back into this object, or it would
 * deadlock.
 */
#include "framework/plugin/PluginInstances.h"

namespace cef_framework {

void PluginInstances::OnInstanceMessage(int32_t instance, const std::string& json) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = by_instance_.find(instance);
  if (found == by_instance_.end()) {
    waiting_.emplace_back(instance, json);
    return;
  }
  // Under the lock, so the waiting messages of a new instance go first.
  sink_(found->second, json);
}

// The list is emptied even when the creation failed, so nothing carries over to the next one. With
// (3, a) and (3, b) waiting, Created(7, 3) sends a, then b, under key 7.
void PluginInstances::Created(int64_t key, int32_t instance) {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<std::pair<int32_t, std::string>> waiting;
  waiting.swap(waiting_);
  // Creations run one at a time: whatever waited came from this one.
  if (instance == 0) return;
  by_key_[key] = instance;
  by_instance_[instance] = key;
  for (const auto& message : waiting) {
    if (message.first == instance) sink_(key, message.second);
  }
}

int32_t PluginInstances::InstanceFor(int64_t key) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = by_key_.find(key);
  return found == by_key_.end() ? 0 : found->second;
}

int32_t PluginInstances::Remove(int64_t key) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = by_key_.find(key);
  if (found == by_key_.end()) return 0;
  const int32_t instance = found->second;
  by_key_.erase(found);
  by_instance_.erase(instance);
  return instance;
}

std::vector<int32_t> PluginInstances::All() {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<int32_t> all;
  for (const auto& entry : by_key_) all.push_back(entry.second);
  return all;
}

}  // namespace cef_framework
