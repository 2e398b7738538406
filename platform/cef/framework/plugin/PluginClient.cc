/*
 * Links this process to the broker over one Unix socket, which the first Create opens. Create
 * gives each instance a key and stores its sink under it; Post, Destroy and SendBox send nothing
 * for a key without a sink. Incoming frames are decoded on the channel's reader thread and then
 * posted to the main loop, so the sink map is used from one thread and needs no lock.
 */
#include "framework/plugin/PluginClient.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "MainRunLoop.h"
#include "framework/FrameworkLog.h"

namespace cef_framework {

PluginClient& PluginClient::Get() {
  static PluginClient client;
  return client;
}

PluginClient::~PluginClient() { Shutdown(); }

void PluginClient::Configure(const std::string& broker_address) { address_ = broker_address; }

// Sinks go first, so a delivery still queued on the main loop finds none and does nothing.
void PluginClient::Shutdown() {
  sinks_.clear();
  if (channel_) channel_->Close();
  channel_.reset();
}

// A channel that is no longer open is replaced by a new connection. Only a failed connect() sets
// refused_, which ends all later attempts.
bool PluginClient::Connect() {
  if (channel_ && channel_->IsOpen()) return true;
  if (address_.empty() || refused_) return false;
  channel_.reset();
  sockaddr_un address{};
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The path must fit with its terminating zero: in Linux's 108-byte sun_path, 107 characters pass
  // and 108 do not.
  if (fd < 0 || address_.size() >= sizeof(address.sun_path)) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, address_.c_str(), address_.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    // Asked once: a broker that is not there stays away.
    refused_ = true;
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__,
                        "cannot reach the plug-in broker at " + address_);
    return false;
  }
  channel_.reset(new Channel(fd, "plug-in broker link"));
  channel_->Start(Channel::Delegate{
      [this](ChannelFrame frame) { return OnFrame(std::move(frame)); }, [](bool /*broken*/) {}});
  return true;
}

int64_t PluginClient::Create(const PluginCreateMessage& message, Sink sink) {
  if (!Connect()) return 0;
  PluginCreateMessage create = message;
  // Replaces whatever key the caller set. Keys start at 1, which leaves 0 free to mean failure.
  create.key = next_key_++;
  sinks_[create.key] = std::move(sink);
  channel_->Send(static_cast<uint8_t>(PluginMessageKind::kCreate), EncodePluginPayload(create));
  return create.key;
}

void PluginClient::Post(int64_t key, const std::string& json) {
  if (!channel_ || !sinks_.count(key)) return;
  PluginValueMessage message;
  message.key = key;
  message.json = json;
  channel_->Send(static_cast<uint8_t>(PluginMessageKind::kPost), EncodePluginPayload(message));
}

void PluginClient::Destroy(int64_t key) {
  if (!sinks_.erase(key) || !channel_) return;
  PluginDestroyMessage message;
  message.key = key;
  channel_->Send(static_cast<uint8_t>(PluginMessageKind::kDestroy), EncodePluginPayload(message));
}

void PluginClient::SendBox(const PluginBoxMessage& box) {
  if (!channel_ || !sinks_.count(box.key)) return;
  channel_->Send(static_cast<uint8_t>(PluginMessageKind::kBox), EncodePluginPayload(box));
}

// Reader thread.
bool PluginClient::OnFrame(ChannelFrame frame) {
  if (static_cast<PluginMessageKind>(frame.kind) != PluginMessageKind::kMessage) return false;
  auto message = std::make_shared<PluginValueMessage>();
  if (!DecodePluginPayload(frame.payload, message.get())) return false;
  platform::MainRunLoop::Get().Post([this, message] { Deliver(message->key, message->json); });
  return true;
}

// A message for an instance destroyed in the meantime is dropped. The sink runs from a local copy
// because a Destroy inside it erases the map entry, and with it the stored function.
void PluginClient::Deliver(int64_t key, const std::string& json) {
  auto found = sinks_.find(key);
  if (found == sinks_.end()) return;
  // The sink may destroy its own instance.
  Sink sink = found->second;
  sink(json);
}

}  // namespace cef_framework
