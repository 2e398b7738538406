/*
 * Collects instant events in one process-wide buffer and writes them out as JSON. Begin empties
 * the buffer and turns recording on, Instant appends to it, and End turns recording off, takes the
 * events and formats them. A lock guards the buffer, while the atomic flag lets Instant return
 * without locking when tracing is off.
 */
#include "framework/services/TraceRecorder.h"

#include <json/json.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace cef_framework {

namespace {

// Bounds the memory of a trace left running.
const size_t kMaxEvents = 500000;

struct Event {
  long long ts;
  long tid;
  // Kept as a bare pointer, so the text must outlive the trace, as a string literal does. The name
  // is copied.
  const char* category;
  std::string name;
};

struct Recording {
  std::atomic<bool> on{false};
  std::mutex lock;
  std::vector<Event> events;
  bool dropped = false;
};

Recording& GetRecording() {
  // Never freed, so threads that still run while the process exits can go on using it.
  static Recording* recording = new Recording;
  return *recording;
}

long long NowMicros() {
  // The steady clock never goes back, so a change of the system time cannot put events out of
  // order.
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Json::Value ToJson(const Event& event, int pid) {
  Json::Value value(Json::objectValue);
  value["name"] = event.name;
  value["cat"] = event.category;
  // Phase "i" marks an instant event, and scope "t" ties it to its thread.
  value["ph"] = "i";
  value["s"] = "t";
  value["ts"] = static_cast<Json::Int64>(event.ts);
  value["pid"] = pid;
  value["tid"] = static_cast<Json::Int64>(event.tid);
  return value;
}

}  // namespace

bool TraceRecorder::Begin() {
  Recording& recording = GetRecording();
  std::lock_guard<std::mutex> guard(recording.lock);
  if (recording.on) return false;
  recording.events.clear();
  recording.dropped = false;
  recording.on = true;
  return true;
}

bool TraceRecorder::IsTracing() { return GetRecording().on; }

void TraceRecorder::Instant(const char* category, const std::string& name) {
  Recording& recording = GetRecording();
  if (!recording.on) return;
  const long tid = static_cast<long>(syscall(SYS_gettid));
  std::lock_guard<std::mutex> guard(recording.lock);
  // Checked again: tracing may have ended since, or ended and begun again.
  if (!recording.on) return;
  if (recording.events.size() >= kMaxEvents) {
    recording.dropped = true;
    return;
  }
  // Timed under the lock: a time read before it could predate a Begin that
  // ran in between, and the event would fall outside its trace.
  recording.events.push_back(Event{NowMicros(), tid, category, name});
}

bool TraceRecorder::End(std::string* json) {
  Recording& recording = GetRecording();
  std::vector<Event> events;
  bool dropped = false;
  {
    std::lock_guard<std::mutex> guard(recording.lock);
    if (!recording.on) return false;
    recording.on = false;
    // Swapped out so that the formatting below runs without the lock and does not hold up other
    // threads.
    events.swap(recording.events);
    dropped = recording.dropped;
  }
  // A null `json` still ends the trace; its events are discarded.
  if (json == nullptr) return true;
  const int pid = static_cast<int>(getpid());
  Json::Value trace(Json::objectValue);
  Json::Value& list = trace["traceEvents"] = Json::Value(Json::arrayValue);
  for (const Event& event : events) list.append(ToJson(event, pid));
  trace["displayTimeUnit"] = "ms";
  if (dropped) trace["otherData"]["truncated"] = "event limit reached";
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  *json = Json::writeString(builder, trace);
  return true;
}

}  // namespace cef_framework
