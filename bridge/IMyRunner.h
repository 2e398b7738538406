// The engine host as the native function table sees it.
#pragma once

namespace client {

class IMyRunner {
 public:
  virtual void EnableNativeClose(bool enable) = 0;
  // Raises a page event ("onCefCallback(" + json + ")"); the name is unused.
  virtual void DispatchCallbackEvent(const char* name, const char* json) = 0;
  // Answers the page query `query_id` with `text`.
  virtual void OnResult(long long query_id, const char* text) = 0;

 protected:
  // Never deleted through this face.
  ~IMyRunner() {}
};

}  // namespace client
