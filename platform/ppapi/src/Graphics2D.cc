/*
 * Implements 2D drawing on a pixel buffer in memory. A paint either copies pixels with Blit or,
 * when one image covers everything, shares the image's buffer through TakeOver; Writable and
 * Settle later separate a shared buffer by copying it. Flush reports a bound surface to the
 * Runtime, then posts a task that ends the flush and runs the callback. Copies of a Graphics2D
 * share one Surface2D, and so its pixels, scale and pending flush.
 */
#include "ppapi/cpp/graphics_2d.h"

#include <algorithm>
#include <cstring>

#include "Runtime.h"
#include "ppapi/cpp/instance.h"

namespace pp {

namespace {

// The unchecked cast holds because the Graphics2D constructor takes its data from MakeSurface,
// which makes Surface2D objects.
internal::Surface2D* Surface(const std::shared_ptr<internal::ResourceData>& data) {
  return static_cast<internal::Surface2D*>(data.get());
}

std::shared_ptr<internal::ResourceData> MakeSurface(PP_Instance instance, const Size& size,
                                                    bool opaque) {
  // The product is taken in 64 bits so that it cannot overflow. The limit of 2^29 pixels is 2^31
  // bytes: 32768 by 16384 just fits, and one more row gives a null context.
  if (size.IsEmpty() || static_cast<uint64_t>(size.width()) * size.height() > (1u << 29))
    return nullptr;
  auto surface = std::make_shared<internal::Surface2D>();
  surface->id = internal::Runtime::Get().NextResourceId();
  surface->instance = instance;
  surface->size = size;
  surface->opaque = opaque;
  surface->pixels =
      internal::PixelBuffer::Zeroed(static_cast<size_t>(size.width()) * size.height() * 4);
  if (!surface->pixels) return nullptr;
  return surface;
}

// Copies the part of src_rect that lies in both the image and the surface.
void Blit(internal::Surface2D* surface, const ImageData& image, const Point& top_left,
          const Rect& src_rect) {
  const uint8_t* src = static_cast<const uint8_t*>(image.data());
  if (!src) return;
  uint8_t* dst = surface->Writable();
  if (!dst) return;
  // Clip the source to the image first. The sums are 64-bit because x plus width can exceed
  // int32_t.
  const int64_t x0 = std::max<int64_t>(src_rect.x(), 0);
  const int64_t y0 = std::max<int64_t>(src_rect.y(), 0);
  const int64_t x1 = std::min<int64_t>(int64_t{src_rect.x()} + src_rect.width(), image.size().width());
  const int64_t y1 = std::min<int64_t>(int64_t{src_rect.y()} + src_rect.height(), image.size().height());
  const int64_t sw = surface->size.width();
  const int64_t sh = surface->size.height();
  for (int64_t y = y0; y < y1; ++y) {
    const int64_t dy = y + top_left.y();
    if (dy < 0 || dy >= sh) continue;
    // Then clip each row to the surface and map back to the source. A whole 10-pixel-wide image
    // painted at x = -3 on a wide enough surface gives dx0 = 0, dx1 = 7 and sx0 = 3, so columns 3
    // to 9 land in 0 to 6.
    const int64_t dx0 = std::max<int64_t>(x0 + top_left.x(), 0);
    const int64_t dx1 = std::min<int64_t>(x1 + top_left.x(), sw);
    if (dx0 >= dx1) continue;
    const int64_t sx0 = dx0 - top_left.x();
    std::memcpy(dst + static_cast<size_t>((dy * sw + dx0) * 4),
                src + y * image.stride() + sx0 * 4, static_cast<size_t>((dx1 - dx0) * 4));
  }
}

// A paint that covers the whole surface with a whole image of the same
// layout shows exactly that image: the surface takes its pixels over.
bool TakesOver(const internal::Surface2D& surface, const ImageData& image, const Point& top_left,
               const Rect& src_rect) {
  // Sharing gives the same pixels as Blit because painting overwrites and does not blend. The
  // strides must agree since surface rows are packed at 4 bytes a pixel.
  return top_left.x() == 0 && top_left.y() == 0 && image.size() == surface.size &&
         src_rect.x() == 0 && src_rect.y() == 0 && src_rect.width() == image.size().width() &&
         src_rect.height() == image.size().height() &&
         image.stride() == surface.size.width() * 4;
}

void TakeOver(internal::Surface2D* surface, const std::shared_ptr<internal::ResourceData>& image) {
  // No pixels are copied: image and surface now hold the same buffer, and borrowed records this
  // for Settle.
  surface->pixels = static_cast<internal::ImageBuffer*>(image.get())->pixels;
  surface->borrowed = true;
}

}  // namespace

namespace internal {

uint8_t* Surface2D::Writable() {
  // Copy before writing if anyone else holds the buffer; otherwise drawing on the surface would
  // also change the image it came from.
  if (pixels && pixels.use_count() > 1) pixels = PixelBuffer::CopyOf(*pixels);
  borrowed = false;
  return pixels ? pixels->data() : nullptr;
}

// Gives the surface its own copy if it still shares a borrowed buffer, so later writes to the
// image no longer reach it.
void Surface2D::Settle() {
  if (borrowed && pixels && pixels.use_count() > 1) pixels = PixelBuffer::CopyOf(*pixels);
  borrowed = false;
}

}  // namespace internal

Graphics2D::Graphics2D(const InstanceHandle& instance, const Size& size, bool is_always_opaque)
    : Resource(MakeSurface(instance.pp_instance(), size, is_always_opaque)) {}

Size Graphics2D::size() const { return is_null() ? Size() : Surface(data())->size; }

void Graphics2D::PaintImageData(const ImageData& image, const Point& top_left) {
  PaintImageData(image, top_left, Rect(image.size()));
}

void Graphics2D::PaintImageData(const ImageData& image, const Point& top_left,
                                const Rect& src_rect) {
  if (is_null() || image.is_null()) return;
  internal::Surface2D* surface = Surface(data());
  if (TakesOver(*surface, image, top_left, src_rect))
    TakeOver(surface, image.Resource::data());
  else
    Blit(surface, image, top_left, src_rect);
}

// On success the caller's image becomes null. If that was the last handle to it, the surface is
// left as one holder fewer shares the buffer, which can spare Writable a copy.
void Graphics2D::ReplaceContents(ImageData* image) {
  if (is_null() || !image || image->is_null() || image->size() != size()) return;
  internal::Surface2D* surface = Surface(data());
  if (TakesOver(*surface, *image, Point(), Rect(image->size())))
    TakeOver(surface, image->Resource::data());
  else
    Blit(surface, *image, Point(), Rect(image->size()));
  *image = ImageData();
}

int32_t Graphics2D::Flush(const CompletionCallback& callback) {
  if (is_null()) return PP_ERROR_BADRESOURCE;
  if (callback.is_null()) return PP_ERROR_BADARGUMENT;
  std::shared_ptr<internal::Surface2D> surface =
      std::static_pointer_cast<internal::Surface2D>(data());
  if (surface->flush_pending) return PP_ERROR_INPROGRESS;
  internal::Runtime& runtime = internal::Runtime::Get();
  // An unbound surface has nothing to show, but its callback is still posted.
  if (runtime.IsBound(surface->instance, surface.get())) {
    runtime.RecordFlush(surface->instance, surface.get());
    runtime.NotifyFlush(surface->instance);
  }
  // Set before posting, because the main thread may run the task before PostToMain returns;
  // setting it afterwards could leave the flush pending for good.
  surface->flush_pending = true;
  bool posted = runtime.PostToMain(
      [surface, callback] {
        // Cleared before the callback runs, so that the callback can start the next flush.
        surface->flush_pending = false;
        callback.Run(PP_OK);
      },
      0);
  // The task was refused and will not run, so the flag is undone here.
  if (!posted) {
    surface->flush_pending = false;
    return PP_ERROR_FAILED;
  }
  return PP_OK_COMPLETIONPENDING;
}

bool Graphics2D::SetScale(float scale) {
  // Written as a negated comparison so that NaN is refused along with zero and negative scales.
  if (is_null() || !(scale > 0)) return false;
  Surface(data())->scale = scale;
  return true;
}

float Graphics2D::GetScale() const { return is_null() ? 1.0f : Surface(data())->scale; }

bool Instance::BindGraphics(const Graphics2D& graphics) {
  internal::Runtime& runtime = internal::Runtime::Get();
  if (graphics.is_null()) {
    runtime.Bind(pp_instance_, nullptr);
    return true;
  }
  auto surface = std::static_pointer_cast<internal::Surface2D>(graphics.data());
  // A context can be bound only to the instance it was made for.
  if (surface->instance != pp_instance_) return false;
  runtime.Bind(pp_instance_, surface);
  return true;
}

}  // namespace pp
