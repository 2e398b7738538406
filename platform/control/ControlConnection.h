// One client of the control socket: splits what it sends into lines, runs
// them one at a time (a request answered later holds back the next one)
// and writes the answers in order. Main thread only.
#pragma once

#include <json/json.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "MainRunLoop.h"

namespace platform {

class ControlConnection : public std::enable_shared_from_this<ControlConnection> {
 public:
  // `on_closed` runs once the connection has closed its socket.
  ControlConnection(int fd, std::function<void()> on_closed);
  ~ControlConnection();

  ControlConnection(const ControlConnection&) = delete;
  ControlConnection& operator=(const ControlConnection&) = delete;

  void Open();
  void Close();

 private:
  struct Line {
    std::string text;
    bool too_long = false;
  };

  void OnReadable();
  void Consume(const char* data, std::size_t size);
  void ProcessLines();
  void OnAnswer(const Json::Value& answer);
  bool Write(const Json::Value& answer);
  void Watch(bool on);

  int fd_;
  std::function<void()> on_closed_;
  MainRunLoop::SourceId source_ = 0;
  bool watching_ = false;
  std::string partial_;    // the line being received
  bool skipping_ = false;  // the rest of an over-long line is dropped
  std::deque<Line> lines_;
  bool busy_ = false;        // a request waits for its answer
  bool processing_ = false;  // inside ProcessLines
  bool peer_gone_ = false;
  bool closed_ = false;
};

}  // namespace platform
