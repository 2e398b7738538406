/*
 * Writes a journal line for each interface call and acts on two of them: HandleQuery hands its
 * request to RequestLanguage, and PushAudio stores samples. RequestLanguage comes back through
 * AnswerInline, which uses the callback link on the caller's thread, or through Post, which queues
 * work for the worker. Both paths share one link, so stopping it closes both.
 */
#include "SubstituteEngine.h"

#include <cstdio>

#include "AudioRecord.h"
#include "Journal.h"
#include "WideText.h"

namespace rzt {
namespace {

const char* Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

// link_ must stay declared before worker_: members are built in that order, and the worker starts
// its thread with the link.
SubstituteEngine::SubstituteEngine(IEngineCallback* callback, const std::string& cache_name)
    : link_(std::make_shared<CallbackLink>(callback)), worker_(link_) {
  Journal::Instance().Record("Create", Journal::Text(cache_name.c_str()));
}

SubstituteEngine::~SubstituteEngine() {
  // Stopped before the line is written, so that in a normal shutdown no callback runs after
  // "Destroy" is recorded. The worker's own destructor then finds nothing left to join.
  worker_.Stop();
  Journal::Instance().Record("Destroy");
}

void SubstituteEngine::HandleQuery(const char* request, int64_t query_id) {
  const std::string text = request == nullptr ? std::string() : request;
  // Recorded before the request is handled, so the query's line precedes those of calls the client
  // makes in reply. The journal gets escaped text, the handler the raw request.
  Journal::Instance().Record("HandleQuery", std::to_string(query_id) + " " + Journal::Text(request));
  RequestLanguage::Handle(text, query_id, *this);
}

void SubstituteEngine::OnCefReady() { Journal::Instance().Record("OnCefReady"); }

void SubstituteEngine::Start() { Journal::Instance().Record("Start"); }

void SubstituteEngine::SetDefaultUrl(const char* url) {
  Journal::Instance().Record("SetDefaultUrl", Journal::Text(url));
}

void SubstituteEngine::SetWindowHandle(void* view) {
  char text[32];
  std::snprintf(text, sizeof(text), "%p", view);
  // Null is spelled out because the text %p gives for it depends on the C library. The handle is
  // only recorded, not used.
  Journal::Instance().Record("SetWindowHandle", view == nullptr ? "null" : text);
}

void SubstituteEngine::OnWindowMinimized(bool minimized) {
  Journal::Instance().Record("OnWindowMinimized", Flag(minimized));
}

void SubstituteEngine::SetStartupFlag(const wchar_t* flag) {
  // The temporary UTF-8 string lives until the whole statement ends, so Text can read its c_str().
  Journal::Instance().Record("SetStartupFlag", Journal::Text(WideToUtf8(flag).c_str()));
}

void SubstituteEngine::Reserved1() { Journal::Instance().Record("Reserved1"); }

void SubstituteEngine::PushAudio(const int16_t* samples, int sample_count, int rate, int channels,
                                 int stream_id, bool stopped) {
  // The journal tells the call; the samples go to the audio record.
  if (!stopped) AudioRecord::Instance().Append(stream_id, samples, sample_count);
  char text[160];
  // The longest line, with five-part numbers at full int width and data=null, stays below 100
  // characters, well within the buffer.
  std::snprintf(text, sizeof(text), "stream=%d samples=%d rate=%d channels=%d stopped=%s%s",
                stream_id, sample_count, rate, channels, Flag(stopped),
                samples == nullptr ? " data=null" : "");
  Journal::Instance().Record("PushAudio", text);
}

void SubstituteEngine::SetOption(int option) {
  Journal::Instance().Record("SetOption", std::to_string(option));
}

void SubstituteEngine::Reserved2() { Journal::Instance().Record("Reserved2"); }

void SubstituteEngine::OnCommandDone(const char* command) {
  Journal::Instance().Record("OnCommandDone", Journal::Text(command));
}

// The result is dropped: after a stop, or for an id already answered, the client just gets
// nothing.
void SubstituteEngine::AnswerInline(int64_t query_id, const std::string& text) {
  link_->Answer(query_id, text);
}

// The task may end the engine before this returns, so no member may be used after the call.
void SubstituteEngine::Post(EngineWorker::Task task) { worker_.Post(std::move(task)); }

}  // namespace rzt
