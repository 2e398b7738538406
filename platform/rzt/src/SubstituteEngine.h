// The engine behind RZTInterface: journals every call it receives and
// answers page queries in a small request language (RequestLanguage).
#ifndef RZT_SUBSTITUTE_ENGINE_H_
#define RZT_SUBSTITUTE_ENGINE_H_

#include <memory>
#include <string>

#include "CallbackLink.h"
#include "EngineWorker.h"
#include "RZTInterface.h"
#include "RequestLanguage.h"

namespace rzt {

class SubstituteEngine : public RZTInterface, private RequestActions {
 public:
  SubstituteEngine(IEngineCallback* callback, const std::string& cache_name);
  // Stops the thread: queued work is dropped, no callback follows.
  ~SubstituteEngine() override;

  void HandleQuery(const char* request, int64_t query_id) override;
  void OnCefReady() override;
  void Start() override;
  void SetDefaultUrl(const char* url) override;
  void SetWindowHandle(void* view) override;
  void OnWindowMinimized(bool minimized) override;
  void SetStartupFlag(const wchar_t* flag) override;
  void Reserved1() override;
  void PushAudio(const int16_t* samples, int sample_count, int rate, int channels, int stream_id,
                 bool stopped) override;
  void SetOption(int option) override;
  void Reserved2() override;
  void OnCommandDone(const char* command) override;

 private:
  void AnswerInline(int64_t query_id, const std::string& text) override;
  void Post(EngineWorker::Task task) override;

  std::shared_ptr<CallbackLink> link_;
  EngineWorker worker_;
};

}  // namespace rzt

#endif  // RZT_SUBSTITUTE_ENGINE_H_
