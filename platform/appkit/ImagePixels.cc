/*
 * Loads image files with GdkPixbuf, caches them by path at their own size and scales them on
 * request. The cache holds its references for good; a caller gets one of its own, perhaps to the
 * cached pixbuf itself, so it must unref the result and not alter its pixels.
 */
#include "ImagePixels.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "AppKit/NSImage.h"

namespace platform {

namespace {

// Image files do not change while the program runs; each is read once.
GdkPixbuf* PixelsOf(const std::string& path) {
  static std::map<std::string, GdkPixbuf*>* cache = new std::map<std::string, GdkPixbuf*>;
  auto it = cache->find(path);
  if (it != cache->end()) return it->second;
  // A failed load is stored as null and not tried again.
  GdkPixbuf* pixels = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
  (*cache)[path] = pixels;
  return pixels;
}

}  // namespace

GdkPixbuf* ScaledPixels(NSImage* image, NSImageScaling scaling, int width, int height) {
  if (image == nullptr || image->Path().empty()) return nullptr;
  GdkPixbuf* pixels = PixelsOf(image->Path());
  if (pixels == nullptr) return nullptr;
  const int own_width = gdk_pixbuf_get_width(pixels);
  const int own_height = gdk_pixbuf_get_height(pixels);
  if (width <= 0 || height <= 0) return GDK_PIXBUF(g_object_ref(pixels));
  double x_scale = 1, y_scale = 1;
  switch (scaling) {
    case NSImageScaleAxesIndependently:
      x_scale = static_cast<double>(width) / own_width;
      y_scale = static_cast<double>(height) / own_height;
      break;
    case NSImageScaleProportionallyUpOrDown:
      x_scale = y_scale = std::min(static_cast<double>(width) / own_width,
                                   static_cast<double>(height) / own_height);
      break;
    case NSImageScaleProportionallyDown:
      // A 200 x 100 image in a 100 x 100 box gets min(1, 0.5, 1) = 0.5 and becomes 100 x 50; a 400
      // x 400 box leaves it alone.
      x_scale = y_scale = std::min({1.0, static_cast<double>(width) / own_width,
                                    static_cast<double>(height) / own_height});
      break;
    case NSImageScaleNone:
      break;
  }
  // A very thin image could round to 0, which GdkPixbuf refuses as a size.
  const int new_width = std::max(1, static_cast<int>(std::lround(own_width * x_scale)));
  const int new_height = std::max(1, static_cast<int>(std::lround(own_height * y_scale)));
  if (new_width == own_width && new_height == own_height)
    return GDK_PIXBUF(g_object_ref(pixels));
  return gdk_pixbuf_scale_simple(pixels, new_width, new_height, GDK_INTERP_BILINEAR);
}

}  // namespace platform
