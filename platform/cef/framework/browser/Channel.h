// One end of the socket pair between the browser process and a renderer.
// A reader thread cuts incoming frames and hands them to the delegate; Send
// may be called from any thread. A malformed stream closes the channel with
// a log line.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "framework/browser/FrameDecoder.h"

namespace cef_framework {

class Channel {
 public:
  // Reader thread. `on_frame` returns false to refuse a frame it cannot
  // decode, which closes the channel. `on_closed` comes once, last.
  struct Delegate {
    std::function<bool(ChannelFrame frame)> on_frame;
    std::function<void(bool broken)> on_closed;
  };

  // Takes over `fd`. `name` names the channel in log lines.
  Channel(int fd, std::string name);
  // Joins the reader; never from inside a delegate call.
  ~Channel();

  void Start(Delegate delegate);

  // Any thread. False when the channel is closed or the write failed.
  bool Send(uint8_t kind, const std::string& payload);
  // For tests: bytes as they are, framed or not.
  bool SendRaw(const std::string& bytes);
  // Any thread: stops both directions; the reader ends soon after.
  void Close();
  bool IsOpen() const { return open_.load(); }

 private:
  void ReadLoop();
  bool WriteAll(const std::string& bytes);

  const int fd_;
  const std::string name_;
  Delegate delegate_;
  std::mutex write_lock_;
  std::atomic<bool> open_{true};
  std::thread reader_;

  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
};

}  // namespace cef_framework
