// The program with one window, driven through its control socket; ended
// with SIGTERM when it goes.
#pragma once

#include <json/json.h>

#include <string>
#include <vector>

#include "BundleProcess.h"
#include "ControlClient.h"

namespace e2e {

class WindowedProgram {
 public:
  WindowedProgram(const std::string& executable, const std::string& home);
  ~WindowedProgram();
  WindowedProgram(const WindowedProgram&) = delete;
  WindowedProgram& operator=(const WindowedProgram&) = delete;

  // Before the start.
  void SetEnv(const std::string& name, const std::string& value) { process_.SetEnv(name, value); }
  // Waits until the first window shows a browser.
  bool Start(const std::vector<std::string>& args);

  // The answer, or {"ok": false} when the socket broke.
  Json::Value Ask(const Json::Value& request) { return control_.Ask(request); }
  Json::Value Windows();
  // The first window, or null.
  Json::Value Window();
  std::string Url() { return Window()["url"].asString(); }
  // What `script` evaluates to in the first window's page; null on an error.
  Json::Value Eval(const std::string& script) { return EvalIn(Window()["browser"], script); }
  Json::Value EvalIn(const Json::Value& browser, const std::string& script);
  std::string Output() const { return ReadFile(process_.output_path()); }

 private:
  std::string socket_;
  BundleProcess process_;
  ControlClient control_;
};

}  // namespace e2e
