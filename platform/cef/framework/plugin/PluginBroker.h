// The browser process's side of the plug-ins: renderers connect to its Unix
// socket when a page embeds a plug-in; it starts one plug-in process per
// registered plug-in path (through the child command line and the launch
// hook, on the IO thread), relays messages between the pages and the
// instances, and notices when a plug-in process dies: the instances of
// pages still open get a new process (a few times a minute per plug-in),
// under the same keys, so the embeds keep working. Renderer messages are
// handled in order on the IO thread, plug-in process messages on their
// channel's reader thread; all state is behind one lock.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/browser/Channel.h"
#include "framework/browser/ChildProcess.h"
#include "framework/plugin/PluginMessages.h"
#include "framework/plugin/PluginRegistration.h"
#include "framework/plugin/PluginRestartLimit.h"

namespace cef_framework {

// The answer to a frame request.
struct PluginFrameInfo {
  int width = 0;
  int height = 0;
  int64_t flushes = 0;
  // Rows of width x 4 bytes, top row first, B, G, R, A.
  std::string file;
};

// What a window draws of the instances: each embed element's box and each
// image an instance flushes. Called on the broker's threads under its lock:
// an observer takes its own lock only and never calls the broker.
class PluginTileObserver {
 public:
  virtual ~PluginTileObserver() = default;
  virtual void OnBox(int64_t key, int browser_id, const std::string& element_id,
                     const PluginBoxMessage& box) = 0;
  virtual void OnFlushed(int64_t key, std::shared_ptr<const PluginFlushedMessage> image) = 0;
  // The instance ended (its page, its process or its Init). One restarted
  // in a new process keeps its key: its box comes again, then its images.
  virtual void OnGone(int64_t key) = 0;
};

// Whether an embed gets its instance. Asked on the IO thread before the
// instance is made, outside the broker's lock (it may call the client).
class PluginPolicy {
 public:
  virtual ~PluginPolicy() = default;
  virtual bool Allows(const PluginCreateMessage& embed, const PluginRegistration& plugin) = 0;
};

class PluginBroker {
 public:
  // ok false: `error` says why.
  using FrameCallback =
      std::function<void(bool ok, const std::string& error, const PluginFrameInfo& frame)>;

  static PluginBroker& Get();

  // Main thread, at framework start. Listens only when `registrations`
  // names at least one plug-in; false when it cannot.
  bool Start(const std::string& registrations);
  // Main thread, at shutdown: ends the plug-in processes and reaps them.
  void Stop();

  // Main thread, before Start; null: the instances' images stay in their
  // process (only plugin_frame reads them).
  void SetTileObserver(PluginTileObserver* observer);
  // Main thread, before Start; null: every registered plug-in loads.
  void SetPolicy(PluginPolicy* policy);

  // The socket renderers connect to; empty while not listening. Any thread.
  std::string address();

  // The last image the instance in the embed with this id (the newest such
  // instance of the browser) flushed. `done` runs on the UI thread.
  void RequestFrame(int browser_id, const std::string& element_id, FrameCallback done);

  ~PluginBroker();

 private:
  struct Connection {
    std::shared_ptr<Channel> channel;
  };
  struct Process {
    std::string path;
    std::shared_ptr<ChildProcess> child;
    std::shared_ptr<Channel> channel;
  };
  struct Instance {
    int connection = 0;
    int64_t renderer_key = 0;
    int browser_id = 0;
    std::string element_id;
    std::string path;
    // What a new process needs to create it again, under the broker's key.
    PluginCreateMessage create;
    // 0 while its process is being restarted.
    int process = 0;
    // The size the instance was last given.
    int view_width = 0;
    int view_height = 0;
    // The element's last box, for the observer of a restarted instance.
    PluginBoxMessage box;
    bool boxed = false;
  };
  struct PendingFrame {
    int process = 0;
    PluginFrameInfo info;
    FrameCallback done;
  };

  PluginBroker() = default;

  void AcceptLoop(int listen_fd);
  void AddConnection(int fd);

  bool OnRendererFrame(int connection, ChannelFrame frame);
  void OnRendererClosed(int connection);
  // IO thread.
  void OnCreate(int connection, const PluginCreateMessage& message);
  void OnPost(int connection, const PluginValueMessage& message);
  void OnDestroy(int connection, int64_t renderer_key);
  void OnBox(int connection, const PluginBoxMessage& message);

  bool OnProcessFrame(int process, ChannelFrame frame);
  void OnProcessClosed(int process);
  // IO thread: the instances of `path` left without a process.
  void Restart(const std::string& path);
  bool OnInstanceMessage(int process, const PluginValueMessage& message);
  bool OnCreated(int process, const PluginCreatedMessage& message);
  bool OnFrameReply(const PluginFrameReplyMessage& message);
  bool OnFlushed(int process, std::shared_ptr<const PluginFlushedMessage> message);

  // Callers hold lock_.
  int ProcessForLocked(const std::string& path);
  int LaunchLocked(const std::string& path);
  // Sends the instance's create (and the watch) to its process.
  void CreateInstanceLocked(int64_t key);
  // The instance of `key` when it lives in `process`; null otherwise.
  Instance* InstanceInLocked(int process, int64_t key);
  // The instances of `path` that wait for a new process.
  std::vector<int64_t> OrphansLocked(const std::string& path);
  // After a death: Restart on the IO thread, or, past the limit, the
  // instances end.
  void RestartLaterLocked(const std::string& path, const std::vector<int64_t>& keys);
  void DestroyInstanceLocked(int64_t key);
  void ForgetInstanceLocked(int64_t key);
  template <typename Message>
  bool SendLocked(const std::shared_ptr<Channel>& channel, PluginMessageKind kind,
                  const Message& message) {
    return channel && channel->Send(static_cast<uint8_t>(kind), EncodePluginPayload(message));
  }

  static void Answer(FrameCallback done, bool ok, const std::string& error,
                     const PluginFrameInfo& frame);
  void RemoveFiles();

  std::mutex lock_;
  bool running_ = false;
  std::string dir_;
  // Apart from lock_: the child command line asks for it during launches.
  std::mutex address_lock_;
  std::string address_;
  int listen_fd_ = -1;
  std::thread acceptor_;
  std::unique_ptr<PluginRegistry> registry_;
  PluginTileObserver* observer_ = nullptr;
  PluginPolicy* policy_ = nullptr;
  int next_connection_ = 1;
  int next_process_ = 1;
  int64_t next_key_ = 1;
  int64_t next_request_ = 1;
  std::map<int, Connection> connections_;
  std::map<int, Process> processes_;
  std::map<std::string, int> process_by_path_;
  std::map<int64_t, Instance> instances_;
  // (connection, renderer key) -> key.
  std::map<std::pair<int, int64_t>, int64_t> keys_;
  std::map<int64_t, PendingFrame> frames_;
  PluginRestartLimit restarts_;
  // Closed channels wait here: a channel may not be destroyed from its own
  // reader thread.
  std::vector<std::shared_ptr<Channel>> closed_;
  std::vector<std::shared_ptr<ChildProcess>> children_;

  PluginBroker(const PluginBroker&) = delete;
  PluginBroker& operator=(const PluginBroker&) = delete;
};

}  // namespace cef_framework
