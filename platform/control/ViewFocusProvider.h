// The browser framework tells the "views" command which of a window's
// browsers holds the keyboard focus. It is handed the window's views (as
// NSView pointers, the content view first) and answers the browser's id, or
// null when none of them holds it.
#pragma once

#include <json/json.h>

#include <functional>
#include <vector>

namespace platform {

using ViewFocusProvider = std::function<Json::Value(const std::vector<const void*>& views)>;

// Any thread; an empty provider removes it. Called on the main thread.
void SetViewFocusProvider(ViewFocusProvider provider);

}  // namespace platform
