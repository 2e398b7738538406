/*
 * Copies a request body's bytes out, at most `size` of them; a null buffer gives 0.
 */
#include "net/PostData.h"

#include <algorithm>
#include <cstring>

namespace cef_webkit {

size_t PostDataBytes::GetBytes(size_t size, void* bytes) {
  const size_t count = std::min(size, bytes_.size());
  if (count > 0 && bytes) std::memcpy(bytes, bytes_.data(), count);
  return bytes ? count : 0;
}

}  // namespace cef_webkit
