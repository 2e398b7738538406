// The real program started on one address and driven through its control
// socket: its one window's browser found, script evaluated in its page and
// its menu items run.
#pragma once

#include <json/json.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BundleProcess.h"
#include "ControlClient.h"
#include "gtest/gtest.h"

namespace e2e {

class ProgramFixture : public ::testing::Test {
 protected:
  // Waits until the window shows `url` and its page titled `title` has
  // loaded.
  void Start(const std::string& url, const std::string& title);
  bool WaitForPage(const std::string& title);
  void TearDown() override;

  static Json::Value Command(const char* name);
  Json::Value Ask(const Json::Value& request) { return control_.Ask(request); }
  Json::Value Eval(const std::string& script) { return control_.Eval(browser_, script); }
  // The main frame's address as the browser tells it.
  std::string Url();
  // Whether the browser itself still loads its main frame; the page's own
  // state may be done before the browser hears of it.
  bool Loading();
  void RunMenu(const char* action);
  std::string Output();

  TempDir home_;
  // Set on the program before it starts.
  std::vector<std::pair<std::string, std::string>> env_;
  std::unique_ptr<BundleProcess> process_;
  ControlClient control_;
  int browser_ = 0;
};

}  // namespace e2e
