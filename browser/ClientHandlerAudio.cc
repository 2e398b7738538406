// The client handler's page audio: streams the framework reports are kept
// per id, and while local recording is on each packet goes to the classroom
// engine as interleaved 16-bit samples.
#include <mutex>

#include "AudioSample.h"
#include "ClientHandler.h"
#include "easylogging++.h"
#include "include/cef_task.h"
#include "my_runner.h"

namespace client {

namespace {

// What the framework may give: the engine's buffers are sized from these.
const int kMaxChannels = 32;
const int kMaxFramesPerBuffer = 48000;
// About 30 seconds of packets between two packet log lines.
const int kLogIntervalSeconds = 30;

bool AcceptableStream(int channels, int frames_per_buffer) {
  return channels >= 1 && channels <= kMaxChannels && frames_per_buffer >= 1 &&
         frames_per_buffer <= kMaxFramesPerBuffer;
}

// Never 0: a stream with more frames per packet than samples per second
// (or no rate) logs every packet rather than dividing by zero.
int PacketsPerLogLine(int sample_rate, int frames_per_buffer) {
  const int packets = (sample_rate / frames_per_buffer) * kLogIntervalSeconds;
  return packets > 0 ? packets : 1;
}

void SizeStream(ClientHandler::AudioStream& stream, int channels, int sample_rate,
                int frames_per_buffer) {
  delete[] stream.samples;
  stream.channels = channels;
  stream.sample_rate = sample_rate;
  stream.frames_per_buffer = frames_per_buffer;
  stream.samples = new int16_t[static_cast<size_t>(channels) * frames_per_buffer]();
  stream.log_every = PacketsPerLogLine(sample_rate, frames_per_buffer);
}

}  // namespace

void ClientHandler::OnAudioStreamStarted(CefRefPtr<CefBrowser>, int audio_stream_id, int channels,
                                         ChannelLayout channel_layout, int sample_rate,
                                         int frames_per_buffer) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (!AcceptableStream(channels, frames_per_buffer)) {
    LOG(WARNING) << "audio stream refused, stream_id: " << audio_stream_id
                 << "  channels: " << channels << "  frames_per_buffer: " << frames_per_buffer;
    return;
  }
  auto existing = audio_streams_.find(audio_stream_id);
  if (existing != audio_streams_.end()) {
    LOG(INFO) << "audio stream already exist, need reset. id:" << audio_stream_id;
    SizeStream(existing->second, channels, sample_rate, frames_per_buffer);
  } else {
    SizeStream(audio_streams_[audio_stream_id], channels, sample_rate, frames_per_buffer);
  }
  LOG(INFO) << "audio stream start, stream_id: " << audio_stream_id << "  channels: " << channels
            << "  channel_layout: " << static_cast<int>(channel_layout)
            << "  sample_rate: " << sample_rate << "  frames_per_buffer: " << frames_per_buffer;
}

void ClientHandler::OnAudioStreamPacket(CefRefPtr<CefBrowser>, int audio_stream_id,
                                        const float** data, int frames, int64) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (!recording_) return;
  auto found = audio_streams_.find(audio_stream_id);
  if (found == audio_streams_.end() || frames != found->second.frames_per_buffer || !data) return;
  AudioStream& stream = found->second;
  InterleaveAudioPacket(data, stream.channels, frames, stream.samples);

  std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
  my_runner* host = my_runner::GetInstance(false);
  if (!host) return;
  const int count = stream.packets++;
  if (count % stream.log_every == 0) {
    LOG(INFO) << "on Audio Stream Packet Coming. id:" << audio_stream_id << " frames:" << frames;
  }
  if (host->m_pEngine) {
    host->m_pEngine->PushAudio(stream.samples, frames * stream.channels, stream.sample_rate,
                               stream.channels, audio_stream_id, false);
  }
}

void ClientHandler::OnAudioStreamStopped(CefRefPtr<CefBrowser>, int audio_stream_id) {
  CHECK(CefCurrentlyOn(TID_UI));
  auto found = audio_streams_.find(audio_stream_id);
  if (found == audio_streams_.end()) return;
  delete[] found->second.samples;
  audio_streams_.erase(found);
  {
    std::lock_guard<std::mutex> guard(my_runner::m_Runner_lock);
    my_runner* host = my_runner::GetInstance(false);
    if (host && host->m_pEngine) {
      host->m_pEngine->PushAudio(nullptr, 0, 0, 0, audio_stream_id, true);
    }
  }
  LOG(INFO) << "audio stream stop, stream_id: " << audio_stream_id;
}

}  // namespace client
