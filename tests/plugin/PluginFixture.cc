/*
 * Drives the plug-in through an in-process host: a test gets its own HOME and a loaded plug-in,
 * embeds instances, posts JSON commands and waits for JSON answers or flushed images. The host's
 * callback appends messages of all instances to one list under a mutex, and NextMessage walks that
 * list with a separate cursor for each instance. The waits have a deadline, so a silent plug-in
 * fails a test instead of hanging it. The functions after the fixture compute the pixels a view
 * should show and name the first byte that differs.
 */
#include "PluginFixture.h"

#include <fcntl.h>
#include <semaphore.h>
#include <unistd.h>

#include <libyuv.h>

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace plugin_test {

namespace {

const char kPluginBundle[] = VANTIR_BUNDLE_DIR "/Contents/Frameworks/plugins/Vidorra.plugin";

// libyuv's ARGB lies in memory as B, G, R, A, so byte 3 is alpha and this is opaque black.
void PutBlack(uint8_t* pixel) {
  pixel[0] = pixel[1] = pixel[2] = 0;
  pixel[3] = 255;
}

}  // namespace

void PluginHostTest::SetUp() {
  char folder[] = "/tmp/vidorra-home-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  home_ = folder;
  // Must come before Load, so that whatever the plug-in derives from HOME while loading already
  // points into the temporary folder.
  setenv("HOME", home_.c_str(), 1);
  // Installed before Load, so a message sent during loading is kept too. The lock and the
  // notification allow the callback to run on another thread than the one waiting in NextMessage.
  host_.SetMessageCallback([this](int32_t instance, const std::string& json) {
    Json::Value value;
    Json::Reader().parse(json, value);
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({instance, value});
    arrived_.notify_all();
  });
  std::string error;
  ASSERT_TRUE(host_.Load(kPluginBundle, &error)) << error;
}

void PluginHostTest::TearDown() {
  // For the user vt123_1 these are /tmp/vt123_1SHM, /tmp/vt123_1M and the semaphore /vt123_1SEM.
  // Results are ignored, as a test may never have caused them to be created.
  for (const std::string& user : users_) {
    unlink(("/tmp/" + user + "SHM").c_str());
    unlink(("/tmp/" + user + "M").c_str());
    sem_unlink(("/" + user + "SEM").c_str());
  }
  std::string command = "rm -rf '" + home_ + "'";
  // Empty when mkdtemp failed: gtest calls TearDown even after a fatal failure in SetUp.
  if (!home_.empty()) {
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
}

int32_t PluginHostTest::Embed(const std::string& embed_id, int width, int height) {
  int32_t instance = host_.CreateInstance(
      {{"id", embed_id}, {"type", "application/x-ppapi-release"}, {"width", "100%"}});
  if (instance != 0) host_.ChangeView(instance, width, height);
  return instance;
}

// The process id separates test programs running at once, and the static counter separates users
// across all fixtures of one process.
std::string PluginHostTest::NewUser() {
  static int counter = 0;
  std::string user =
      "vt" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  users_.push_back(user);
  return user;
}

void PluginHostTest::Post(int32_t instance, const Json::Value& message) {
  ASSERT_TRUE(host_.PostMessage(instance, Json::FastWriter().write(message)));
}

void PluginHostTest::PlayAV(int32_t instance, const std::string& user, bool clip) {
  Json::Value message;
  message["command"] = "playAV";
  message["userNumber"] = user;
  message["isSelf"] = false;
  message["audioOnly"] = 0;
  message["applyClip"] = clip;
  Post(instance, message);
}

// taken_[instance] is the index of the first entry not yet examined for that instance. With
// entries for instances 1, 2, 1, the first call for 1 returns entry 0 and moves its cursor to 1;
// the second skips entry 1, returns entry 2 and moves it to 3. Entry 1 stays available to instance
// 2.
Json::Value PluginHostTest::NextMessage(int32_t instance, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (taken_.size() <= static_cast<size_t>(instance)) taken_.resize(instance + 1, 0);
  // Fixed once, so that messages for other instances, which also wake the wait, cannot extend the
  // time-out.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    for (size_t i = taken_[instance]; i < messages_.size(); ++i) {
      if (messages_[i].instance != instance) continue;
      taken_[instance] = i + 1;
      return messages_[i].message;
    }
    // The lock is held from the scan until the wait releases it, so no message can slip in between
    // unnoticed.
    taken_[instance] = messages_.size();
    if (arrived_.wait_until(lock, end) == std::cv_status::timeout) return Json::Value();
  }
}

bool PluginHostTest::Expect(int32_t instance, const std::string& command, Json::Value* message) {
  Json::Value next = NextMessage(instance);
  // Copied before the lookup below, because the non-const [] turns a null value into an object.
  // After a time-out the command reads as an empty string.
  if (message) *message = next;
  EXPECT_EQ(next["command"].asString(), command) << Json::FastWriter().write(next);
  return next["command"].asString() == command;
}

bool PluginHostTest::ExpectPlayAnswer(int32_t instance, bool succeeded) {
  Json::Value answer;
  if (!Expect(instance, "playAVCompleteNotify", &answer)) return false;
  // A missing key would read as false and pass for a refused play, so the type is checked
  // separately.
  EXPECT_TRUE(answer["isSucessed"].isBool());
  EXPECT_EQ(answer["isSucessed"].asBool(), succeeded);
  return answer["isSucessed"].asBool() == succeeded;
}

uint64_t PluginHostTest::Flushes(int32_t instance) {
  ppapi_host::FlushedImage image;
  return host_.LastFlushedImage(instance, &image) ? image.flushes : 0;
}

bool PluginHostTest::WaitForFlushes(int32_t instance, uint64_t after,
                                    ppapi_host::FlushedImage* image) {
  return WaitUntil([&] { return host_.LastFlushedImage(instance, image) && image->flushes > after; });
}

bool PluginHostTest::WaitUntil(const std::function<bool()>& condition, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // The condition is tested before the clock, so it runs at least once even with a time-out of 0.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

std::string PluginHostTest::LogText() {
  char exe[1024];
  const ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (length <= 0) return "";
  exe[length] = '\0';
  // The log folder carries the name of the running executable, here the test program:
  // /build/bin/tests gives "tests".
  const std::string name = std::string(exe).substr(std::string(exe).rfind('/') + 1);
  const std::string folder = home_ + "/Library/Application Support/kovppapi/" + name + "/log";
  std::string text;
  DIR* dir = opendir(folder.c_str());
  // No folder yet counts as an empty log, which lets WaitForLog start polling early.
  if (!dir) return text;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream in(folder + "/" + entry->d_name);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  closedir(dir);
  return text;
}

bool PluginHostTest::WaitForLog(const std::string& text) {
  return WaitUntil([&] { return LogText().find(text) != std::string::npos; });
}

std::vector<uint8_t> ExpectedView(const frame_producer::I420Frame& frame, int view_w, int view_h,
                                  const Placement& p) {
  const int fw = frame.width;
  const int fh = frame.height;
  std::vector<uint8_t> argb(size_t(fw) * fh * 4);
  libyuv::I420ToARGB(frame.y.data(), frame.y_stride(), frame.u.data(), frame.uv_stride(),
                     frame.v.data(), frame.uv_stride(), argb.data(), fw * 4, fw, fh);
  std::vector<uint8_t> view(size_t(view_w) * view_h * 4, 0);
  for (size_t i = 0; i < view.size(); i += 4) PutBlack(&view[i]);
  // A crop width above 0 selects clip mode, where x, y, w and h are not used.
  if (p.crop_w > 0) {
    std::vector<uint8_t> crop(size_t(p.crop_w) * p.crop_h * 4);
    // Row r of the crop starts at frame pixel (crop_y + r) * fw + crop_x: with fw 640, crop_x 80
    // and crop_y 0, row 2 starts at pixel 1360.
    for (int r = 0; r < p.crop_h; ++r)
      std::memcpy(&crop[size_t(r) * p.crop_w * 4],
                  &argb[(size_t(p.crop_y + r) * fw + p.crop_x) * 4], size_t(p.crop_w) * 4);
    libyuv::ARGBScale(crop.data(), p.crop_w * 4, p.crop_w, p.crop_h, view.data(), view_w * 4,
                      view_w, view_h, libyuv::kFilterBox);
  } else {
    // Scaling straight into the view, with the view's stride, leaves the black bars around the
    // rectangle untouched.
    libyuv::ARGBScale(argb.data(), fw * 4, fw, fh, &view[(size_t(p.y) * view_w + p.x) * 4],
                      view_w * 4, p.w, p.h, libyuv::kFilterBox);
  }
  // Drawn frames are opaque, whatever the box filter's rounding gives.
  for (size_t i = 3; i < view.size(); i += 4) view[i] = 255;
  // The border is drawn last, over the picture. In a 4 by 3 view only the two middle pixels of row
  // 1 survive; with one or two rows everything ends black.
  for (int r = 0; r < view_h; ++r)
    for (int c = 0; c < view_w; ++c)
      if (r == 0 || r == view_h - 1 || (view_h > 2 && (c == 0 || c == view_w - 1)))
        PutBlack(&view[(size_t(r) * view_w + c) * 4]);
  return view;
}

// An empty result means equal. With width 100, index 1002 is pixel 250, reported as x 50, y 2,
// byte 2.
std::string DescribeDifference(const std::vector<uint8_t>& actual,
                               const std::vector<uint8_t>& expected, int width) {
  if (actual.size() != expected.size())
    return "sizes differ: " + std::to_string(actual.size()) + " vs " +
           std::to_string(expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == expected[i]) continue;
    std::ostringstream out;
    const size_t pixel = i / 4;
    out << "first difference at x " << pixel % width << ", y " << pixel / width << " byte "
        << i % 4 << ": " << int(actual[i]) << " vs " << int(expected[i]);
    return out.str();
  }
  return "";
}

}  // namespace plugin_test
