// The browser framework tells the "windows" command which browser a window
// shows. It is handed the window's views (the content view first, then
// every view inside it, as NSView pointers) and answers an object with
// "browser" (the browser's id), "url" (its main frame's address) and
// "loading" (whether its main frame's load runs), or null when no browser
// of its own is among them.
#pragma once

#include <json/json.h>

#include <functional>
#include <vector>

namespace platform {

using WindowBrowserProvider = std::function<Json::Value(const std::vector<const void*>& views)>;

// Any thread; an empty provider removes it. Called on the main thread.
void SetWindowBrowserProvider(WindowBrowserProvider provider);

}  // namespace platform
