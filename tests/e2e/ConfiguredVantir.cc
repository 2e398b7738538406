/*
 * Runs a private copy of the bundle: the constructor copies it into a scratch directory, rewrites
 * values in its ProductConfig.xml and sets the control socket's path in the environment. A step
 * that fails there returns early with ok_ still false, and Start then refuses to launch. After
 * Start come Connect and AwaitWindow, in that order; AwaitWindow stores the browser id that Eval
 * sends.
 */
#include "ConfiguredVantir.h"

#include <sys/stat.h>

#include <chrono>
#include <fstream>

namespace e2e {

namespace {

const std::string kBundle = VANTIR_BUNDLE_DIR;

// Replaces the text of <key>...</key>; false when the key is missing.
bool SetValue(std::string& xml, const std::string& key, const std::string& value) {
  const std::string open = "<" + key + ">";
  const size_t begin = xml.find(open);
  const size_t end = xml.find("</" + key + ">");
  if (begin == std::string::npos || end == std::string::npos || end < begin) return false;
  // With <Url>a</Url>, begin is 0 and end is 6, so the one character at 5 gives way to the value
  // and both tags stay.
  xml.replace(begin + open.size(), end - begin - open.size(), value);
  return true;
}

}  // namespace

ConfiguredVantir::ConfiguredVantir(const std::map<std::string, std::string>& config)
    : bundle_(scratch_.path() + "/Vantir.app"),
      home_(scratch_.path() + "/home"),
      socket_path_(scratch_.path() + "/control.sock"),
      process_(bundle_ + "/Contents/MacOS/Vantir", home_) {
  if (scratch_.path().empty() || !CopyTree(kBundle, bundle_) || mkdir(home_.c_str(), 0700) != 0)
    return;
  const std::string config_path = bundle_ + "/Contents/Resources/ProductConfig.xml";
  std::string xml = ReadFile(config_path);
  // A key the file lacks ends the setup before anything is written back.
  for (const auto& entry : config)
    if (!SetValue(xml, entry.first, entry.second)) return;
  // The temporary stream closes at the end of this statement, so the file is complete before Start
  // can launch the program.
  std::ofstream(config_path, std::ios::trunc) << xml;
  process_.SetEnv("PLATFORM_CONTROL_SOCKET", socket_path_);
  ok_ = true;
}

bool ConfiguredVantir::Start() { return ok_ && process_.Start({}); }

bool ConfiguredVantir::Connect() { return control_.Connect(socket_path_); }

bool ConfiguredVantir::AwaitWindow() {
  return WaitFor(
      [&] {
        for (const Json::Value& window : Windows()) {
          if (!window["browser"].isInt() || !window["visible"].asBool()) continue;
          window_ = window["id"].asInt();
          browser_ = window["browser"].asInt();
          return true;
        }
        return false;
      },
      std::chrono::seconds(30));
}

Json::Value ConfiguredVantir::Ask(Json::Value request) { return control_.Ask(request); }

Json::Value ConfiguredVantir::Eval(const std::string& script) { return control_.Eval(browser_, script); }

Json::Value ConfiguredVantir::Windows() {
  Json::Value request;
  request["cmd"] = "windows";
  return Ask(request)["windows"];
}

Json::Value ConfiguredVantir::Journal() {
  Json::Value request;
  request["cmd"] = "journal";
  return Ask(request)["entries"];
}

}  // namespace e2e
