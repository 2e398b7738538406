/*
 * Hands the latest page address to another process through a named pipe, once per writer thread.
 * StartAddressPipeWriter claims the record and starts a detached thread, which derives the pipe
 * path from the application name and polls until a reader has opened the pipe. It then takes the
 * address from the shared record, writes it, closes the pipe and frees the record for the next
 * writer. The record's lock guards the address, and its running flag keeps a second writer out.
 */
#include "AddressPipe.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "ConfigParserWrapper.h"
#include "ProtocolString.h"
#include "Utility.h"
#include "easylogging++.h"

namespace client {

namespace {

constexpr char kPipePrefix[] = "/tmp/CU_";
constexpr size_t kMessageBuffer = 10240;
// How often a writer looks for a reader while none has opened the pipe.
constexpr int kReaderPollMs = 200;

bool IsUsersFifo(const struct stat& info, uid_t uid) {
  return S_ISFIFO(info.st_mode) && info.st_uid == uid;
}

}  // namespace

// A short name of Demo gives /tmp/CU_Demo; the reader has to use the same path.
std::string AddressPipePath(const std::string& app_name) {
  return kPipePrefix + Utility::ProductShortName(app_name);
}

bool AddressPipeMessage(const std::string& url, std::string* message) {
  // The buffer keeps a terminating zero.
  const std::string text = LoginUrlArgument(url);
  // The longest accepted text is 10239 bytes. At 10240 the call fails and leaves message
  // untouched.
  if (text.size() >= kMessageBuffer) return false;
  *message = text;
  return true;
}

void AddressPipeRecord::SetUrl(const std::string& url) {
  std::lock_guard<std::mutex> guard(lock_);
  url_ = url;
}

std::string AddressPipeRecord::Url() const {
  std::lock_guard<std::mutex> guard(lock_);
  return url_;
}

bool AddressPipeRecord::StartWriter() {
  bool expected = false;
  // Test and set are one atomic step, so of two simultaneous callers one gets true and the other
  // false.
  return running_.compare_exchange_strong(expected, true);
}

PipeOpenResult OpenAddressPipe(const std::string& path, uid_t uid, int* fd) {
  struct stat before {};
  // lstat examines the path itself, so a symbolic link is refused as not being a FIFO.
  if (lstat(path.c_str(), &before) != 0)
    return errno == ENOENT ? PipeOpenResult::kMissing : PipeOpenResult::kFailed;
  if (!IsUsersFifo(before, uid)) return PipeOpenResult::kRefused;
  // With O_NONBLOCK, opening a FIFO for writing fails at once with ENXIO when nobody reads;
  // without it the thread would hang here and could not notice that the record was abandoned.
  const int opened = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (opened < 0) {
    if (errno == ENXIO) return PipeOpenResult::kNoReader;
    return errno == ELOOP ? PipeOpenResult::kRefused : PipeOpenResult::kFailed;
  }
  struct stat after {};
  // The path may have been replaced between lstat and open. The same device and inode show that
  // the opened file is the one checked.
  if (fstat(opened, &after) != 0 || !IsUsersFifo(after, uid) || after.st_dev != before.st_dev ||
      after.st_ino != before.st_ino) {
    close(opened);
    return PipeOpenResult::kRefused;
  }
  // The reader is there: the one write may wait for it to take the bytes.
  const int flags = fcntl(opened, F_GETFL);
  if (flags >= 0) fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
  *fd = opened;
  return PipeOpenResult::kOpened;
}

bool WriteAddressPipe(int fd, const std::string& message) {
  // A reader that went raises SIGPIPE on this thread: held back here and
  // taken, so the write reports EPIPE and the program goes on.
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
  const ssize_t written = write(fd, message.data(), message.size());
  // Saved at once, because the signal calls below may change errno.
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    const timespec no_wait{0, 0};
    // Takes the pending SIGPIPE without waiting. Left pending, it would be delivered as soon as
    // the old mask is restored.
    sigtimedwait(&pipe_signal, nullptr, &no_wait);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // A partial write also counts as failure.
  return written == static_cast<ssize_t>(message.size());
}

void DoAddressChangePipeThread(scoped_refptr<AddressPipeRecord> record, const std::string& path) {
  int fd = -1;
  for (;;) {
    const PipeOpenResult result = OpenAddressPipe(path, geteuid(), &fd);
    if (result == PipeOpenResult::kOpened) break;
    if (result == PipeOpenResult::kMissing) {
      LOG(INFO) << "pipe is not exist, pipeName:[" << path << "]";
      return;
    }
    if (result == PipeOpenResult::kRefused) {
      LOG(WARNING) << "pipe refused, not a FIFO of this user: pipeName:[" << path << "]";
      return;
    }
    if (result == PipeOpenResult::kFailed) {
      LOG(INFO) << "open pipe failed.";
      return;
    }
    // Only the missing-reader result gets this far, so the thread tries about five times a second
    // until a reader comes or the record is abandoned.
    if (record->abandoned()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(kReaderPollMs));
  }
  // The address as it is now, the latest one.
  std::string message;
  if (!AddressPipeMessage(record->Url(), &message)) {
    LOG(WARNING) << "address too long for the pipe, not written";
    close(fd);
    return;
  }
  LOG(INFO) << "write pipe buffer to Update: [" << RedactToken(message) << "]";
  if (!WriteAddressPipe(fd, message)) LOG(INFO) << "write pipe mag failed.";
  close(fd);
}

void addressChangedPipeThread(scoped_refptr<AddressPipeRecord> record) {
  std::string app_name;
  ConfigParserWrapper::getInst().GetValue("AppName", app_name);
  DoAddressChangePipeThread(record, AddressPipePath(app_name));
  // Reached after each return of the function above, so a failed attempt also lets a later writer
  // start.
  record->WriterDone();
}

void StartAddressPipeWriter(scoped_refptr<AddressPipeRecord> record) {
  if (!record || !record->StartWriter()) return;
  // The thread holds its own reference, which keeps the record alive after the caller drops its
  // own.
  std::thread(&addressChangedPipeThread, record).detach();
}

}  // namespace client
