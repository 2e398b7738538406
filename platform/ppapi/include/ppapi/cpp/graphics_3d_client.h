/*
 * Declares the interface for hearing of a lost 3D context; the Instance pointer is not kept.
 */
#ifndef PPAPI_CPP_GRAPHICS_3D_CLIENT_H_
#define PPAPI_CPP_GRAPHICS_3D_CLIENT_H_

namespace pp {

class Instance;

class Graphics3DClient {
 public:
  explicit Graphics3DClient(Instance*) {}
  virtual ~Graphics3DClient() = default;
  virtual void Graphics3DContextLost() = 0;
};

}  // namespace pp

#endif  // PPAPI_CPP_GRAPHICS_3D_CLIENT_H_
