// What a room page plays reaches the classroom engine as 16-bit samples
// while the engine has local recording on, and nothing but the ends of its
// streams while it is off: a Web Audio tone and a media element's tone,
// read back from the substitute engine's sample files and journal.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BundleProcess.h"
#include "DemoRoomProcess.h"
#include "RoomWindow.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

const char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>audio room</title></head><body>
<audio id="clip" src="tone.wav" preload="auto"></audio>
<audio id="routed" src="tone.wav" preload="auto"></audio>
<script>
var answers = {};
function ask(text) {
  window.cefQuery({request: text,
    onSuccess: function (r) { answers[text] = 'ok:' + r; },
    onFailure: function (c) { answers[text] = 'failed:' + c; }});
}
var context = null;
function startTone() {
  context = new AudioContext();
  var oscillator = context.createOscillator();
  oscillator.frequency.value = 440;
  var gain = context.createGain();
  gain.gain.value = 0.5;
  oscillator.connect(gain);
  gain.connect(context.destination);
  oscillator.start();
}
// The page routes this element through a context of its own.
var own = null;
function routeOwn() {
  own = new AudioContext();
  own.createMediaElementSource(document.getElementById('routed')).connect(own.destination);
}
var offlineDone = false;
function renderOffline() {
  var offline = new OfflineAudioContext(2, 44100, 44100);
  var oscillator = offline.createOscillator();
  oscillator.connect(offline.destination);
  oscillator.start();
  offline.startRendering().then(function () { offlineDone = true; });
}
var clipState = '';
['playing', 'ended'].forEach(function (name) {
  document.getElementById('clip').addEventListener(name, function () { clipState = name; });
});
</script></body></html>
)";

// One second of a mono 16-bit WAV tone.
void WriteTone(const std::string& path, int rate, double frequency, double amplitude) {
  std::vector<int16_t> samples(rate);
  for (int i = 0; i < rate; ++i)
    samples[i] = static_cast<int16_t>(amplitude * 32767 * std::sin(2 * M_PI * frequency * i / rate));
  std::ofstream file(path, std::ios::binary);
  auto put32 = [&](uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
  file << "RIFF";
  put32(36 + bytes);
  file << "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate * 2);
  put16(2);
  put16(16);
  file << "data";
  put32(bytes);
  file.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

std::vector<int16_t> ReadSamples(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<int16_t> samples(bytes.size() / 2);
  std::copy(bytes.begin(), bytes.begin() + samples.size() * 2,
            reinterpret_cast<char*>(samples.data()));
  return samples;
}

struct Tone {
  double frequency = 0;
  int peak = 0;
};

// The left channel's pitch (from its rising zero crossings) and loudest
// sample while it sounds, after its first 100 ms, where the tap may still be
// starting.
Tone Analyse(const std::vector<int16_t>& stereo, int rate) {
  Tone tone;
  size_t begin = 0;
  size_t end = stereo.size();
  while (begin < end && stereo[begin] == 0) begin += 2;
  while (end > begin + 2 && stereo[end - 2] == 0) end -= 2;
  begin += static_cast<size_t>(rate / 10) * 2;
  int rises = 0;
  size_t frames = 0;
  for (size_t i = begin + 2; i < end; i += 2, ++frames) {
    if (stereo[i - 2] < 0 && stereo[i] >= 0) ++rises;
    tone.peak = std::max(tone.peak, std::abs(static_cast<int>(stereo[i])));
  }
  if (frames > 0) tone.frequency = rises * static_cast<double>(rate) / frames;
  return tone;
}

std::vector<std::string> JournalPushes(const std::string& path, const std::string& stream) {
  std::vector<std::string> lines;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    if (line.compare(0, 9, "PushAudio") == 0 && line.find(stream + " ") != std::string::npos)
      lines.push_back(line);
  }
  return lines;
}

bool HasEnd(const std::string& journal, const std::string& stream) {
  for (const std::string& line : JournalPushes(journal, stream))
    if (line.find("stopped=1") != std::string::npos) return true;
  return false;
}

// The program's own log lines about audio, for failure messages.
std::string AudioLog(const std::string& home) {
  std::string lines;
  for (const std::string& file : ListFiles(home + "/Library/Application Support/Vantir/log")) {
    std::istringstream text(ReadFile(file));
    for (std::string line; std::getline(text, line);)
      if (line.find("audio") != std::string::npos || line.find("start: ") != std::string::npos)
        lines += line + "\n";
  }
  return lines;
}

class PageAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal_ = samples_.path() + "/journal";
    setenv("RZT_JOURNAL_FILE", journal_.c_str(), 1);
    setenv("RZT_AUDIO_DIR", samples_.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("RZT_JOURNAL_FILE");
    unsetenv("RZT_AUDIO_DIR");
  }
  std::string StreamFile(int id) const {
    return samples_.path() + "/stream-" + std::to_string(id) + ".s16";
  }

  TempDir samples_;
  std::string journal_;
};

TEST_F(PageAudioTest, ATonePlayedByThePageReachesTheEngineOnlyWhileRecording) {
  TempDir site;
  std::ofstream(site.path() + "/audio.html") << kPage;
  WriteTone(site.path() + "/tone.wav", 44100, 880, 0.25);
  rzt_test::DemoRoomProcess room(site.path());
  const int port = room.WaitForPort();
  ASSERT_GT(port, 0) << room.Output();
  TempDir home;
  RoomWindow window(home.path());
  std::string error;
  ASSERT_TRUE(window.Open("http://127.0.0.1:" + std::to_string(port) + "/audio.html", &error))
      << error;

  ASSERT_TRUE(WaitFor([&] { return window.Eval("typeof startTone").asString() == "function"; },
                      std::chrono::seconds(20)))
      << window.Output();

  // Recording off: the stream is opened and ended, no samples are passed.
  window.Eval("startTone(); 0");
  ASSERT_TRUE(WaitFor([&] { return window.Eval("context.state").asString() == "running"; },
                      std::chrono::seconds(20)))
      << window.Output();
  usleep(800 * 1000);
  window.Eval("context.close(); 0");
  ASSERT_TRUE(WaitFor([&] { return HasEnd(journal_, "stream=1"); }, std::chrono::seconds(20)))
      << ReadFile(journal_) << window.Output();
  EXPECT_EQ((std::vector<std::string>{
                "PushAudio stream=1 samples=0 rate=0 channels=0 stopped=1 data=null"}),
            JournalPushes(journal_, "stream=1"));
  EXPECT_TRUE(ReadFile(StreamFile(1)).empty());

  // The engine switches recording on.
  window.Eval("ask('call:SetLocalRecordState 1 1'); 0");
  std::string answer;
  ASSERT_TRUE(WaitFor(
      [&] {
        answer = window.Eval("answers['call:SetLocalRecordState 1 1'] || ''").asString();
        return !answer.empty();
      },
      std::chrono::seconds(20)));
  ASSERT_NE(std::string::npos, answer.find("\"ok\":true")) << answer;
  usleep(200 * 1000);

  // What an offline context renders is not played: it opens no stream, so
  // the next one is still the second.
  window.Eval("renderOffline(); 0");
  ASSERT_TRUE(WaitFor([&] { return window.Eval("offlineDone").asBool(); },
                      std::chrono::seconds(20)));

  // A Web Audio tone of 440 Hz at half scale, as stereo packets of 10 ms.
  window.Eval("startTone(); 0");
  ASSERT_TRUE(WaitFor([&] { return ReadSamples(StreamFile(2)).size() >= 2 * 44100; },
                      std::chrono::seconds(30)))
      << ReadFile(journal_) << AudioLog(home.path());
  // A pause ends the stream.
  window.Eval("context.suspend(); 0");
  ASSERT_TRUE(WaitFor([&] { return HasEnd(journal_, "stream=2"); }, std::chrono::seconds(20)));
  const std::vector<std::string> pushes = JournalPushes(journal_, "stream=2");
  ASSERT_GT(pushes.size(), 10u);
  // Every packet but the end is 10 ms of stereo at the context's rate.
  const std::string first = pushes.front();
  const int rate = std::atoi(first.substr(first.find("rate=") + 5).c_str());
  ASSERT_GT(rate, 0) << first;
  const std::string packet = "PushAudio stream=2 samples=" + std::to_string(rate / 100 * 2) +
                             " rate=" + std::to_string(rate) + " channels=2 stopped=0";
  for (size_t i = 0; i + 1 < pushes.size(); ++i) ASSERT_EQ(packet, pushes[i]);
  Tone tone = Analyse(ReadSamples(StreamFile(2)), rate);
  EXPECT_NEAR(440, tone.frequency, 10);
  EXPECT_NEAR(16383, tone.peak, 400);

  // Playing again is a new stream, which ends when the context closes.
  window.Eval("context.resume(); 0");
  ASSERT_TRUE(WaitFor([&] { return ReadSamples(StreamFile(3)).size() >= 2 * 4410; },
                      std::chrono::seconds(30)))
      << ReadFile(journal_) << AudioLog(home.path());
  window.Eval("context.close(); 0");
  ASSERT_TRUE(WaitFor([&] { return HasEnd(journal_, "stream=3"); }, std::chrono::seconds(20)));

  // A media element's tone of 880 Hz at quarter scale: its own stream,
  // ended when the clip ends.
  window.Eval("document.getElementById('clip').play(); 0");

  ASSERT_TRUE(WaitFor([&] { return window.Eval("clipState").asString() == "ended"; },
                      std::chrono::seconds(30)))
      << window.Output();
  ASSERT_TRUE(WaitFor([&] { return HasEnd(journal_, "stream=4"); }, std::chrono::seconds(20)))
      << ReadFile(journal_);
  tone = Analyse(ReadSamples(StreamFile(4)), rate);
  EXPECT_NEAR(880, tone.frequency, 40);
  EXPECT_NEAR(8191, tone.peak, 400);

  // An element the page routes itself is heard through the page's context.
  window.Eval("routeOwn(); 0");
  ASSERT_TRUE(WaitFor([&] { return window.Eval("own.state").asString() == "running"; },
                      std::chrono::seconds(20)));
  window.Eval("document.getElementById('routed').play(); 0");
  ASSERT_TRUE(WaitFor([&] { return ReadSamples(StreamFile(5)).size() >= 44100; },
                      std::chrono::seconds(30)))
      << ReadFile(journal_) << AudioLog(home.path());
  tone = Analyse(ReadSamples(StreamFile(5)), rate);
  EXPECT_NEAR(880, tone.frequency, 40);
  EXPECT_NEAR(8191, tone.peak, 400);
  EXPECT_EQ(0, window.Close()) << window.Output();
}

}  // namespace
}  // namespace e2e
