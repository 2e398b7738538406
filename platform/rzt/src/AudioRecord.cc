/*
 * Keeps pushed audio samples per stream for later inspection. Append adds them to a bounded vector
 * in memory and then to an optional file, while Samples returns a copy of the vector. One mutex
 * covers both, so chunks from different threads stay whole and in the same order in each.
 */
#include "AudioRecord.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace rzt {

AudioRecord& AudioRecord::Instance() {
  static AudioRecord record;
  return record;
}

void AudioRecord::Append(int stream_id, const int16_t* samples, int count) {
  if (samples == nullptr || count <= 0) return;
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<int16_t>& kept = streams_[stream_id];
  // The inner min keeps the unsigned subtraction from wrapping. With 959000 samples kept, a push
  // of 2400 adds 1000 here and all 2400 to the file.
  const size_t room = kMaxKeptSamples - std::min(kMaxKeptSamples, kept.size());
  kept.insert(kept.end(), samples, samples + std::min(room, static_cast<size_t>(count)));
  AppendToFile(stream_id, samples, count);
}

std::vector<int16_t> AudioRecord::Samples(int stream_id) const {
  std::lock_guard<std::mutex> hold(mutex_);
  auto found = streams_.find(stream_id);
  return found == streams_.end() ? std::vector<int16_t>() : found->second;
}

void AudioRecord::Clear() {
  std::lock_guard<std::mutex> hold(mutex_);
  streams_.clear();
}

void AudioRecord::AppendToFile(int stream_id, const int16_t* samples, int count) {
  const char* folder = std::getenv("RZT_AUDIO_DIR");
  if (folder == nullptr || *folder == '\0') return;
  const std::string path = std::string(folder) + "/stream-" + std::to_string(stream_id) + ".s16";
  // Append mode continues a file left by an earlier run, and Clear does not touch it.
  std::FILE* file = std::fopen(path.c_str(), "ab");
  if (file == nullptr) {
    std::fprintf(stderr, "[rzt] audio file %s cannot be opened\n", path.c_str());
    return;
  }
  std::fwrite(samples, sizeof(int16_t), static_cast<size_t>(count), file);
  std::fclose(file);
}

}  // namespace rzt
