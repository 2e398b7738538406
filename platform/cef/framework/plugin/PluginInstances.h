// The plug-in process's instances, by the broker's keys. Messages an
// instance posts while its creation is still running (before its id is
// known) wait and go out, in order, once the creation returns.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace cef_framework {

class PluginInstances {
 public:
  // Sends one instance message to the broker.
  using Sink = std::function<void(int64_t key, const std::string& json)>;

  explicit PluginInstances(Sink sink) : sink_(std::move(sink)) {}

  // From the host's message callback (plug-in main thread).
  void OnInstanceMessage(int32_t instance, const std::string& json);
  // After the host's CreateInstance returned `instance` (0: failed).
  void Created(int64_t key, int32_t instance);
  // 0 when unknown.
  int32_t InstanceFor(int64_t key);
  // The instance id, which is forgotten; 0 when unknown.
  int32_t Remove(int64_t key);
  std::vector<int32_t> All();

 private:
  Sink sink_;
  std::mutex lock_;
  std::map<int64_t, int32_t> by_key_;
  std::map<int32_t, int64_t> by_instance_;
  std::vector<std::pair<int32_t, std::string>> waiting_;
};

}  // namespace cef_framework
