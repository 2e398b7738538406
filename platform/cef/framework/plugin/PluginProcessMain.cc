/*
 * Runs one plug-in module for a broker at the other end of a channel. Run builds the process
 * object around the channel descriptor, loads the module, then blocks in Serve while incoming
 * frames are decoded and turned into plug-in host calls; replies and flushed images go back over
 * the same channel. The broker names instances by 64-bit keys and the host by 32-bit ids;
 * instances_ maps between them, and 0 stands for no instance. The host callbacks are set before
 * the channel starts, and leftover instances are destroyed after it closes.
 */
#include "framework/plugin/PluginProcessMain.h"

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

#include "framework/FrameworkLog.h"
#include "framework/browser/Channel.h"
#include "framework/browser/FrameDecoder.h"
#include "framework/plugin/PluginInstances.h"
#include "framework/plugin/PluginMessages.h"
#include "framework/plugin/PluginSwitches.h"
#include "host/PluginHost.h"

namespace cef_framework {

namespace {

// Without its channel nobody asked for the process: it ends at once, as
// the sub-process types without work do.
constexpr int kExitNoChannel = 0;
// Covers both an empty path switch and a module that fails to load; the log tells which.
constexpr int kExitNoPlugin = 2;

void Log(cef_log_severity_t severity, const std::string& text) {
  FrameworkLog::Write(severity, __FILE__, __LINE__, text);
}

// Written beside and renamed, so a reader never sees half an image.
bool WriteImage(const std::string& path, const ppapi_host::FlushedImage& image) {
  // The partial file sits beside the target, so the rename stays on one file system, where it
  // replaces an older image in one step.
  const std::string partial = path + ".part";
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (!file) {
    // fdopen takes over the descriptor only when it succeeds; after a failure it has to be closed
    // by hand.
    if (fd >= 0) ::close(fd);
    return false;
  }
  // An image without pixels counts as written and leaves an empty file; fwrite is not given its
  // possibly null data pointer.
  const bool written =
      image.pixels.empty() ||
      std::fwrite(image.pixels.data(), 1, image.pixels.size(), file) == image.pixels.size();
  // fclose writes out what is still buffered, so a full disk may show up only here. It runs even
  // after a short fwrite, or the descriptor would leak.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed || std::rename(partial.c_str(), path.c_str()) != 0) {
    ::unlink(partial.c_str());
    return false;
  }
  return true;
}

// Ties the channel, the key table and the plug-in host together. Frames are handled on the
// channel's reader, flushes on the plug-in main thread, and Serve waits on the thread that called
// it, so the state they share sits under lock_.
class PluginProcess {
 public:
  // The callback given to instances_ gets the broker's key, not the host's id, so the message can
  // be sent as it comes. It sends through channel_, which is declared first and therefore built
  // first.
  explicit PluginProcess(int fd)
      : channel_(fd, "plug-in process channel"),
        instances_([this](int64_t key, const std::string& json) {
          PluginValueMessage message;
          message.key = key;
          message.json = json;
          Send(PluginMessageKind::kMessage, message);
        }) {}

  // Sets the host callbacks only once the module has loaded. They capture `this`, so the object
  // has to outlive the host's use of them.
  bool Load(const std::string& path) {
    std::string error;
    if (!host_.Load(path, &error)) {
      Log(LOGSEVERITY_ERROR, "cannot load the plug-in " + path + ": " + error);
      return false;
    }
    host_.SetMessageCallback([this](int32_t instance, const std::string& json) {
      instances_.OnInstanceMessage(instance, json);
    });
    host_.SetFlushCallback([this](int32_t instance) { OnFlush(instance); });
    return true;
  }

  // Until the broker closes the channel.
  void Serve() {
    channel_.Start(Channel::Delegate{[this](ChannelFrame frame) { return OnFrame(frame); },
                                     [this](bool /*broken*/) {
                                       // A clean and a broken close end the wait alike.
                                       std::lock_guard<std::mutex> guard(lock_);
                                       closed_ = true;
                                       closed_signal_.notify_all();
                                     }});
    std::unique_lock<std::mutex> guard(lock_);
    // The predicate covers a channel that closes before this wait begins: closed_ is already true
    // then, and the missed notification does not matter.
    closed_signal_.wait(guard, [this] { return closed_; });
  }

  // Ends what the broker did not destroy, while the module is still loaded.
  void DestroyAll() {
    // Dropped first: the channel has closed by now, so nobody is left to take an image flushed
    // during the teardown.
    host_.SetFlushCallback(nullptr);
    for (int32_t instance : instances_.All()) host_.DestroyInstance(instance);
  }

 private:
  template <typename Message>
  void Send(PluginMessageKind kind, const Message& message) {
    // The kind travels as one byte, so the values of PluginMessageKind have to fit in uint8_t.
    channel_.Send(static_cast<uint8_t>(kind), EncodePluginPayload(message));
  }

  // Returns false for an unknown kind or a payload that does not decode. A well-formed message
  // whose key has no instance still returns true: it is dropped, or for a frame request answered
  // with an error.
  bool OnFrame(const ChannelFrame& frame) {
    switch (static_cast<PluginMessageKind>(frame.kind)) {
      case PluginMessageKind::kCreate: {
        PluginCreateMessage message;
        if (!DecodePluginPayload(frame.payload, &message)) return false;
        Create(message);
        return true;
      }
      case PluginMessageKind::kPost: {
        PluginValueMessage message;
        if (!DecodePluginPayload(frame.payload, &message)) return false;
        const int32_t instance = instances_.InstanceFor(message.key);
        if (instance != 0 && !host_.PostMessage(instance, message.json)) {
          Log(LOGSEVERITY_WARNING, "a page message the plug-in cannot take: " + message.json);
        }
        return true;
      }
      case PluginMessageKind::kDestroy: {
        PluginDestroyMessage message;
        if (!DecodePluginPayload(frame.payload, &message)) return false;
        const int32_t instance = instances_.Remove(message.key);
        // The watch ends before the instance does, so a flush callback that starts from here on
        // finds no entry and sends nothing. For instance 0 this erases nothing, since Watch never
        // stores that id.
        Unwatch(instance);
        if (instance != 0) host_.DestroyInstance(instance);
        return true;
      }
      case PluginMessageKind::kWatchFlushes: {
        PluginWatchMessage message;
        if (!DecodePluginPayload(frame.payload, &message)) return false;
        Watch(message.key);
        return true;
      }
      case PluginMessageKind::kView: {
        PluginViewMessage message;
        if (!DecodePluginPayload(frame.payload, &message)) return false;
        const int32_t instance = instances_.InstanceFor(message.key);
        if (instance != 0) host_.ChangeView(instance, message.width, message.height);
        return true;
      }
      case PluginMessageKind::kFrameRequest: {
        PluginFrameRequestMessage message;
        if (!DecodePluginPayload(frame.payload, &message)) return false;
        ReplyFrame(message);
        return true;
      }
      default:
        return false;
    }
  }

  void Create(const PluginCreateMessage& message) {
    const int32_t instance = host_.CreateInstance(message.attributes);
    // Recorded before the first view is set, so what the instance posts in response to that view
    // can be matched to its key.
    instances_.Created(message.key, instance);
    if (instance != 0) host_.ChangeView(instance, message.width, message.height);
    PluginCreatedMessage created;
    created.key = message.key;
    // A failed creation is answered too, with `ok` false, so the broker is not left waiting.
    created.ok = instance != 0;
    Send(PluginMessageKind::kCreated, created);
  }

  void Watch(int64_t key) {
    const int32_t instance = instances_.InstanceFor(key);
    if (instance == 0) return;
    {
      // The inner scope releases the lock before the host is called. OnFlush takes lock_ itself,
      // and a std::mutex must not be locked twice by one thread.
      std::lock_guard<std::mutex> guard(lock_);
      watched_[instance] = key;
    }
    // What it flushed before the broker asked (its first view comes with
    // its creation) goes now, in order with later flushes.
    host_.RunOnMainThread([this, instance] { OnFlush(instance); });
  }

  void Unwatch(int32_t instance) {
    std::lock_guard<std::mutex> guard(lock_);
    watched_.erase(instance);
  }

  // Plug-in main thread: the image goes to the broker whole, so the window
  // draws what the instance flushed and nothing half-written.
  void OnFlush(int32_t instance) {
    PluginFlushedMessage message;
    {
      // Held for the lookup only, not while the image is copied and sent. An instance nobody
      // watches returns here, before its pixels are fetched.
      std::lock_guard<std::mutex> guard(lock_);
      auto found = watched_.find(instance);
      if (found == watched_.end()) return;
      message.key = found->second;
    }
    ppapi_host::FlushedImage image;
    // Nothing to show yet is no error: the call that Watch queues may come before the instance's
    // first flush.
    if (!host_.LastFlushedImage(instance, &image)) return;
    // Room for the header within one channel frame.
    if (image.pixels.size() + 64 > FrameDecoder::kMaxFrameBytes) {
      // Warns once for the whole process, whichever instance it was; an oversized instance would
      // otherwise log at each flush.
      if (!too_large_logged_) {
        Log(LOGSEVERITY_WARNING, "a flushed image of " + std::to_string(image.width) + " x " +
                                     std::to_string(image.height) + " is too large to show");
      }
      too_large_logged_ = true;
      return;
    }
    message.width = image.width;
    message.height = image.height;
    message.flushes = static_cast<int64_t>(image.flushes);
    message.pixels.assign(image.pixels.begin(), image.pixels.end());
    Send(PluginMessageKind::kFlushed, message);
  }

  // Sends exactly one reply on each path, carrying the request's id so the broker can match it.
  // The pixels go to the file the broker named, and the reply holds only their size and flush
  // count. No watch is needed for this.
  void ReplyFrame(const PluginFrameRequestMessage& message) {
    PluginFrameReplyMessage reply;
    reply.request_id = message.request_id;
    const int32_t instance = instances_.InstanceFor(message.key);
    // What the instance queued before the request is drawn first.
    if (instance != 0) host_.Sync();
    ppapi_host::FlushedImage image;
    if (instance == 0) {
      reply.error = "the plug-in instance is gone";
    } else if (!host_.LastFlushedImage(instance, &image)) {
      reply.error = "the plug-in has flushed no image";
    } else if (!WriteImage(message.path, image)) {
      reply.error = "cannot write " + message.path;
    } else {
      reply.ok = true;
      reply.width = image.width;
      reply.height = image.height;
      reply.flushes = static_cast<int64_t>(image.flushes);
    }
    Send(PluginMessageKind::kFrameReply, reply);
  }

  // The channel goes last: the host's callbacks send through it.
  Channel channel_;
  PluginInstances instances_;
  // Declared after channel_ and instances_, so it is destroyed before them; its message callback
  // uses both.
  ppapi_host::PluginHost host_;
  // Guards closed_ and watched_. It is not held during host calls or sends.
  std::mutex lock_;
  std::condition_variable closed_signal_;
  bool closed_ = false;
  // Instances whose images the broker wants, by instance id; under lock_.
  std::map<int32_t, int64_t> watched_;
  // Plug-in main thread.
  bool too_large_logged_ = false;
};

}  // namespace

int PluginProcessMain::Run(CefRefPtr<CommandLineImpl> line, int channel_fd) {
  if (channel_fd < 0) {
    Log(LOGSEVERITY_WARNING, "plug-in process started without its channel; nothing to serve");
    return kExitNoChannel;
  }
  const std::string path = line->GetSwitchValue(kPluginPathSwitch).ToString();
  std::unique_ptr<PluginProcess> process(new PluginProcess(channel_fd));
  // The empty path is tested first, so Load is not tried without one. Load logs its own failure,
  // which leaves only the empty path to log here.
  if (path.empty() || !process->Load(path)) {
    if (path.empty()) Log(LOGSEVERITY_ERROR, "plug-in process started without a plug-in path");
    return kExitNoPlugin;
  }
  Log(LOGSEVERITY_INFO, "plug-in process " + std::to_string(::getpid()) + " serves " + path);
  process->Serve();
  process->DestroyAll();
  return 0;
}

}  // namespace cef_framework
