/*
 * Passes messages between renderers, which connect over a Unix socket, and plug-in processes, one
 * per plug-in path. Renderer frames are decoded as they arrive and handled as tasks on the IO
 * thread, while frames from plug-in processes are handled straight away. Each instance gets a
 * broker key, and keys_ maps a connection and its renderer key to it, so messages are re-keyed in
 * both directions. lock_ guards the shared maps, and methods ending in Locked expect it to be
 * held. When a process ends, its instances wait with process 0 until Restart gives them a new one
 * or they are forgotten.
 */
#include "framework/plugin/PluginBroker.h"

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "framework/FrameworkLog.h"
#include "framework/browser/BrowserProcessConfig.h"
#include "framework/browser/ChildCommandLine.h"
#include "framework/browser/FunctionTask.h"
#include "framework/plugin/PluginLaunchRecord.h"
#include "framework/plugin/PluginSwitches.h"

namespace cef_framework {

namespace {

constexpr std::chrono::milliseconds kProcessGrace(2000);

void Log(cef_log_severity_t severity, const std::string& text) {
  FrameworkLog::Write(severity, __FILE__, __LINE__, text);
}

std::string DescribeStatus(int status) {
  // WTERMSIG and WEXITSTATUS mean something only after the matching test has passed.
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  return "status " + std::to_string(status);
}

// A listening Unix socket at `path`, mode 0600; -1 on failure.
int Listen(const std::string& path) {
  sockaddr_un address{};
  // The path needs room for its terminating zero, so one exactly as long as sun_path is refused.
  if (path.size() >= sizeof(address.sun_path)) return -1;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // bind creates the socket file. Its mode is narrowed before listen, because until then a connect
  // is refused whatever the mode.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

PluginBroker& PluginBroker::Get() {
  static PluginBroker broker;
  return broker;
}

// Stop joins the acceptor; destroying a std::thread that is still joinable would end the program.
PluginBroker::~PluginBroker() { Stop(); }

bool PluginBroker::Start(const std::string& registrations) {
  std::lock_guard<std::mutex> guard(lock_);
  // A second start keeps the running broker and ignores the new registrations.
  if (running_) return true;
  std::vector<PluginRegistration> entries = PluginRegistry::Parse(registrations);
  if (entries.empty()) {
    if (!registrations.empty()) {
      Log(LOGSEVERITY_WARNING, "no usable plug-in in \"" + registrations + "\"");
    }
    return false;
  }
  // A writable array, because mkdtemp puts the chosen name in place of the X characters.
  char pattern[] = "/tmp/plugin-broker-XXXXXX";
  if (!::mkdtemp(pattern)) {
    Log(LOGSEVERITY_ERROR, "no folder for the plug-in broker: " + std::string(strerror(errno)));
    return false;
  }
  dir_ = pattern;
  const std::string path = dir_ + "/broker.sock";
  listen_fd_ = Listen(path);
  if (listen_fd_ < 0) {
    Log(LOGSEVERITY_ERROR, "the plug-in broker cannot listen at " + path);
    RemoveFiles();
    return false;
  }
  registry_.reset(new PluginRegistry(std::move(entries)));
  {
    // The address has a lock of its own, so address() can answer while lock_ is held, as during a
    // process launch.
    std::lock_guard<std::mutex> address_guard(address_lock_);
    address_ = path;
  }
  running_ = true;
  // The loop gets the descriptor by value and so does not read listen_fd_, which Stop resets under
  // lock_.
  acceptor_ = std::thread(&PluginBroker::AcceptLoop, this, listen_fd_);
  return true;
}

void PluginBroker::Stop() {
  // Everything is gathered here under lock_ but closed, reaped and answered after it is released,
  // because the acceptor and the channel callbacks take the same lock and could otherwise never
  // finish.
  std::vector<std::shared_ptr<Channel>> channels;
  std::vector<std::shared_ptr<ChildProcess>> children;
  std::map<int64_t, PendingFrame> frames;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // A second call, such as the one from the destructor, ends here.
    if (!running_) return;
    running_ = false;
    std::lock_guard<std::mutex> address_guard(address_lock_);
    address_.clear();
    // Wakes the acceptor.
    ::shutdown(listen_fd_, SHUT_RDWR);
  }
  // Joined before the descriptor is closed, so its number cannot be reused for something else
  // while the loop still accepts on it.
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> guard(lock_);
    ::close(listen_fd_);
    listen_fd_ = -1;
    for (auto& entry : connections_) channels.push_back(entry.second.channel);
    for (auto& entry : processes_) {
      channels.push_back(entry.second.channel);
      children.push_back(entry.second.child);
    }
    // Includes channels that ended earlier and children whose reaping could not be posted.
    channels.insert(channels.end(), closed_.begin(), closed_.end());
    children.insert(children.end(), children_.begin(), children_.end());
    frames.swap(frames_);
    connections_.clear();
    processes_.clear();
    process_by_path_.clear();
    instances_.clear();
    keys_.clear();
    closed_.clear();
    children_.clear();
    registry_.reset();
  }
  for (const auto& channel : channels) channel->Close();
  // Joins the readers; their close callbacks find nothing left.
  channels.clear();
  for (const auto& child : children) {
    if (child) child->Reap(kProcessGrace);
  }
  for (auto& entry : frames) {
    // Called directly on the stopping thread and not through Answer, so it does not depend on a UI
    // task being accepted.
    if (entry.second.done)
      entry.second.done(false, "the browser is shutting down", PluginFrameInfo());
  }
  RemoveFiles();
}

void PluginBroker::SetTileObserver(PluginTileObserver* observer) {
  // The observer is not owned. It is called with lock_ held, so it must not call back into methods
  // that take the lock; in return, no call to the old observer is under way once this returns. The
  // request to watch flushes is sent only as an instance is created, so instances already running
  // get none.
  std::lock_guard<std::mutex> guard(lock_);
  observer_ = observer;
}

void PluginBroker::SetPolicy(PluginPolicy* policy) {
  // OnCreate calls the policy after releasing lock_, so a replaced policy must outlive a call that
  // has already begun.
  std::lock_guard<std::mutex> guard(lock_);
  policy_ = policy;
}

std::string PluginBroker::address() {
  std::lock_guard<std::mutex> guard(address_lock_);
  return address_;
}

void PluginBroker::RemoveFiles() {
  // An empty name means there is no folder to remove, either because none was made or because it
  // is already gone.
  if (dir_.empty()) return;
  std::error_code ignored;
  // Takes the socket and the frame files along. The error_code form does not throw when something
  // cannot be removed.
  std::filesystem::remove_all(dir_, ignored);
  dir_.clear();
}

// ---- Renderers ----

void PluginBroker::AcceptLoop(int listen_fd) {
  while (true) {
    const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted wait or a client that gave up early says nothing about the listening
      // socket. Other errors, including the one after Stop shuts the socket down, end the loop.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    AddConnection(fd);
  }
}

void PluginBroker::AddConnection(int fd) {
  // Declared before the guard and therefore destroyed after it: the channel destructors join
  // readers, which must not happen while lock_ is held.
  std::vector<std::shared_ptr<Channel>> finished;
  std::lock_guard<std::mutex> guard(lock_);
  // A connection accepted just as Stop begins is dropped here, as nobody would close it later.
  if (!running_) {
    ::close(fd);
    return;
  }
  // Numbers go up and are not reused by a later connection, so a late task for a closed one finds
  // no entry.
  const int id = next_connection_++;
  auto channel = std::make_shared<Channel>(fd, "plug-in broker connection " + std::to_string(id));
  connections_[id].channel = channel;
  channel->Start(Channel::Delegate{
      [this, id](ChannelFrame frame) { return OnRendererFrame(id, std::move(frame)); },
      [this, id](bool /*broken*/) {
        // After the connection's messages.
        if (!PostFunction(TID_IO, [this, id] { OnRendererClosed(id); })) OnRendererClosed(id);
      }});
  // Not a reader of any of them: safe to let closed channels go. Their
  // destructors join readers that have already ended.
  finished.swap(closed_);
}

bool PluginBroker::OnRendererFrame(int connection, ChannelFrame frame) {
  // Decoded here, so a malformed frame closes the link; handled in order on
  // the IO thread, where plug-in processes are launched.
  std::function<void()> handle;
  switch (static_cast<PluginMessageKind>(frame.kind)) {
    case PluginMessageKind::kCreate: {
      PluginCreateMessage message;
      if (!DecodePluginPayload(frame.payload, &message)) return false;
      // The message is captured by copy, as the task runs after this function has returned.
      handle = [this, connection, message] { OnCreate(connection, message); };
      break;
    }
    case PluginMessageKind::kPost: {
      PluginValueMessage message;
      if (!DecodePluginPayload(frame.payload, &message)) return false;
      handle = [this, connection, message] { OnPost(connection, message); };
      break;
    }
    case PluginMessageKind::kDestroy: {
      PluginDestroyMessage message;
      if (!DecodePluginPayload(frame.payload, &message)) return false;
      handle = [this, connection, message] { OnDestroy(connection, message.key); };
      break;
    }
    case PluginMessageKind::kBox: {
      PluginBoxMessage message;
      if (!DecodePluginPayload(frame.payload, &message)) return false;
      handle = [this, connection, message] { OnBox(connection, message); };
      break;
    }
    default:
      // An unknown kind closes the link just as a malformed payload does.
      return false;
  }
  // Only at shutdown does the IO thread not run; the broker is gone then.
  PostFunction(TID_IO, handle);
  return true;
}

void PluginBroker::OnCreate(int connection, const PluginCreateMessage& message) {
  // Copied out under the lock, because Stop may reset registry_ while the policy is being asked.
  PluginRegistration plugin;
  PluginPolicy* policy = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!running_ || !connections_.count(connection)) return;
    // A second instance under the same key would take over the mapping, and the first could no
    // longer be reached by its page.
    if (keys_.count({connection, message.key})) {
      Log(LOGSEVERITY_WARNING, "a renderer reused the plug-in instance key " +
                                   std::to_string(message.key) + "; ignored");
      return;
    }
    const PluginRegistration* found = registry_->Find(message.mime);
    if (!found) {
      Log(LOGSEVERITY_INFO, "no plug-in is registered for the MIME type \"" + message.mime +
                                "\" (embed \"" + message.element_id + "\")");
      return;
    }
    plugin = *found;
    policy = policy_;
  }
  // Asked without lock_, so a slow policy does not hold up other messages. Without a policy each
  // registered plug-in is allowed.
  if (policy && !policy->Allows(message, plugin)) {
    Log(LOGSEVERITY_INFO, "the plug-in policy keeps " + plugin.path + " out of the embed \"" +
                              message.element_id + "\" (" + message.mime + ")");
    return;
  }
  // The lock was given up for the policy, so the broker's state is tested again before anything is
  // launched.
  std::lock_guard<std::mutex> guard(lock_);
  // Renderer messages are handled in order on this thread: nothing of this
  // connection came between.
  if (!running_ || !connections_.count(connection)) return;
  const std::string& path = plugin.path;
  const int process = ProcessForLocked(path);
  // No record is made, so later messages with this renderer key are dropped as unknown.
  if (process == 0) return;
  // Renderers choose their keys independently: two pages may both use key 1, and the broker key
  // keeps them apart.
  const int64_t key = next_key_++;
  Instance& instance = instances_[key];
  instance.connection = connection;
  instance.renderer_key = message.key;
  instance.browser_id = message.browser_id;
  instance.element_id = message.element_id;
  instance.path = path;
  // Kept whole, with the broker key put in, so that a restart can send the same request again.
  instance.create = message;
  instance.create.key = key;
  instance.process = process;
  instance.view_width = message.width;
  instance.view_height = message.height;
  keys_[{connection, message.key}] = key;
  CreateInstanceLocked(key);
}

void PluginBroker::CreateInstanceLocked(int64_t key) {
  // The key must exist: operator[] would otherwise add an empty instance.
  Instance& instance = instances_[key];
  auto process = processes_.find(instance.process);
  if (process == processes_.end()) return;
  // A restarted instance starts at the element's present size.
  PluginCreateMessage create = instance.create;
  create.width = instance.view_width;
  create.height = instance.view_height;
  SendLocked(process->second.channel, PluginMessageKind::kCreate, create);
  // Sent after the create message, so the instance is announced before it is asked to report its
  // flushes.
  if (observer_) {
    PluginWatchMessage watch;
    watch.key = key;
    SendLocked(process->second.channel, PluginMessageKind::kWatchFlushes, watch);
  }
}

PluginBroker::Instance* PluginBroker::InstanceInLocked(int process, int64_t key) {
  auto found = instances_.find(key);
  // The process must match too, so that one plug-in process cannot act for an instance in another.
  // The pointer holds only while lock_ is held and the instance is not erased.
  return found != instances_.end() && found->second.process == process ? &found->second : nullptr;
}

std::vector<int64_t> PluginBroker::OrphansLocked(const std::string& path) {
  std::vector<int64_t> keys;
  for (const auto& entry : instances_) {
    // Process 0 marks an instance that waits for a restart; LaunchLocked uses the same value for
    // failure, so no running process has it.
    if (entry.second.process == 0 && entry.second.path == path) keys.push_back(entry.first);
  }
  return keys;
}

void PluginBroker::OnBox(int connection, const PluginBoxMessage& message) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = keys_.find({connection, message.key});
  // The creation may have been refused or the instance forgotten since, so an unknown key is
  // ignored.
  if (found == keys_.end()) return;
  const int64_t key = found->second;
  Instance& instance = instances_[key];
  // The instance draws at the element's size; an element without a box
  // keeps the last one.
  const bool sized = message.visible && message.width > 0 && message.height > 0;
  // A box of 480 by 360 after 300 by 150 sends one kView message; one that only moves sends none.
  if (sized && (message.width != instance.view_width || message.height != instance.view_height)) {
    auto process = processes_.find(instance.process);
    if (process != processes_.end()) {
      PluginViewMessage view;
      view.key = key;
      view.width = message.width;
      view.height = message.height;
      SendLocked(process->second.channel, PluginMessageKind::kView, view);
    }
    // Stored even when no process runs, so that CreateInstanceLocked starts the next one at this
    // size.
    instance.view_width = message.width;
    instance.view_height = message.height;
  }
  // Kept even when invisible, for Restart to repeat to the observer; boxed tells that a box has
  // arrived at all.
  instance.box = message;
  instance.boxed = true;
  if (observer_) observer_->OnBox(key, instance.browser_id, instance.element_id, message);
}

void PluginBroker::OnPost(int connection, const PluginValueMessage& message) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = keys_.find({connection, message.key});
  if (found == keys_.end()) return;
  const Instance& instance = instances_[found->second];
  auto process = processes_.find(instance.process);
  // A value posted while the instance waits for a restart is dropped, not queued.
  if (process == processes_.end()) return;
  PluginValueMessage forward = message;
  forward.key = found->second;
  SendLocked(process->second.channel, PluginMessageKind::kPost, forward);
}

void PluginBroker::OnDestroy(int connection, int64_t renderer_key) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = keys_.find({connection, renderer_key});
  if (found == keys_.end()) return;
  DestroyInstanceLocked(found->second);
}

void PluginBroker::OnRendererClosed(int connection) {
  std::lock_guard<std::mutex> guard(lock_);
  auto found = connections_.find(connection);
  if (found == connections_.end()) return;
  // Parked and not released: this may run on the channel's own reader, which cannot join itself.
  // AddConnection or Stop lets it go later.
  closed_.push_back(found->second.channel);
  connections_.erase(found);
  // Keys are collected first, because destroying an instance erases it from the map being walked.
  std::vector<int64_t> keys;
  for (const auto& entry : instances_) {
    if (entry.second.connection == connection) keys.push_back(entry.first);
  }
  // The page is gone: so are its instances.
  for (int64_t key : keys) DestroyInstanceLocked(key);
}

void PluginBroker::DestroyInstanceLocked(int64_t key) {
  // An instance that waits for a restart has no entry here, so it is only forgotten and no message
  // is sent.
  auto process = processes_.find(instances_[key].process);
  if (process != processes_.end()) {
    PluginDestroyMessage destroy;
    destroy.key = key;
    SendLocked(process->second.channel, PluginMessageKind::kDestroy, destroy);
  }
  ForgetInstanceLocked(key);
}

void PluginBroker::ForgetInstanceLocked(int64_t key) {
  auto found = instances_.find(key);
  if (found == instances_.end()) return;
  // Must come before the erase below, since the pair is read from the record itself.
  keys_.erase({found->second.connection, found->second.renderer_key});
  instances_.erase(found);
  if (observer_) observer_->OnGone(key);
}

// ---- Plug-in processes ----

int PluginBroker::ProcessForLocked(const std::string& path) {
  auto found = process_by_path_.find(path);
  // Embeds of the same plug-in share its process, so two of them on one page lead to one launch.
  if (found != process_by_path_.end()) return found->second;
  return LaunchLocked(path);
}

int PluginBroker::LaunchLocked(const std::string& path) {
  struct stat info {};
  // A missing file is caught before any descriptor or process has been made.
  if (::stat(path.c_str(), &info) != 0) {
    Log(LOGSEVERITY_WARNING, "the registered plug-in " + path + " is not there");
    return 0;
  }
  int fds[2];
  // Both ends are close-on-exec, so an unrelated child does not inherit one and hold the channel
  // open.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    Log(LOGSEVERITY_ERROR, "cannot make the channel of a plug-in process");
    return 0;
  }
  CefRefPtr<CommandLineImpl> line = ChildCommandLine::Build(kPpapiProcessType);
  line->AppendSwitchWithValue(kPluginPathSwitch, path);
  const CefRefPtr<CefBrowserProcessHandler> handler = BrowserProcessConfig::Get().handler;
  // Runs before the arguments are taken from the line, so switches added by the handler reach the
  // child. lock_ is held here, so the handler must not call broker methods that take it.
  if (handler) handler->OnBeforeChildProcessLaunch(line.get());
  const std::vector<std::string> argv = ChildCommandLine::Argv(line);
  // Our copy of the child's end is closed right after, whether or not the launch worked; with it
  // open, the channel would see no end of stream when the child dies.
  std::shared_ptr<ChildProcess> child = ChildProcess::Launch(argv, fds[1]);
  ::close(fds[1]);
  // Comes before the null test, so a failed launch is passed on as well.
  RecordPluginLaunch(child, argv);
  if (!child) {
    ::close(fds[0]);
    Log(LOGSEVERITY_ERROR, "cannot start the plug-in process for " + path);
    return 0;
  }
  const int id = next_process_++;
  Process& process = processes_[id];
  process.path = path;
  process.child = child;
  process.channel = std::make_shared<Channel>(fds[0], "plug-in channel " + std::to_string(id));
  process_by_path_[path] = id;
  // The callbacks wait for lock_, held by our caller, so they see the record.
  process.channel->Start(Channel::Delegate{
      [this, id](ChannelFrame frame) { return OnProcessFrame(id, std::move(frame)); },
      [this, id](bool /*broken*/) { OnProcessClosed(id); }});
  Log(LOGSEVERITY_INFO, "plug-in process " + std::to_string(child->pid()) + " started for " + path);
  return id;
}

bool PluginBroker::OnProcessFrame(int process, ChannelFrame frame) {
  switch (static_cast<PluginMessageKind>(frame.kind)) {
    case PluginMessageKind::kMessage: {
      PluginValueMessage message;
      // A payload that does not decode returns false, while a well-formed message for an unknown
      // instance returns true and is dropped.
      return DecodePluginPayload(frame.payload, &message) && OnInstanceMessage(process, message);
    }
    case PluginMessageKind::kCreated: {
      PluginCreatedMessage message;
      return DecodePluginPayload(frame.payload, &message) && OnCreated(process, message);
    }
    case PluginMessageKind::kFrameReply: {
      PluginFrameReplyMessage message;
      return DecodePluginPayload(frame.payload, &message) && OnFrameReply(message);
    }
    case PluginMessageKind::kFlushed: {
      // Shared, so that the observer can hold on to the message after the call without copying it.
      auto message = std::make_shared<PluginFlushedMessage>();
      return DecodePluginPayload(frame.payload, message.get()) && OnFlushed(process, message);
    }
    default:
      return false;
  }
}

bool PluginBroker::OnInstanceMessage(int process, const PluginValueMessage& message) {
  std::lock_guard<std::mutex> guard(lock_);
  // Only the process that hosts the instance speaks for it.
  const Instance* instance = InstanceInLocked(process, message.key);
  // The instance may have been destroyed while its message was on the way, which is no error of
  // the process.
  if (!instance) return true;
  auto connection = connections_.find(instance->connection);
  if (connection == connections_.end()) return true;
  PluginValueMessage forward = message;
  // The renderer knows the instance only by the key it chose itself.
  forward.key = instance->renderer_key;
  SendLocked(connection->second.channel, PluginMessageKind::kMessage, forward);
  return true;
}

bool PluginBroker::OnCreated(int process, const PluginCreatedMessage& message) {
  std::lock_guard<std::mutex> guard(lock_);
  // Success needs no step, because the instance was recorded before the request was sent.
  if (message.ok) return true;
  const Instance* instance = InstanceInLocked(process, message.key);
  if (!instance) return true;
  Log(LOGSEVERITY_WARNING,
      "the plug-in instance of embed \"" + instance->element_id + "\" failed to initialise");
  ForgetInstanceLocked(message.key);
  return true;
}

bool PluginBroker::OnFrameReply(const PluginFrameReplyMessage& message) {
  // Moved out of the map under lock_ and answered after it is released.
  PendingFrame pending;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = frames_.find(message.request_id);
    // OnProcessClosed or Stop may already have answered this request.
    if (found == frames_.end()) return true;
    pending = std::move(found->second);
    frames_.erase(found);
  }
  // The reply supplies only size and flush count; the file name was set by RequestFrame.
  pending.info.width = message.width;
  pending.info.height = message.height;
  pending.info.flushes = message.flushes;
  Answer(pending.done, message.ok, message.error, pending.info);
  return true;
}

bool PluginBroker::OnFlushed(int process, std::shared_ptr<const PluginFlushedMessage> message) {
  std::lock_guard<std::mutex> guard(lock_);
  if (observer_ && InstanceInLocked(process, message->key)) {
    observer_->OnFlushed(message->key, message);
  }
  return true;
}

void PluginBroker::OnProcessClosed(int process) {
  // Filled under lock_ and answered at the end without it.
  std::vector<PendingFrame> failed;
  {
    std::lock_guard<std::mutex> guard(lock_);
    auto found = processes_.find(process);
    // After Stop has emptied the maps, a closing channel has nothing left to clean up.
    if (found == processes_.end()) return;
    // A copy, because the erase below destroys the record while its channel, child and path are
    // still needed.
    Process gone = found->second;
    processes_.erase(found);
    // Without this, the next ProcessForLocked would return the number of the dead process.
    process_by_path_.erase(gone.path);
    // This runs as a callback of that very channel, so the last reference must not go here.
    closed_.push_back(gone.channel);
    std::vector<int64_t> keys;
    for (auto& entry : instances_) {
      if (entry.second.process != process) continue;
      keys.push_back(entry.first);
      // The record stays with its size and box, and OrphansLocked finds it by this zero.
      entry.second.process = 0;
      // Its last image is of a dead instance.
      if (observer_) observer_->OnGone(entry.first);
    }
    for (auto it = frames_.begin(); it != frames_.end();) {
      if (it->second.process == process) {
        // The process that should have answered is gone, so these requests would otherwise wait
        // until shutdown.
        failed.push_back(std::move(it->second));
        it = frames_.erase(it);
      } else {
        ++it;
      }
    }
    Log(LOGSEVERITY_ERROR, "the plug-in process " + std::to_string(gone.child->pid()) + " for " +
                               gone.path + " is gone; " + std::to_string(keys.size()) +
                               " instance(s) ended with it");
    if (!keys.empty()) RestartLaterLocked(gone.path, keys);
    std::shared_ptr<ChildProcess> child = gone.child;
    // Reaping may wait for the process to end, so it is moved to the file thread; the captured
    // pointer keeps the child alive until then.
    const bool posted = PostFunction(TID_FILE, [child] {
      const int status = child->Reap(kProcessGrace);
      Log(LOGSEVERITY_INFO,
          "plug-in process " + std::to_string(child->pid()) + " ended: " + DescribeStatus(status));
    });
    // With no file thread to take the task, Stop reaps the child.
    if (!posted) children_.push_back(child);
  }
  for (PendingFrame& pending : failed) {
    Answer(pending.done, false, "the plug-in process ended", PluginFrameInfo());
  }
}

void PluginBroker::RestartLaterLocked(const std::string& path, const std::vector<int64_t>& keys) {
  if (!restarts_.Allow(path, PluginRestartLimit::Clock::now())) {
    // The count includes the death that is refused a restart, hence one more than kRestarts.
    Log(LOGSEVERITY_ERROR, "the plug-in " + path + " died " +
                               std::to_string(PluginRestartLimit::kRestarts + 1) +
                               " times within a minute; its " + std::to_string(keys.size()) +
                               " embed(s) stay without an instance");
    for (int64_t key : keys) ForgetInstanceLocked(key);
    return;
  }
  // Launches happen on the IO thread; the instances wait without a process.
  if (!PostFunction(TID_IO, [this, path] { Restart(path); })) {
    // With no IO thread to restart on, the instances would wait for ever.
    for (int64_t key : keys) ForgetInstanceLocked(key);
  }
}

void PluginBroker::Restart(const std::string& path) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!running_) return;
  // Looked up afresh and not taken from the time of the crash, since pages may have closed
  // meanwhile. If no instance is left, nothing is launched.
  const std::vector<int64_t> keys = OrphansLocked(path);
  if (keys.empty()) return;
  // A page may have embedded the plug-in again meanwhile, starting it.
  const int process = ProcessForLocked(path);
  if (process == 0) {
    Log(LOGSEVERITY_ERROR, "the plug-in " + path + " could not be started again; " +
                               std::to_string(keys.size()) + " embed(s) stay without an instance");
    for (int64_t key : keys) ForgetInstanceLocked(key);
    return;
  }
  for (int64_t key : keys) {
    Instance& instance = instances_[key];
    instance.process = process;
    CreateInstanceLocked(key);
    // The observer was told OnGone when the old process ended, so it needs the last known box
    // again.
    if (observer_ && instance.boxed) {
      observer_->OnBox(key, instance.browser_id, instance.element_id, instance.box);
    }
  }
  Log(LOGSEVERITY_INFO, "plug-in " + path + " started again for " + std::to_string(keys.size()) +
                            " embed(s)");
}

// ---- Frames ----

void PluginBroker::RequestFrame(int browser_id, const std::string& element_id, FrameCallback done) {
  std::lock_guard<std::mutex> guard(lock_);
  int64_t key = 0;
  // The walk does not stop at a match, so with several instances under one id the last one visited
  // is used.
  for (const auto& entry : instances_) {
    if (entry.second.browser_id == browser_id && entry.second.element_id == element_id) {
      key = entry.first;
    }
  }
  const std::string missing = "no plug-in instance in the embed \"" + element_id + "\"";
  if (!running_ || key == 0) {
    Answer(done, false, missing, PluginFrameInfo());
    return;
  }
  const Instance& instance = instances_[key];
  auto process = processes_.find(instance.process);
  // An instance that waits for a restart is reported just like a missing one.
  if (process == processes_.end()) {
    Answer(done, false, missing, PluginFrameInfo());
    return;
  }
  PluginFrameRequestMessage request;
  request.request_id = next_request_++;
  request.key = key;
  // Named after the instance, not the request: key 7 gives frame-7.bgra each time, and RemoveFiles
  // deletes it with the folder.
  request.path = dir_ + "/frame-" + std::to_string(key) + ".bgra";
  PendingFrame& pending = frames_[request.request_id];
  // Remembered so that OnProcessClosed can fail the request if this process ends first.
  pending.process = instance.process;
  pending.info.file = request.path;
  pending.done = std::move(done);
  if (!SendLocked(process->second.channel, PluginMessageKind::kFrameRequest, request)) {
    // Moved out first, because pending refers into frames_ and is invalid after the erase.
    FrameCallback failed = std::move(pending.done);
    frames_.erase(request.request_id);
    Answer(failed, false, "the plug-in process is not reachable", PluginFrameInfo());
  }
}

void PluginBroker::Answer(FrameCallback done, bool ok, const std::string& error,
                          const PluginFrameInfo& frame) {
  if (!done) return;
  // Callbacks normally run on the UI thread. If it takes no more tasks, the caller still gets an
  // answer on the present thread, always a failure, even when ok was true.
  if (!PostFunction(TID_UI, [done, ok, error, frame] { done(ok, error, frame); })) {
    done(false, "the browser is shutting down", PluginFrameInfo());
  }
}

}  // namespace cef_framework
