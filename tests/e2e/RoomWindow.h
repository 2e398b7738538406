// The real program launched into a room page by a room link, as a user's
// click would start it, and driven through its control socket.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "BundleProcess.h"
#include "ControlClient.h"

namespace e2e {

class RoomWindow {
 public:
  explicit RoomWindow(const std::string& home);

  // A switch the program starts with, before the launch.
  void AddArgument(const std::string& argument) { arguments_.push_back(argument); }
  // Starts the program with a launch into `room_url` and waits for its
  // window's browser; false with the reason otherwise.
  bool Open(const std::string& room_url, std::string* error);
  // Sends SIGTERM; the exit code, or -1.
  int Close();

  // The answer, or {"ok": false} when the socket broke.
  Json::Value Ask(Json::Value request);
  // The value of `script` in the main frame; null on an error.
  Json::Value Eval(const std::string& script);
  // The page's console lines, one per line.
  std::string Console();
  // The window as a PNG file, or empty.
  std::string Screenshot();
  // Sets the off-screen view's scale factor and waits until its drawable
  // follows; false when it did not within 10 seconds.
  bool ScaleOffScreenView(double factor);

  int window() const { return window_; }
  int browser() const { return browser_; }
  std::string Output() const { return ReadFile(process_.output_path()); }

 private:
  std::string socket_path_;
  BundleProcess process_;
  ControlClient control_;
  int window_ = 0;
  int browser_ = 0;
  std::vector<std::string> arguments_;
};

// "vantir://open?..." for a room at `room_url` with a test token.
std::string RoomLaunch(const std::string& room_url);

}  // namespace e2e
