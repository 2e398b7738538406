// The plug-in elements of the documents in a web process: an <embed> or
// <object> of a registered type gets its instance through the broker, the
// page's postMessage reaches the instance and the instance's messages reach
// the element as "message" events (and its onmessage). Each element's box
// (position in the top viewport, size, scroll offset, zoom) goes to the
// broker whenever layout, scrolling or a resize moves it, so the window
// keeps its tile there. Instances end with their document. Renderer main
// thread only.
#pragma once

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace cef_webkit {

class EmbedElements {
 public:
  static EmbedElements& Get();

  // A new document in the frame of `page`: its elements' script, in the
  // page's own world. Nothing when no plug-in is registered.
  void Install(int browser_id, int64_t frame_id, bool main_frame, WebKitWebPage* page,
               JSCContext* main_world);
  // The frame's document went: its instances end.
  void Release(int64_t frame_id);

 private:
  // One document of a frame: calls from a document that has gone find
  // nothing.
  struct Document {
    int browser_id = 0;
    bool main_frame = false;
    // The page, for its top address when an element asks for its instance.
    std::shared_ptr<GWeakRef> page;
    std::set<int64_t> keys;
    // The document's delivery function; holds the context while the
    // document lives.
    JSCValue* deliver = nullptr;
  };

  EmbedElements() = default;

  bool Configured();
  // From the page's script.
  static double Create(const char* element_id, const char* mime, const char* attributes,
                       int width, int height, const char* url, gpointer document);
  static void Post(double key, const char* json, gpointer document);
  static void Box(double key, int x, int y, int width, int height, int scroll_x, int scroll_y,
                  double zoom, gboolean visible, gpointer document);
  void Deliver(int64_t document_id, int64_t key, const std::string& json);
  // The document with that instance; null when either has gone.
  Document* Find(int64_t document_id, int64_t key);

  bool configured_ = false;
  std::string mimes_;
  int64_t next_document_ = 1;
  std::map<int64_t, Document> documents_;
  // Frame id -> its current document.
  std::map<int64_t, int64_t> frames_;
};

}  // namespace cef_webkit
