// The renderer's link to the plug-in broker: connects on the first embed of a
// registered-looking type, creates and destroys instances and carries page
// messages both ways. Renderer main thread; instance messages are handed to
// their sinks on platform::MainRunLoop.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "framework/browser/Channel.h"
#include "framework/plugin/PluginMessages.h"

namespace cef_framework {

class PluginClient {
 public:
  // A message from the instance, as JSON text.
  using Sink = std::function<void(const std::string& json)>;

  static PluginClient& Get();

  // The broker's socket from the renderer's command line; empty: no plug-ins.
  void Configure(const std::string& broker_address);
  // Closes the link; instances end with it.
  void Shutdown();

  // A key for the new instance, 0 when there is no broker to ask.
  int64_t Create(const PluginCreateMessage& message, Sink sink);
  void Post(int64_t key, const std::string& json);
  void Destroy(int64_t key);
  // Where the instance's element is now (box.key names the instance).
  void SendBox(const PluginBoxMessage& box);

  ~PluginClient();

 private:
  PluginClient() = default;

  bool Connect();
  bool OnFrame(ChannelFrame frame);
  void Deliver(int64_t key, const std::string& json);

  std::string address_;
  bool refused_ = false;
  std::unique_ptr<Channel> channel_;
  int64_t next_key_ = 1;
  std::map<int64_t, Sink> sinks_;
};

}  // namespace cef_framework
