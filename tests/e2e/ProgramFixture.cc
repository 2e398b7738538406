/*
 * Launches the program in a temporary home, brings it to a loaded page and then drives it with
 * JSON requests over its control socket. Start has to come first: it creates the process, applies
 * env_, connects the socket and stores the browser's id, which Eval then sends with each script.
 * Questions about the window go through the "windows" command, while questions about the document
 * go through Eval. TearDown ends the process with SIGTERM.
 */
#include "ProgramFixture.h"

#include <csignal>

namespace e2e {

namespace {

const std::string kProgram = std::string(VANTIR_BUNDLE_DIR) + "/Contents/MacOS/Vantir";

}  // namespace

void ProgramFixture::Start(const std::string& url, const std::string& title) {
  // Created here and not with the fixture, so a null process_ means Start was never called;
  // TearDown and Output rely on that.
  process_.reset(new BundleProcess(kProgram, home_.path()));
  process_->SetEnv("PLATFORM_CONTROL_SOCKET", home_.path() + "/control.sock");
  for (const auto& variable : env_) process_->SetEnv(variable.first, variable.second);
  ASSERT_TRUE(process_->Start({"--url=" + url}));
  ASSERT_TRUE(control_.Connect(home_.path() + "/control.sock")) << Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        const Json::Value windows = Ask(Command("windows"))["windows"];
        if (windows.size() != 1 || !windows[0]["browser"].isInt()) return false;
        // Stored before the address is compared, and needed by WaitForPage below, whose scripts
        // run in this browser.
        browser_ = windows[0]["browser"].asInt();
        return windows[0]["url"].asString() == url;
      },
      std::chrono::seconds(30)))
      << Output();
  ASSERT_TRUE(WaitForPage(title)) << Eval("document.documentElement.outerHTML") << Output();
}

// The title is checked along with readyState because a page about to be replaced is "complete" as
// well.
bool ProgramFixture::WaitForPage(const std::string& title) {
  return WaitFor(
      [&] {
        return Eval("document.readyState") == "complete" &&
               Eval("document.title").asString() == title;
      },
      std::chrono::seconds(30));
}

void ProgramFixture::TearDown() {
  if (process_) {
    process_->Signal(SIGTERM);
    process_->Wait(std::chrono::seconds(30));
  }
}

Json::Value ProgramFixture::Command(const char* name) {
  Json::Value request;
  request["cmd"] = name;
  return request;
}

std::string ProgramFixture::Url() {
  return Ask(Command("windows"))["windows"][0]["url"].asString();
}

bool ProgramFixture::Loading() {
  // A browser that cannot be read counts as loading still.
  const Json::Value loading = Ask(Command("windows"))["windows"][0]["loading"];
  // With no window or no answer the value is null, not a bool, and the result is true.
  return !loading.isBool() || loading.asBool();
}

void ProgramFixture::RunMenu(const char* action) {
  Json::Value request = Command("menu");
  request["action"] = action;
  ASSERT_TRUE(Ask(request)["ok"].asBool()) << action;
}

std::string ProgramFixture::Output() {
  return process_ ? ReadFile(process_->output_path()) : std::string();
}

}  // namespace e2e
