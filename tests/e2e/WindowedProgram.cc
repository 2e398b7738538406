/*
 * Starts the program with a control socket under its home folder and puts later questions through
 * that socket, so Start has to succeed before windows or scripts are asked for.
 */
#include "WindowedProgram.h"

#include <chrono>
#include <csignal>

namespace e2e {

WindowedProgram::WindowedProgram(const std::string& executable, const std::string& home)
    : socket_(home + "/control.sock"), process_(executable, home) {
  process_.SetEnv("PLATFORM_CONTROL_SOCKET", socket_);
}

WindowedProgram::~WindowedProgram() {
  process_.Signal(SIGTERM);
  process_.Wait(std::chrono::seconds(30));
}

bool WindowedProgram::Start(const std::vector<std::string>& args) {
  if (!process_.Start(args) || !control_.Connect(socket_)) return false;
  // Window() is null until a window exists, and its "browser" is then no integer, so the wait
  // simply goes on.
  return WaitFor([&] { return Window()["browser"].isInt(); }, std::chrono::seconds(30));
}

Json::Value WindowedProgram::Windows() {
  Json::Value request;
  request["cmd"] = "windows";
  return Ask(request)["windows"];
}

Json::Value WindowedProgram::Window() {
  const Json::Value windows = Windows();
  return windows.size() > 0 ? windows[0] : Json::Value();
}

Json::Value WindowedProgram::EvalIn(const Json::Value& browser, const std::string& script) {
  // No browser to ask: nothing evaluates.
  return browser.isInt() ? control_.Eval(browser.asInt(), script) : Json::Value();
}

}  // namespace e2e
