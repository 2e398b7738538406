#ifndef PPAPI_CPP_INSTANCE_H_
#define PPAPI_CPP_INSTANCE_H_

#include <cstdint>

#include "ppapi/c/pp_types.h"
#include "ppapi/cpp/input_event.h"
#include "ppapi/cpp/rect.h"
#include "ppapi/cpp/url_loader.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/view.h"

namespace pp {

class Graphics2D;
class Graphics3D;

class Instance {
 public:
  explicit Instance(PP_Instance instance);
  virtual ~Instance();
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  PP_Instance pp_instance() const { return pp_instance_; }

  // The embed's attributes; false fails the instance.
  virtual bool Init(uint32_t argc, const char* argn[], const char* argv[]);
  // The default passes the rectangle on to the older form.
  virtual void DidChangeView(const View& view);
  virtual void DidChangeView(const Rect& position, const Rect& clip);
  virtual void DidChangeFocus(bool has_focus);
  virtual bool HandleInputEvent(const InputEvent& event);
  virtual bool HandleDocumentLoad(const URLLoader& url_loader);
  virtual void HandleMessage(const Var& message);

  // Makes graphics the instance's visible context; a null context unbinds.
  bool BindGraphics(const Graphics2D& graphics);
  bool BindGraphics(const Graphics3D& graphics);
  // Sends a value to the page's embed element (main thread).
  void PostMessage(const Var& message);

 private:
  PP_Instance pp_instance_;
};

}  // namespace pp

#endif  // PPAPI_CPP_INSTANCE_H_
