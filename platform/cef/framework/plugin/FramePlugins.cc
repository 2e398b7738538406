/*
 * Makes, addresses and ends the plug-in instances of one document through PluginClient. Create
 * stores the element id with the key it gets back, Post finds the key by that id, and DestroyAll
 * hands back all keys.
 */
#include "framework/plugin/FramePlugins.h"

#include <cctype>
#include <climits>

#include "framework/browser/HtmlDocument.h"
#include "framework/plugin/PluginClient.h"

namespace cef_framework {

constexpr int FramePlugins::kDefaultWidth;
constexpr int FramePlugins::kDefaultHeight;

bool FramePlugins::IsPluginElement(const HtmlElement& element) {
  return (element.tag == "embed" || element.tag == "object") && !element.Attribute("type").empty();
}

int FramePlugins::SizeAttribute(const std::string& value, int fallback) {
  // Reading stops at the first character that is no digit: " 480px" gives 480, while "50%", "0"
  // and "wide" give the fallback.
  size_t i = 0;
  while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
  long result = 0;
  size_t digits = 0;
  while (i < value.size() && std::isdigit(static_cast<unsigned char>(value[i]))) {
    result = result * 10 + (value[i] - '0');
    // Tested after each digit, so the next multiplication by ten cannot overflow.
    if (result > INT_MAX / 16) return fallback;
    ++i;
    ++digits;
  }
  if (digits == 0 || result <= 0) return fallback;
  // A percentage has no box to be a share of here.
  if (i < value.size() && value[i] == '%') return fallback;
  return static_cast<int>(result);
}

void FramePlugins::Create(int browser_id, const HtmlElement& element, Deliver deliver) {
  PluginCreateMessage message;
  message.browser_id = browser_id;
  message.element_id = element.id();
  message.mime = element.Attribute("type");
  message.attributes = element.attributes;
  message.width = SizeAttribute(element.Attribute("width"), kDefaultWidth);
  message.height = SizeAttribute(element.Attribute("height"), kDefaultHeight);
  const std::string element_id = message.element_id;
  const int64_t key = PluginClient::Get().Create(
      message, [deliver, element_id](const std::string& json) { deliver(element_id, json); });
  // Key 0 means no instance was made; later posts to this element then find nothing.
  if (key != 0) instances_.emplace_back(element_id, key);
}

void FramePlugins::Post(const std::string& element_id, const std::string& json) {
  // Elements without an id are stored under an empty one, which must not match here.
  if (element_id.empty()) return;
  for (const auto& instance : instances_) {
    if (instance.first != element_id) continue;
    PluginClient::Get().Post(instance.second, json);
    return;
  }
}

void FramePlugins::DestroyAll() {
  std::vector<std::pair<std::string, int64_t>> instances;
  // Emptied before the calls, so a second run, as from the destructor, destroys nothing twice.
  instances.swap(instances_);
  for (const auto& instance : instances) PluginClient::Get().Destroy(instance.second);
}

}  // namespace cef_framework
