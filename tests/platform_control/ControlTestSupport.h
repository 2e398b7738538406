// A control server on a fresh socket per test, and a way to talk to it
// from a client thread while the main loop serves.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "ControlClient.h"
#include "ControlServer.h"
#include "LoopTestSupport.h"
#include "ProcessRunner.h"
#include "WindowTestSupport.h"

namespace platform_test {

class ControlTest : public WindowTest {
 protected:
  ControlTest() : dir_("control test"), path_(dir_.path() + "/control.sock") {}
  ~ControlTest() override { platform::ControlServer::Stop(); }

  void SetUp() override { ASSERT_TRUE(platform::ControlServer::Start(path_)); }

  // Runs `script` with a connected client on another thread until it ends.
  void RunClient(const std::function<void(ControlClient&)>& script) { RunClients({script}); }

  void RunClients(const std::vector<std::function<void(ControlClient&)>>& scripts) {
    std::atomic<int> running{static_cast<int>(scripts.size())};
    std::atomic<bool> connected{true};
    std::vector<std::thread> threads;
    for (const auto& script : scripts) {
      threads.emplace_back([&, script] {
        ControlClient client;
        if (client.Connect(path_)) {
          script(client);
        } else {
          connected = false;
        }
        --running;
      });
    }
    const bool done = RunLoopUntil([&] { return running.load() == 0; }, std::chrono::seconds(90));
    for (auto& thread : threads) thread.join();
    EXPECT_TRUE(done);
    EXPECT_TRUE(connected.load());
  }

  TempDir dir_;
  std::string path_;
};

}  // namespace platform_test
