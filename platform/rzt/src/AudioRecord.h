// The samples pushed to the engine, per stream, for tests: kept in memory
// up to a bound, and appended to <RZT_AUDIO_DIR>/stream-<id>.s16 (native
// 16-bit, interleaved) when that variable names a folder.
#ifndef RZT_AUDIO_RECORD_H_
#define RZT_AUDIO_RECORD_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace rzt {

class AudioRecord {
 public:
  // About ten seconds of stereo at 48 kHz per stream; later samples go to
  // the file only, so a long class does not grow the engine without end.
  static constexpr size_t kMaxKeptSamples = 960000;

  static AudioRecord& Instance();

  // Copies the samples: the caller reuses its buffer once this returns.
  void Append(int stream_id, const int16_t* samples, int count);
  std::vector<int16_t> Samples(int stream_id) const;
  void Clear();

 private:
  AudioRecord() = default;
  static void AppendToFile(int stream_id, const int16_t* samples, int count);

  mutable std::mutex mutex_;
  std::map<int, std::vector<int16_t>> streams_;
};

}  // namespace rzt

#endif  // RZT_AUDIO_RECORD_H_
