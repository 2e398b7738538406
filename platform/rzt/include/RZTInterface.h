// Classroom engine library: the interface the client drives and the callback
// table through which the engine drives the client back.
#ifndef RZT_INTERFACE_H_
#define RZT_INTERFACE_H_

#include <cstdint>

// Default visibility on both sides: the library hides everything else, and
// a client built with hidden visibility must still bind to these two.
#define RZT_EXPORT __attribute__((visibility("default")))

// Implemented by the client. The slot order is part of the binary contract
// with the engine library: never reorder or insert slots.
class IEngineCallback {
 public:
  virtual void RunCefSucceed() = 0;
  virtual void DispatchStatusEventAsync(const char* name, const char* json) = 0;
  virtual void DispatchMessageSync(const char* name, const char* payload) = 0;
  virtual void QuitApp() = 0;
  virtual void ToggleFullscreen(bool fullscreen, bool unused, bool second_flag) = 0;
  virtual void SetEnterClass(bool enter) = 0;
  virtual void SetMinimize(bool minimize) = 0;
  virtual void PowerOff() = 0;
  virtual void SetSmallClass(bool small_class) = 0;
  virtual void ModifyZoom(float delta) = 0;
  virtual void Show(int mode) = 0;
  virtual void SetWindowStyle(bool style) = 0;
  virtual void SetWindowTitle(const char* title) = 0;
  virtual void SwitchLanguage(const char* language, bool restart) = 0;
  virtual void FlashNoActiveWindow(const char* text) = 0;
  virtual void Result(int64_t query_id, const char* text) = 0;
  virtual void SetLocalRecordState(bool on, bool source_flag) = 0;
  virtual void StartAttentionDetection() = 0;
  virtual bool GetFullscreenState() = 0;
  virtual void SetCefWindowState(int width, int height, int min_width, int min_height,
                                 bool resizable, bool minimize_button, bool maximize_button,
                                 bool close_button) = 0;
  virtual ~IEngineCallback() {}
};

// Implemented by the engine library. Same binary-order rule as above; the two
// Reserved slots keep their places and are never called.
class RZTInterface {
 public:
  // `callback` is the client's IEngineCallback. Returns null on failure.
  RZT_EXPORT static RZTInterface* Create(void* callback, const char* cache_name);
  // Stops the engine; no callback arrives once this returns. Clears `engine`.
  RZT_EXPORT static void Destroy(RZTInterface*& engine);

  virtual void HandleQuery(const char* request, int64_t query_id) = 0;
  virtual void OnCefReady() = 0;
  virtual void Start() = 0;
  virtual void SetDefaultUrl(const char* url) = 0;
  virtual void SetWindowHandle(void* view) = 0;
  virtual void OnWindowMinimized(bool minimized) = 0;
  virtual void SetStartupFlag(const wchar_t* flag) = 0;
  virtual void Reserved1() = 0;
  virtual void PushAudio(const int16_t* samples, int sample_count, int rate, int channels,
                         int stream_id, bool stopped) = 0;
  virtual void SetOption(int option) = 0;
  virtual void Reserved2() = 0;
  virtual void OnCommandDone(const char* command) = 0;
  virtual ~RZTInterface() {}
};

#endif  // RZT_INTERFACE_H_
