#ifndef PPAPI_CPP_GRAPHICS_2D_H_
#define PPAPI_CPP_GRAPHICS_2D_H_

#include <cstdint>

#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/image_data.h"
#include "ppapi/cpp/instance_handle.h"
#include "ppapi/cpp/point.h"
#include "ppapi/cpp/rect.h"
#include "ppapi/cpp/resource.h"
#include "ppapi/cpp/size.h"

namespace pp {

// A 2D drawing context of size pixels. Painting changes its backing store;
// Flush shows the backing store in the instance it is bound to.
class Graphics2D : public Resource {
 public:
  Graphics2D() = default;
  Graphics2D(const InstanceHandle& instance, const Size& size, bool is_always_opaque);

  Size size() const;
  void PaintImageData(const ImageData& image, const Point& top_left);
  void PaintImageData(const ImageData& image, const Point& top_left, const Rect& src_rect);
  void ReplaceContents(ImageData* image);
  // PP_OK_COMPLETIONPENDING and the callback runs on the main thread when the
  // image is shown; PP_ERROR_INPROGRESS while a flush is outstanding;
  // PP_ERROR_BADARGUMENT for a null callback.
  int32_t Flush(const CompletionCallback& callback);
  bool SetScale(float scale);
  float GetScale() const;

 private:
  friend class Instance;
};

}  // namespace pp

#endif  // PPAPI_CPP_GRAPHICS_2D_H_
