// The window's address handed through a named pipe to the reader on the
// updater side, as the login-URL argument the program reads back at start.
// The reader makes the pipe; the program only ever writes into a FIFO of its
// own user, never follows a link there and never waits in an open.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>

#include "include/base/cef_ref_counted.h"

namespace client {

// "/tmp/CU_" + `app_name` without its last 4 characters (whole when shorter).
std::string AddressPipePath(const std::string& app_name);

// The login-URL argument for `url`; false when it would not fit the
// pipe's 10,240-byte buffer (the address is not cut: a cut address is
// another address).
bool AddressPipeMessage(const std::string& url, std::string* message);

// What a window shares with its writer thread, so a window that goes while
// the writer waits leaves it nothing dangling.
class AddressPipeRecord : public base::RefCountedThreadSafe<AddressPipeRecord> {
 public:
  void SetUrl(const std::string& url);
  std::string Url() const;
  // Main thread: true when this call marked a writer running.
  bool StartWriter();
  void WriterDone() { running_ = false; }
  bool writer_running() const { return running_; }
  // The window is gone: a waiting writer gives up.
  void Abandon() { abandoned_ = true; }
  bool abandoned() const { return abandoned_; }

 private:
  friend class base::RefCountedThreadSafe<AddressPipeRecord>;
  ~AddressPipeRecord() = default;

  mutable std::mutex lock_;
  std::string url_;
  std::atomic<bool> running_{false};
  std::atomic<bool> abandoned_{false};
};

enum class PipeOpenResult {
  kOpened,
  kMissing,
  // Something other than a FIFO of `uid` is there (a link, a file, a
  // FIFO of another user), or it changed under the open.
  kRefused,
  // A FIFO without a reader yet.
  kNoReader,
  kFailed,
};

// Opens `path` for writing if it is a FIFO owned by `uid` (checked without
// following links, and again on the opened descriptor); never waits for a
// reader. On kOpened, `fd` is a blocking descriptor.
PipeOpenResult OpenAddressPipe(const std::string& path, uid_t uid, int* fd);

// Writes `message` once; false (a logged failure) when the reader has gone.
bool WriteAddressPipe(int fd, const std::string& message);

// The writer's work on its own thread: waits for a reader while the window
// lives, then writes the window's address as it is at that moment.
void DoAddressChangePipeThread(scoped_refptr<AddressPipeRecord> record, const std::string& path);

// The writer thread's entry: the pipe of the configured "AppName".
void addressChangedPipeThread(scoped_refptr<AddressPipeRecord> record);

// Starts a detached writer for `record` unless one runs.
void StartAddressPipeWriter(scoped_refptr<AddressPipeRecord> record);

}  // namespace client
