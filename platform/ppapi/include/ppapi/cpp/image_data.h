#ifndef PPAPI_CPP_IMAGE_DATA_H_
#define PPAPI_CPP_IMAGE_DATA_H_

#include <cstdint>

#include "ppapi/c/pp_types.h"
#include "ppapi/cpp/instance_handle.h"
#include "ppapi/cpp/point.h"
#include "ppapi/cpp/resource.h"
#include "ppapi/cpp/size.h"

namespace pp {

// A pixel buffer of 4 bytes a pixel, rows of stride bytes, top row first.
class ImageData : public Resource {
 public:
  ImageData() = default;
  // A null image when the size is empty, the format unsupported or memory
  // is short. Without init_to_zero the content is unspecified.
  ImageData(const InstanceHandle& instance, PP_ImageDataFormat format, const Size& size,
            bool init_to_zero);

  static PP_ImageDataFormat GetNativeImageDataFormat();
  static bool IsImageDataFormatSupported(PP_ImageDataFormat format);

  PP_ImageDataFormat format() const;
  Size size() const;
  int32_t stride() const;
  void* data() const;  // null for a null image
  uint32_t* GetAddr32(const Point& coord);
  const uint32_t* GetAddr32(const Point& coord) const;

 private:
  friend class Graphics2D;
};

}  // namespace pp

#endif  // PPAPI_CPP_IMAGE_DATA_H_
