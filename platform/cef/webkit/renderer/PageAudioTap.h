// Taps what a frame's page plays, in the web process: every media element
// and every audio context of the page's own scripts gets a stream, started
// and ended as it plays, pauses and ends, whose sample blocks go to the
// browser's view as user messages (messages::kAudio).
#pragma once

#include <webkit2/webkit-web-extension.h>

namespace cef_webkit {

// Installs the tap into the frame's page world; before any of the page's
// scripts runs, so the hooks see every node it connects.
void InstallPageAudioTap(WebKitWebPage* page, WebKitFrame* frame);

}  // namespace cef_webkit
