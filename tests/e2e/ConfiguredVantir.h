// The real program run from a copy of the bundle whose configuration a test
// sets (the update server's address, the default page), with its own HOME,
// driven through its control socket.
#pragma once

#include <json/json.h>

#include <map>
#include <string>

#include "BundleProcess.h"
#include "ControlClient.h"

namespace e2e {

class ConfiguredVantir {
 public:
  // Copies the bundle and writes `config` over its configuration's values.
  explicit ConfiguredVantir(const std::map<std::string, std::string>& config);

  bool ok() const { return ok_; }
  const std::string& bundle() const { return bundle_; }
  const std::string& home() const { return home_; }
  BundleProcess& process() { return process_; }

  bool Start();
  // Waits for the control socket (served once the main loop runs).
  bool Connect();
  // Waits for a visible window with a browser.
  bool AwaitWindow();

  Json::Value Ask(Json::Value request);
  // The value of `script` in the main frame; null on an error.
  Json::Value Eval(const std::string& script);
  Json::Value Journal();
  Json::Value Windows();
  std::string Output() const { return ReadFile(process_.output_path()); }

  int window() const { return window_; }

 private:
  TempDir scratch_;
  std::string bundle_;
  std::string home_;
  std::string socket_path_;
  BundleProcess process_;
  ControlClient control_;
  bool ok_ = false;
  int window_ = 0;
  int browser_ = 0;
};

}  // namespace e2e
