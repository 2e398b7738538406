// The plug-in tiles of the program's windows: for each instance whose embed
// element has a box, a drawing area over the browser's web view (a child of
// its GtkOverlay) at that box, showing the image the instance flushed last.
// The broker calls in on its own threads; boxes and images are handed to the
// UI thread, where every widget lives. Images are coalesced: a tile draws the
// newest one, never a queue of old ones.
#pragma once

#include <cairo.h>
#include <gtk/gtk.h>
#include <json/json.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/plugin/PluginBroker.h"

namespace cef_webkit {

class PluginTiles : public cef_framework::PluginTileObserver {
 public:
  static PluginTiles& Get();

  // Broker threads.
  void OnBox(int64_t key, int browser_id, const std::string& element_id,
             const cef_framework::PluginBoxMessage& box) override;
  void OnFlushed(int64_t key,
                 std::shared_ptr<const cef_framework::PluginFlushedMessage> image) override;
  void OnGone(int64_t key) override;

  // UI thread. The tiles of a browser as a person would see them: the
  // element's box, the widget's place in the browser's view, the pixel it
  // draws at its middle.
  Json::Value Describe(int browser_id);
  // UI thread, at shutdown.
  void Clear();

 private:
  struct Tile {
    int browser_id = 0;
    std::string element_id;
    cef_framework::PluginBoxMessage box;
    GtkWidget* area = nullptr;
    GtkWidget* overlay = nullptr;
    std::shared_ptr<const cef_framework::PluginFlushedMessage> image;
    cairo_surface_t* surface = nullptr;
  };

  PluginTiles() = default;

  // UI thread.
  void ApplyBox(int64_t key, int browser_id, const std::string& element_id,
                const cef_framework::PluginBoxMessage& box);
  void ApplyImages();
  void Remove(int64_t key);
  Tile* Find(int64_t key);
  bool Attach(Tile* tile, int64_t key);
  // `moved`: the box changed, so the overlay lays its tiles out again.
  static void Show(Tile* tile, bool moved);
  static void Drop(Tile* tile);
  // The box in the overlay's coordinates: CSS pixels times the view's zoom.
  static GdkRectangle Place(const Tile& tile);

  static void Paint(const Tile& tile, cairo_t* cr, int width, int height);
  static Json::Value CentrePixel(const Tile& tile, int width, int height);

  static gboolean OnChildPosition(GtkOverlay* overlay, GtkWidget* widget,
                                  GdkRectangle* allocation, gpointer self);
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self);

  // UI thread only.
  std::map<int64_t, Tile> tiles_;

  // Images between the broker's reader and the UI thread.
  std::mutex lock_;
  std::map<int64_t, std::shared_ptr<const cef_framework::PluginFlushedMessage>> incoming_;
  bool apply_posted_ = false;
};

}  // namespace cef_webkit
