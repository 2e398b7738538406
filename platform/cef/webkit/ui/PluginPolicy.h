// The framework's plug-in policy: before an embed gets its instance, the
// handler of its browser's request context may change the default policy
// (OnBeforePluginLoad). The default lets every registered plug-in load;
// "detect important content" loads too, as this framework holds back no
// plug-in content for a click. Block and disable leave the embed empty.
#pragma once

#include "framework/plugin/PluginBroker.h"
#include "include/internal/cef_types_browser.h"

namespace cef_webkit {

class PluginPolicy : public cef_framework::PluginPolicy {
 public:
  static constexpr cef_plugin_policy_t kDefaultPolicy = PLUGIN_POLICY_ALLOW;

  static PluginPolicy& Get();
  // Whether an instance is made under `policy`.
  static bool Loads(cef_plugin_policy_t policy);

  // IO thread.
  bool Allows(const cef_framework::PluginCreateMessage& embed,
              const cef_framework::PluginRegistration& plugin) override;

 private:
  PluginPolicy() = default;
};

}  // namespace cef_webkit
