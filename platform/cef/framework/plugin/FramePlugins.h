// The plug-in instances of one frame document: one per <embed>/<object>
// element with a type, made as the document reaches the element and
// destroyed with the document. Renderer main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace cef_framework {

struct HtmlElement;

class FramePlugins {
 public:
  // A message from the instance of the element with this id.
  using Deliver = std::function<void(const std::string& element_id, const std::string& json)>;

  // Sizes of an element without usable width or height attributes.
  static constexpr int kDefaultWidth = 300;
  static constexpr int kDefaultHeight = 150;

  FramePlugins() = default;
  ~FramePlugins() { DestroyAll(); }

  static bool IsPluginElement(const HtmlElement& element);
  // A size attribute ("480", "480px"); `fallback` when missing or not a
  // positive number.
  static int SizeAttribute(const std::string& value, int fallback);

  void Create(int browser_id, const HtmlElement& element, Deliver deliver);
  // To the first instance whose element has this id.
  void Post(const std::string& element_id, const std::string& json);
  void DestroyAll();

 private:
  // (element id, client key), in document order.
  std::vector<std::pair<std::string, int64_t>> instances_;

  FramePlugins(const FramePlugins&) = delete;
  FramePlugins& operator=(const FramePlugins&) = delete;
};

}  // namespace cef_framework
