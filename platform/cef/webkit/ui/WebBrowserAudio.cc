// A browser's page audio: the web process's tap blocks become the audio
// handler's streams (PageAudioStreams), and pages may be let to play
// without a gesture.
#include <cstring>
#include <string>
#include <vector>

#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

namespace {

const char kAutoplaySwitch[] = "autoplay-policy";
const char kNoGestureRequired[] = "no-user-gesture-required";

CefRefPtr<CefAudioHandler> AudioHandlerOf(CefRefPtr<CefClient> client) {
  return client ? client->GetAudioHandler() : nullptr;
}

}  // namespace

WebKitWebsitePolicies* WebBrowser::AutoplayPolicies() {
  CefRefPtr<cef_framework::CommandLineImpl> line =
      cef_framework::FrameworkContext::Get().global_command_line().Get();
  if (!line || line->GetSwitchValue(kAutoplaySwitch).ToString() != kNoGestureRequired) {
    return nullptr;
  }
  return webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
}

void WebBrowser::OnPageAudio(GVariant* parameters) {
  const gchar* event = nullptr;
  gint32 key = 0;
  gint32 sample_rate = 0;
  gint32 channels = 0;
  GVariant* bytes = nullptr;
  g_variant_get(parameters, "(&siii@ay)", &event, &key, &sample_rate, &channels, &bytes);
  CefRefPtr<CefAudioHandler> handler = AudioHandlerOf(LiveClient());
  if (std::strcmp(event, "open") == 0) {
    audio_.Open(handler, this, key, sample_rate, channels);
  } else if (std::strcmp(event, "data") == 0) {
    gsize size = 0;
    const void* data = g_variant_get_fixed_array(bytes, &size, 1);
    // Copied out: the variant's bytes need not be aligned for floats.
    std::vector<float> planar(size / sizeof(float));
    if (!planar.empty() && size % sizeof(float) == 0) {
      std::memcpy(planar.data(), data, size);
      audio_.Push(handler, this, key, planar.data(), planar.size());
    }
  } else if (std::strcmp(event, "close") == 0) {
    audio_.Close(handler, this, key);
  }
  g_variant_unref(bytes);
}

void WebBrowser::EndPageAudio() {
  if (audio_.open_streams() == 0) return;
  CefRefPtr<CefClient> client;
  {
    // Also while closing: the handler hears the ends before OnBeforeClose.
    std::lock_guard<std::mutex> guard(lock_);
    if (life_ != Life::kClosed) client = client_;
  }
  audio_.CloseAll(AudioHandlerOf(client), this);
}

}  // namespace cef_webkit
