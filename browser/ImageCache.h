// Images shared by the root windows. Nothing fills it in this program, so it
// holds no images; it exists so windows can ask their owner for one cache.
#pragma once

#include "include/base/cef_ref_counted.h"

namespace client {

class ImageCache : public base::RefCountedThreadSafe<ImageCache> {
 public:
  ImageCache() = default;

 private:
  friend class base::RefCountedThreadSafe<ImageCache>;
  ~ImageCache() = default;
};

}  // namespace client
