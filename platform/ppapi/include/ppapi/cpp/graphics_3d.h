/*
 * Offers the 3D context interface with no drawing behind it: both constructors leave the Resource
 * base null, and each operation returns its error at once.
 */
#ifndef PPAPI_CPP_GRAPHICS_3D_H_
#define PPAPI_CPP_GRAPHICS_3D_H_

#include <cstdint>

#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/instance_handle.h"
#include "ppapi/cpp/resource.h"

enum {
  PP_GRAPHICS3DATTRIB_ALPHA_SIZE = 0x3021,
  PP_GRAPHICS3DATTRIB_BLUE_SIZE = 0x3022,
  PP_GRAPHICS3DATTRIB_GREEN_SIZE = 0x3023,
  PP_GRAPHICS3DATTRIB_RED_SIZE = 0x3024,
  PP_GRAPHICS3DATTRIB_DEPTH_SIZE = 0x3025,
  PP_GRAPHICS3DATTRIB_STENCIL_SIZE = 0x3026,
  PP_GRAPHICS3DATTRIB_SAMPLES = 0x3031,
  PP_GRAPHICS3DATTRIB_SAMPLE_BUFFERS = 0x3032,
  PP_GRAPHICS3DATTRIB_WIDTH = 0x3057,
  PP_GRAPHICS3DATTRIB_HEIGHT = 0x3056,
  PP_GRAPHICS3DATTRIB_NONE = 0x3038
};

namespace pp {

// 3D contexts are never available here: every context is null.
class Graphics3D : public Resource {
 public:
  Graphics3D() = default;
  // The attribute list is not read, so its contents make no difference.
  Graphics3D(const InstanceHandle&, const int32_t[]) {}
  int32_t ResizeBuffers(int32_t, int32_t) { return PP_ERROR_NOTSUPPORTED; }
  // The callback is dropped without being run, so the caller has to act on the returned error.
  int32_t SwapBuffers(const CompletionCallback&) { return PP_ERROR_NOTSUPPORTED; }
};

}  // namespace pp

#endif  // PPAPI_CPP_GRAPHICS_3D_H_
