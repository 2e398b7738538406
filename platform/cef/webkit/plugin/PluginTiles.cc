/*
 * Boxes and removals reach the UI thread as one task each, while images wait in incoming_ under
 * lock_ until a single posted ApplyImages takes them all. A box and an image may come in either
 * order, so whichever is first creates the entry, and Show reveals the widget once both are there.
 * Positions are never pushed to a widget: GTK asks through OnChildPosition, which finds the tile
 * by the key stored on the widget and scales its box by the view's current zoom. tiles_ has no
 * lock because the UI thread alone touches it.
 */
#include "plugin/PluginTiles.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/browser/FunctionTask.h"
#include "ui/BrowserList.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

namespace {

// On each tile widget: the broker's key of its instance.
const char kTileKey[] = "vantir-plugin-tile";
// On an overlay whose child positions this class answers.
const char kPositionsConnected[] = "vantir-plugin-tile-positions";

// Falls back to 1.0, so boxes are used unscaled, when there is no overlay or its main child is not
// a web view.
double ZoomOf(GtkWidget* overlay) {
  GtkWidget* child = overlay ? gtk_bin_get_child(GTK_BIN(overlay)) : nullptr;
  return child && WEBKIT_IS_WEB_VIEW(child) ? webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(child))
                                            : 1.0;
}

// Rounds to the nearest pixel, halves away from zero: 3 at zoom 1.5 is 4.5 and gives 5.
int Scaled(int value, double zoom) { return static_cast<int>(std::lround(value * zoom)); }

// A zoom moves every tile without the page reporting a new box.
void OnZoomChanged(GObject* /*view*/, GParamSpec* /*spec*/, gpointer overlay) {
  // The new allocation makes the overlay emit "get-child-position" again, and Place then reads the
  // new zoom.
  gtk_widget_queue_allocate(GTK_WIDGET(overlay));
}

}  // namespace

PluginTiles& PluginTiles::Get() {
  static PluginTiles tiles;
  return tiles;
}

// ---- Broker threads ----

void PluginTiles::OnBox(int64_t key, int browser_id, const std::string& element_id,
                        const cef_framework::PluginBoxMessage& box) {
  // In order with the instance's other boxes: the UI queue keeps it.
  cef_framework::PostFunction(TID_UI, [this, key, browser_id, element_id, box] {
    // The id and the box are captured by value, since the caller's references may be gone when the
    // task runs.
    ApplyBox(key, browser_id, element_id, box);
  });
}

void PluginTiles::OnFlushed(int64_t key,
                            std::shared_ptr<const cef_framework::PluginFlushedMessage> image) {
  // The post is made with the lock held, so ApplyImages cannot clear apply_posted_ before this
  // call has set it. If posting fails the flag stays false and the next flush tries again.
  std::lock_guard<std::mutex> guard(lock_);
  incoming_[key] = std::move(image);
  if (apply_posted_) return;
  apply_posted_ = cef_framework::PostFunction(TID_UI, [this] { ApplyImages(); });
}

void PluginTiles::OnGone(int64_t key) {
  {
    // Drops an image not yet taken, which would otherwise create the tile anew after its removal.
    // If ApplyImages already took it, the Remove posted below runs later and clears the tile.
    std::lock_guard<std::mutex> guard(lock_);
    incoming_.erase(key);
  }
  cef_framework::PostFunction(TID_UI, [this, key] { Remove(key); });
}

// ---- UI thread ----

PluginTiles::Tile* PluginTiles::Find(int64_t key) {
  auto found = tiles_.find(key);
  return found == tiles_.end() ? nullptr : &found->second;
}

void PluginTiles::ApplyBox(int64_t key, int browser_id, const std::string& element_id,
                           const cef_framework::PluginBoxMessage& box) {
  Tile& tile = tiles_[key];
  // Compared before the new box is stored. A change of scroll, zoom or visibility alone does not
  // count as a move.
  const bool moved = !tile.area || tile.box.x != box.x || tile.box.y != box.y ||
                     tile.box.width != box.width || tile.box.height != box.height;
  tile.browser_id = browser_id;
  tile.element_id = element_id;
  tile.box = box;
  // Without a browser or overlay the entry stays, with its box and any image, and the next box
  // tries to attach again.
  if (!tile.area && !Attach(&tile, key)) return;
  Show(&tile, moved);
}

bool PluginTiles::Attach(Tile* tile, int64_t key) {
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(tile->browser_id);
  GtkWidget* overlay = browser ? browser->overlay() : nullptr;
  if (!overlay) return false;
  tile->overlay = overlay;
  tile->area = gtk_drawing_area_new();
  // The tile holds its own reference beside the container's, so the pointer stays valid even if
  // the overlay is destroyed first; Drop releases it.
  g_object_ref_sink(tile->area);
  g_object_set_data(G_OBJECT(tile->area), kTileKey, reinterpret_cast<gpointer>(key));
  g_signal_connect(tile->area, "draw", G_CALLBACK(&PluginTiles::OnDraw), this);
  // One handler per overlay serves all its tiles, so the mark on the overlay keeps a second tile
  // from connecting it again.
  if (!g_object_get_data(G_OBJECT(overlay), kPositionsConnected)) {
    g_signal_connect(overlay, "get-child-position", G_CALLBACK(&PluginTiles::OnChildPosition),
                     this);
    g_object_set_data(G_OBJECT(overlay), kPositionsConnected, GINT_TO_POINTER(1));
    if (GtkWidget* view = gtk_bin_get_child(GTK_BIN(overlay))) {
      // Tied to the overlay's life: GLib disconnects the handler when the overlay goes, so it
      // never gets a dead pointer.
      g_signal_connect_object(view, "notify::zoom-level", G_CALLBACK(OnZoomChanged), overlay,
                              GConnectFlags(0));
    }
  }
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), tile->area);
  // Clicks and keys belong to the page under the tile.
  gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), tile->area, TRUE);
  return true;
}

// Shown once there is something to draw and a box to draw it in.
void PluginTiles::Show(Tile* tile, bool moved) {
  if (!tile->area) return;
  const bool visible = tile->box.visible && tile->box.width > 0 && tile->box.height > 0 &&
                       tile->surface != nullptr;
  const bool was_visible = gtk_widget_get_visible(tile->area);
  gtk_widget_set_visible(tile->area, visible);
  // A tile that was hidden needs a layout even if its box is unchanged, as GTK gives hidden
  // widgets no place. A new image for a visible tile needs only a redraw.
  if (visible && (moved || !was_visible) && tile->overlay) {
    gtk_widget_queue_allocate(tile->overlay);
  }
}

void PluginTiles::ApplyImages() {
  std::map<int64_t, std::shared_ptr<const cef_framework::PluginFlushedMessage>> images;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Taking the whole map and clearing the flag under one lock means a flush arriving from here
    // on posts a new run.
    images.swap(incoming_);
    apply_posted_ = false;
  }
  for (auto& entry : images) {
    Tile* tile = Find(entry.first);
    if (!tile) {
      // The image came before the element's first box.
      tile = &tiles_[entry.first];
    }
    const auto& image = entry.second;
    // The surface borrows the old image's pixels, so it goes before the image is replaced. An
    // empty image leaves no surface, and Show then hides the tile.
    if (tile->surface) cairo_surface_destroy(tile->surface);
    tile->surface = nullptr;
    tile->image = image;
    if (image->width > 0 && image->height > 0) {
      // Cairo's ARGB32 is B, G, R, A in memory here, premultiplied: the
      // instance's pixels as they are. The image outlives the surface.
      auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(image->pixels.data()));
      // Rows are packed with no padding, so pixels must hold width * 4 * height bytes: a 200 by
      // 100 image has rows of 800 bytes, 80,000 in all.
      tile->surface = cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, image->width,
                                                          image->height, image->width * 4);
    }
    Show(tile, false);
    if (tile->area) gtk_widget_queue_draw(tile->area);
  }
}

void PluginTiles::Remove(int64_t key) {
  auto found = tiles_.find(key);
  if (found == tiles_.end()) return;
  // Tile has no destructor that frees its widget and surface, so Drop has to come before the
  // erase.
  Drop(&found->second);
  tiles_.erase(found);
}

void PluginTiles::Drop(Tile* tile) {
  if (tile->area) {
    // The browser's view may have gone first, taking the tile with it.
    if (GtkWidget* parent = gtk_widget_get_parent(tile->area)) {
      gtk_container_remove(GTK_CONTAINER(parent), tile->area);
    }
    g_object_unref(tile->area);
    tile->area = nullptr;
  }
  // Surface first, then the image whose memory it reads.
  if (tile->surface) cairo_surface_destroy(tile->surface);
  tile->surface = nullptr;
  tile->image.reset();
}

void PluginTiles::Clear() {
  for (auto& entry : tiles_) Drop(&entry.second);
  tiles_.clear();
  // A run of ApplyImages still queued finds an empty map and does nothing but reset its flag.
  std::lock_guard<std::mutex> guard(lock_);
  incoming_.clear();
}

// A box at 10, 20 of 300 by 150 at zoom 1.5 is placed at 15, 30 with 450 by 225. Sizes are kept at
// 1 or more, as a width of 1 at zoom 0.3 would round to 0.
GdkRectangle PluginTiles::Place(const Tile& tile) {
  const double zoom = ZoomOf(tile.overlay);
  GdkRectangle place;
  place.x = Scaled(tile.box.x, zoom);
  place.y = Scaled(tile.box.y, zoom);
  place.width = std::max(1, Scaled(tile.box.width, zoom));
  place.height = std::max(1, Scaled(tile.box.height, zoom));
  return place;
}

gboolean PluginTiles::OnChildPosition(GtkOverlay* /*overlay*/, GtkWidget* widget,
                                      GdkRectangle* allocation, gpointer self) {
  auto* tiles = static_cast<PluginTiles*>(self);
  const auto key = reinterpret_cast<int64_t>(g_object_get_data(G_OBJECT(widget), kTileKey));
  Tile* tile = key != 0 ? tiles->Find(key) : nullptr;
  // FALSE leaves the placing to GTK's default, for overlay children that are not tiles of this
  // class.
  if (!tile || tile->area != widget) return FALSE;
  *allocation = Place(*tile);
  return TRUE;
}

gboolean PluginTiles::OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
  auto* tiles = static_cast<PluginTiles*>(self);
  const auto key = reinterpret_cast<int64_t>(g_object_get_data(G_OBJECT(widget), kTileKey));
  Tile* tile = tiles->Find(key);
  // A surface exists only with an image of positive size, so past this check Paint can divide by
  // the image's width and height.
  if (!tile || !tile->surface) return FALSE;
  Paint(*tile, cr, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  return TRUE;
}

void PluginTiles::Paint(const Tile& tile, cairo_t* cr, int width, int height) {
  // The instance draws at the element's size; between a resize and its next
  // flush the last image is stretched to the box.
  cairo_save(cr);
  // A 200 by 100 image in a 300 by 150 widget is scaled by 1.5 both ways. The scale must be set
  // before the source, whose pattern is fixed to the coordinates in force at that moment.
  cairo_scale(cr, static_cast<double>(width) / tile.image->width,
              static_cast<double>(height) / tile.image->height);
  cairo_set_source_surface(cr, tile.surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  // SOURCE copies alpha along with colour instead of blending with what the target held.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
}

// The pixel at the middle of the tile as it paints itself: B, G, R, A.
Json::Value PluginTiles::CentrePixel(const Tile& tile, int width, int height) {
  Json::Value pixel(Json::arrayValue);
  // The array stays empty when there is nothing to paint. Otherwise the tile is painted off screen
  // at the widget's size, so windows lying above it do not affect the result.
  if (!tile.surface || width <= 0 || height <= 0) return pixel;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  Paint(tile, cr, width, height);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // Uses Cairo's own stride, which may exceed width * 4. For 5 by 3 pixels this reads row 1,
  // starting at byte 8 for column 2.
  const unsigned char* row = cairo_image_surface_get_data(surface) +
                             (height / 2) * cairo_image_surface_get_stride(surface);
  for (int channel = 0; channel < 4; ++channel) pixel.append(row[(width / 2) * 4 + channel]);
  cairo_surface_destroy(surface);
  return pixel;
}

// "box" is in the element's CSS pixels and "widget" in the overlay's, so the two differ when the
// view is zoomed. A hidden tile has an empty "widget" and no "centre"; "flushes" is 0 until an
// image comes.
Json::Value PluginTiles::Describe(int browser_id) {
  Json::Value list(Json::arrayValue);
  for (auto& entry : tiles_) {
    const Tile& tile = entry.second;
    if (tile.browser_id != browser_id) continue;
    Json::Value item(Json::objectValue);
    item["element"] = tile.element_id;
    Json::Value box(Json::arrayValue);
    for (int value : {tile.box.x, tile.box.y, tile.box.width, tile.box.height}) box.append(value);
    item["box"] = box;
    item["scroll"] = Json::Value(Json::arrayValue);
    item["scroll"].append(tile.box.scroll_x);
    item["scroll"].append(tile.box.scroll_y);
    item["zoom"] = tile.box.zoom;
    const bool shown = tile.area && gtk_widget_get_visible(tile.area);
    item["visible"] = shown;
    Json::Value widget(Json::arrayValue);
    if (shown && tile.overlay) {
      int x = 0;
      int y = 0;
      gtk_widget_translate_coordinates(tile.area, tile.overlay, 0, 0, &x, &y);
      GtkAllocation allocation;
      gtk_widget_get_allocation(tile.area, &allocation);
      for (int value : {x, y, allocation.width, allocation.height}) widget.append(value);
      item["centre"] = CentrePixel(tile, allocation.width, allocation.height);
    }
    item["widget"] = widget;
    item["flushes"] = static_cast<Json::Int64>(tile.image ? tile.image->flushes : 0);
    list.append(item);
  }
  return list;
}

}  // namespace cef_webkit
