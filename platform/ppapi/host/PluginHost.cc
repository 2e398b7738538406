/*
 * Runs one plug-in library on a thread of its own and passes messages, views and flushes between
 * it and the embedder. Load claims the process-wide slot, connects this host to the shared
 * Runtime, starts the thread and initialises the module there; the destructor undoes this in a
 * strict order. Creating and destroying instances waits for the plug-in thread, while view changes
 * and page messages are only queued. One mutex guards the set of instance ids, and a recursive one
 * guards the callbacks.
 */
#include "host/PluginHost.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "MainLoop.h"
#include "Runtime.h"
#include "host/HostTesting.h"
#include "host/VarJson.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"

namespace ppapi_host {

namespace {

using InitializeModuleFunc = int32_t (*)(PP_Module, const void*);
using ShutdownModuleFunc = void (*)();

const char kBundleSuffix[] = ".plugin";

// Only one host may own the process's plug-in state at a time.
std::mutex& OwnerMutex() {
  static std::mutex mutex;
  return mutex;
}
// Guarded by OwnerMutex. Load sets it; a library that cannot be opened, or the end of the
// destructor, clears it.
bool g_owned = false;

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

}  // namespace

struct PluginHost::State {
  std::mutex mutex;
  // Held while the callback runs, so that no call is in flight once it has
  // been replaced; recursive, as the callback may replace it.
  std::recursive_mutex callback_mutex;
  void* library = nullptr;
  // Stays null until the module has initialised, which is what IsLoaded tests.
  ShutdownModuleFunc shutdown = nullptr;
  pp::internal::MainLoop loop;
  std::thread thread;
  bool owner = false;
  MessageCallback callback;
  FlushCallback flush_callback;
  // Ids of registered instances, guarded by mutex; the objects themselves are found through
  // Runtime.
  std::set<PP_Instance> instances;
};

PluginHost::PluginHost() : state_(new State) {}

PluginHost::~PluginHost() {
  // Without a thread, Load never got past opening the library, so there is nothing to undo.
  if (!state_->thread.joinable()) return;
  RunOnMainThread([this] {
    // The set is emptied under the lock but the instances are deleted outside it, because the
    // mutex is not recursive and a call back into this host could need it.
    std::set<PP_Instance> instances;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      instances.swap(state_->instances);
    }
    for (PP_Instance id : instances) delete pp::internal::Runtime::Get().FindInstance(id);
    if (state_->shutdown) state_->shutdown();
  });
  pp::internal::Runtime& runtime = pp::internal::Runtime::Get();
  // Runtime points at a loop owned by this host, so the pointer is dropped before the loop stops.
  runtime.SetLoop(nullptr);
  state_->loop.Quit();
  state_->thread.join();
  // Tasks may hold code of the plug-in: they go before it is unloaded.
  state_->loop.Clear();
  // The sinks capture this host and must not outlive it.
  runtime.SetMessageSink(nullptr);
  runtime.SetFlushSink(nullptr);
  if (state_->library) dlclose(state_->library);
  // Released last, so that another host cannot load until this teardown is complete.
  std::lock_guard<std::mutex> lock(OwnerMutex());
  g_owned = false;
}

// "/a/Foo.plugin/" loses its slash, the base "Foo.plugin" loses the 7 characters of the suffix,
// and the result is "/a/Foo.plugin/Contents/MacOS/Foo".
std::string PluginHost::BinaryPath(const std::string& path) {
  std::string folder = path;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const size_t suffix = sizeof(kBundleSuffix) - 1;
  if (folder.size() <= suffix || folder.compare(folder.size() - suffix, suffix, kBundleSuffix) != 0 ||
      !IsFolder(folder))
    return path;
  const size_t slash = folder.rfind('/');
  const std::string base = folder.substr(slash == std::string::npos ? 0 : slash + 1);
  return folder + "/Contents/MacOS/" + base.substr(0, base.size() - suffix);
}

bool PluginHost::Load(const std::string& path, std::string* error) {
  if (state_->thread.joinable()) {
    SetError(error, "a plug-in is already loaded by this host");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(OwnerMutex());
    if (g_owned) {
      SetError(error, "another host holds the process's plug-in");
      return false;
    }
    // Claimed before the library is opened, so two hosts loading at once cannot both go on.
    g_owned = true;
  }
  const std::string binary = BinaryPath(path);
  // RTLD_NOW makes an unresolved function fail here, where the reason can be reported, instead of
  // at its first call.
  void* library = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto initialize =
      library ? reinterpret_cast<InitializeModuleFunc>(dlsym(library, "PPP_InitializeModule"))
              : nullptr;
  auto shutdown =
      library ? reinterpret_cast<ShutdownModuleFunc>(dlsym(library, "PPP_ShutdownModule"))
              : nullptr;
  if (!initialize || !shutdown) {
    // Read before dlclose, which may change the pending error text.
    const char* reason = dlerror();
    SetError(error, "cannot load " + binary + ": " + (reason ? reason : "no entry points"));
    if (library) dlclose(library);
    std::lock_guard<std::mutex> lock(OwnerMutex());
    g_owned = false;
    return false;
  }
  state_->library = library;
  pp::internal::Runtime& runtime = pp::internal::Runtime::Get();
  runtime.SetMessageSink([this](PP_Instance id, const pp::Var& message) {
    std::lock_guard<std::recursive_mutex> lock(state_->callback_mutex);
    if (state_->callback) {
      // A copy is called because the callback may replace the stored one, which would destroy the
      // function while it runs.
      MessageCallback callback = state_->callback;
      callback(id, VarToJson(message));
    }
  });
  runtime.SetFlushSink([this](PP_Instance id) {
    std::lock_guard<std::recursive_mutex> lock(state_->callback_mutex);
    if (state_->flush_callback) {
      FlushCallback callback = state_->flush_callback;
      callback(id);
    }
  });
  runtime.SetLoop(&state_->loop);
  state_->thread = std::thread([this] { state_->loop.Run(); });
  int32_t result = PP_ERROR_FAILED;
  // The result keeps its failure value if the task cannot be queued.
  RunOnMainThread([&] { result = initialize(1, nullptr); });
  if (result != PP_OK) {
    SetError(error, "the plug-in's module failed to initialise");
    // The thread and the claim stay until the destructor, so this host cannot try Load again.
    state_->shutdown = nullptr;
    return false;
  }
  state_->shutdown = shutdown;
  return true;
}

bool PluginHost::IsLoaded() const { return state_->shutdown != nullptr; }

void PluginHost::SetMessageCallback(MessageCallback callback) {
  std::lock_guard<std::recursive_mutex> lock(state_->callback_mutex);
  state_->callback = std::move(callback);
}

void PluginHost::SetFlushCallback(FlushCallback callback) {
  std::lock_guard<std::recursive_mutex> lock(state_->callback_mutex);
  state_->flush_callback = std::move(callback);
}

int32_t PluginHost::CreateInstance(const std::vector<Attribute>& attributes) {
  if (!IsLoaded()) return 0;
  const PP_Instance id = pp::internal::Runtime::Get().NextInstanceId();
  bool ok = false;
  RunOnMainThread([&] {
    pp::Module* module = pp::Module::Get();
    pp::Instance* instance = module ? module->CreateInstance(id) : nullptr;
    if (!instance) return;
    std::vector<const char*> names;
    std::vector<const char*> values;
    for (const Attribute& attribute : attributes) {
      // These pointers borrow the caller's strings, which live through Init because the caller
      // waits here.
      names.push_back(attribute.first.c_str());
      values.push_back(attribute.second.c_str());
    }
    {
      // Registered first so that messages posted from Init find the instance.
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->instances.insert(id);
    }
    ok = instance->Init(static_cast<uint32_t>(attributes.size()), names.data(), values.data());
    if (!ok) {
      {
        // Unregistered before the delete, so that ChangeView and PostMessage already refuse the
        // id.
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->instances.erase(id);
      }
      delete instance;
    }
  });
  return ok ? id : 0;
}

void PluginHost::DestroyInstance(int32_t instance) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Removing the id decides who deletes: of two concurrent calls, one goes on and the other
    // returns at once.
    if (state_->instances.erase(instance) == 0) return;
  }
  RunOnMainThread([instance] { delete pp::internal::Runtime::Get().FindInstance(instance); });
}

bool PluginHost::ChangeView(int32_t instance, int width, int height, float device_scale) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->instances.count(instance)) return false;
  }
  const pp::View view(pp::Rect(0, 0, width, height), device_scale);
  return pp::internal::Runtime::Get().PostToMain(
      [instance, view] {
        // Looked up again because the instance may have been destroyed since the check above.
        if (pp::Instance* target = pp::internal::Runtime::Get().FindInstance(instance))
          target->DidChangeView(view);
      },
      0);
}

bool PluginHost::PostMessage(int32_t instance, const std::string& json) {
  pp::Var message;
  if (!VarFromJson(json, &message)) return false;
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->instances.count(instance)) return false;
  }
  return pp::internal::Runtime::Get().PostToMain(
      [instance, message] {
        if (pp::Instance* target = pp::internal::Runtime::Get().FindInstance(instance))
          target->HandleMessage(message);
      },
      0);
}

bool PluginHost::LastFlushedImage(int32_t instance, FlushedImage* image) const {
  return pp::internal::Runtime::Get().LastFlush(instance, image);
}

// On the loop's own thread fn runs directly, as waiting for itself would never end. Without a
// thread, or when the loop refuses the task, it returns without running fn. Capturing by reference
// works because the caller waits for the task.
void PluginHost::RunOnMainThread(const std::function<void()>& fn) {
  if (!state_->thread.joinable() || state_->loop.IsCurrentThread()) {
    if (state_->loop.IsCurrentThread()) fn();
    return;
  }
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  if (!state_->loop.Post([&] {
        fn();
        done.set_value();
      },
                         0))
    return;
  finished.wait();
}

// Called on the main thread itself, this returns at once without draining the queue.
void PluginHost::Sync() {
  RunOnMainThread([] {});
}

namespace testing {

void SetNativeFormatRgba(bool rgba) {
  pp::internal::Runtime::Get().set_native_format(rgba ? PP_IMAGEDATAFORMAT_RGBA_PREMUL
                                                      : PP_IMAGEDATAFORMAT_BGRA_PREMUL);
}

void FailNextImages(int count) { pp::internal::Runtime::Get().FailImages(count); }

}  // namespace testing

}  // namespace ppapi_host
