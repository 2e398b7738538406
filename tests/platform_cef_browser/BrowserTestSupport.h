// Shared pieces of the browser tests: waiting while the UI loop runs, test
// pages in a temporary folder, the environment's paths.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "include/cef_app.h"

namespace browser_test {

// Polls `condition` while running the UI loop; false after `seconds`.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 30);
// Runs the UI loop for a while (to see that something does not happen).
void PumpFor(std::chrono::milliseconds duration);

// The folder the environment writes test pages into, and its file: URL.
std::string PageDir();
std::string WritePage(const std::string& name, const std::string& html);
std::string FileUrl(const std::string& name);
// The framework's log file of this run.
std::string LogPath();
std::string ReadLog();

}  // namespace browser_test
