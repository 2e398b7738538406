/*
 * Implements images as handles to a shared ImageBuffer. MakeBuffer checks the request, allocates
 * the pixels and fills in the layout; any failure leaves the handle null. The accessors read that
 * buffer and give fixed values for a null image, so size and stride can be asked of any handle.
 */
#include "ppapi/cpp/image_data.h"

#include "Runtime.h"

namespace pp {

namespace {

internal::ImageBuffer* Buffer(const std::shared_ptr<internal::ResourceData>& data) {
  return static_cast<internal::ImageBuffer*>(data.get());
}

std::shared_ptr<internal::ResourceData> MakeBuffer(PP_Instance instance,
                                                   PP_ImageDataFormat format, const Size& size,
                                                   bool init_to_zero) {
  internal::Runtime& runtime = internal::Runtime::Get();
  if (size.IsEmpty() || !ImageData::IsImageDataFormatSupported(format)) return nullptr;
  if (runtime.TakeImageFailure()) return nullptr;
  // With non-negative int32_t sides, neither 64-bit product can overflow. The stride must fit its
  // int32_t field, and the total may reach 2^31 bytes: 16384 by 32768 is exactly that and is
  // accepted.
  const uint64_t stride = static_cast<uint64_t>(size.width()) * 4;
  const uint64_t bytes = stride * static_cast<uint64_t>(size.height());
  if (stride > INT32_MAX || bytes > (uint64_t{1} << 31)) return nullptr;
  auto buffer = std::make_shared<internal::ImageBuffer>();
  // Fresh pages are zero: an image asked to be zeroed costs nothing more.
  (void)init_to_zero;
  buffer->pixels = internal::PixelBuffer::Zeroed(bytes);
  if (!buffer->pixels) return nullptr;
  buffer->id = runtime.NextResourceId();
  buffer->instance = instance;
  buffer->format = format;
  buffer->size = size;
  buffer->stride = static_cast<int32_t>(stride);
  return buffer;
}

}  // namespace

ImageData::ImageData(const InstanceHandle& instance, PP_ImageDataFormat format, const Size& size,
                     bool init_to_zero)
    : Resource(MakeBuffer(instance.pp_instance(), format, size, init_to_zero)) {}

PP_ImageDataFormat ImageData::GetNativeImageDataFormat() {
  return internal::Runtime::Get().native_format();
}

bool ImageData::IsImageDataFormatSupported(PP_ImageDataFormat format) {
  return format == GetNativeImageDataFormat();
}

PP_ImageDataFormat ImageData::format() const {
  // Resource::data() is spelled out because ImageData::data() hides it and returns the pixels
  // instead.
  return is_null() ? PP_IMAGEDATAFORMAT_BGRA_PREMUL : Buffer(Resource::data())->format;
}

Size ImageData::size() const { return is_null() ? Size() : Buffer(Resource::data())->size; }

int32_t ImageData::stride() const { return is_null() ? 0 : Buffer(Resource::data())->stride; }

void* ImageData::data() const {
  return is_null() ? nullptr : Buffer(Resource::data())->pixels->data();
}

uint32_t* ImageData::GetAddr32(const Point& coord) {
  const Size s = size();
  // A null image has size 0 by 0, so every coordinate fails here before the null base could be
  // used.
  if (coord.x() < 0 || coord.y() < 0 || coord.x() >= s.width() || coord.y() >= s.height())
    return nullptr;
  uint8_t* base = static_cast<uint8_t*>(data());
  // For a 10-pixel-wide image the stride is 40, so (3, 2) is at byte 2 * 40 + 3 * 4 = 92.
  return reinterpret_cast<uint32_t*>(base + static_cast<size_t>(coord.y()) * stride() +
                                     static_cast<size_t>(coord.x()) * 4);
}

const uint32_t* ImageData::GetAddr32(const Point& coord) const {
  return const_cast<ImageData*>(this)->GetAddr32(coord);
}

}  // namespace pp
