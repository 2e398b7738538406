/*
 * Launches the program with a room link as its last argument, then works it through JSON commands
 * on a control socket in the home folder. Open has to succeed first: it connects the socket and
 * stores the ids of the first window that has a browser, and the later calls send those ids. Close
 * ends the process by signal and hands back its exit status.
 */
#include "RoomWindow.h"

#include <Poco/URI.h>
#include <signal.h>

#include <chrono>

namespace e2e {

namespace {

const std::string kProgram = std::string(VANTIR_BUNDLE_DIR) + "/Contents/MacOS/Vantir";

}  // namespace

std::string RoomLaunch(const std::string& room_url) {
  std::string encoded;
  Poco::URI::encode(room_url, ":/?&=#%+", encoded);
  // The closing "&" ends the token.
  return "vantir://open?urlpath=" + encoded + "&token=RoomT0ken55&from=test";
}

RoomWindow::RoomWindow(const std::string& home)
    : socket_path_(home + "/control.sock"), process_(kProgram, home) {
  process_.SetEnv("PLATFORM_CONTROL_SOCKET", socket_path_);
}

bool RoomWindow::Open(const std::string& room_url, std::string* error) {
  // A copy, so that the link does not stay behind in arguments_.
  std::vector<std::string> arguments = arguments_;
  arguments.push_back(RoomLaunch(room_url));
  if (!process_.Start(arguments)) {
    *error = "the program did not start";
    return false;
  }
  if (!control_.Connect(socket_path_)) {
    *error = "no control socket: " + Output();
    return false;
  }
  const bool found = WaitFor(
      [&] {
        Json::Value request;
        request["cmd"] = "windows";
        const Json::Value answer = Ask(request);
        for (const Json::Value& window : answer["windows"]) {
          // A window can be listed before its browser exists; it is passed over and asked for
          // again on the next poll.
          if (!window["browser"].isInt()) continue;
          window_ = window["id"].asInt();
          browser_ = window["browser"].asInt();
          return true;
        }
        return false;
      },
      std::chrono::seconds(30));
  if (!found) *error = "no window with a browser: " + Output();
  return found;
}

int RoomWindow::Close() {
  process_.Signal(SIGTERM);
  return process_.Wait(std::chrono::seconds(30));
}

Json::Value RoomWindow::Ask(Json::Value request) { return control_.Ask(request); }

bool RoomWindow::ScaleOffScreenView(double factor) {
  Json::Value scale;
  scale["cmd"] = "osr_scale";
  scale["id"] = window_;
  scale["factor"] = factor;
  if (!Ask(scale)["ok"].asBool()) return false;
  Json::Value view;
  view["cmd"] = "osr_view";
  view["id"] = window_;
  return WaitFor(
      [&] {
        const Json::Value shown = Ask(view);
        // The drawable's width is in pixels and the frame's third number is its width: 800 at
        // factor 2 has to give 1600.
        return shown["drawable"][0].asDouble() == factor * shown["frame"][2].asDouble();
      },
      std::chrono::seconds(10));
}

Json::Value RoomWindow::Eval(const std::string& script) { return control_.Eval(browser_, script); }

std::string RoomWindow::Console() {
  Json::Value request;
  request["cmd"] = "console";
  request["browser"] = browser_;
  std::string text;
  const Json::Value answer = Ask(request);
  for (const Json::Value& line : answer["lines"]) text += line.asString() + "\n";
  return text;
}

std::string RoomWindow::Screenshot() {
  Json::Value request;
  request["cmd"] = "screenshot";
  request["id"] = window_;
  const Json::Value answer = Ask(request);
  return answer["ok"].asBool() ? answer["file"].asString() : std::string();
}

}  // namespace e2e
