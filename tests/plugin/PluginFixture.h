// Hosts the video plug-in in process, as the page and the browser would,
// with a fresh HOME and per-test user numbers whose shared objects are
// removed afterwards.
#pragma once

#include <json/json.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "FrameProducer.h"
#include "gtest/gtest.h"
#include "host/PluginHost.h"

namespace plugin_test {

constexpr int kTimeoutMs = 15000;

class PluginHostTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // An instance for an embed whose first attribute is embed_id; 0 on failure.
  int32_t Embed(const std::string& embed_id, int width, int height);
  // A user number of this test; its files and semaphore go at the end.
  std::string NewUser();
  void Post(int32_t instance, const Json::Value& message);
  void PlayAV(int32_t instance, const std::string& user, bool clip = false);
  // The next message of the instance not yet taken, or null after the time-out.
  Json::Value NextMessage(int32_t instance, int timeout_ms = kTimeoutMs);
  // The next message with this command, skipping none: a different one fails.
  bool Expect(int32_t instance, const std::string& command, Json::Value* message = nullptr);
  bool ExpectPlayAnswer(int32_t instance, bool succeeded);
  // Waits until the instance has flushed more than `after` times.
  bool WaitForFlushes(int32_t instance, uint64_t after, ppapi_host::FlushedImage* image);
  uint64_t Flushes(int32_t instance);
  bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = kTimeoutMs);
  // Everything the plug-in has logged in this test's HOME so far.
  std::string LogText();
  bool WaitForLog(const std::string& text);

  std::string home_;

 private:
  struct Entry {
    int32_t instance;
    Json::Value message;
  };
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Entry> messages_;
  std::vector<size_t> taken_;
  std::vector<std::string> users_;

 protected:
  // Last, so that it goes first: its callback writes into the members above.
  ppapi_host::PluginHost host_;
};

// Expected view: the frame converted, fitted by the given placement (the
// rectangle the scaled frame covers, or a crop of the frame scaled over the
// whole view), bars and the border.
struct Placement {
  int x, y, w, h;                  // scaled image in the view
  int crop_x, crop_y, crop_w, crop_h;  // crop of the frame (clip mode), 0 size: none
};
std::vector<uint8_t> ExpectedView(const frame_producer::I420Frame& frame, int view_w, int view_h,
                                  const Placement& placement);

std::string DescribeDifference(const std::vector<uint8_t>& actual,
                               const std::vector<uint8_t>& expected, int width);

}  // namespace plugin_test
