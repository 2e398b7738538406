// Scripts of the extension's own worlds in a page's frame: an installer that
// the page cannot see, handed a native function to report through.
#pragma once

#include <webkit2/webkit-web-extension.h>

#include <initializer_list>

namespace cef_webkit {

// Evaluates `script` in `frame`'s `world`; when it gives a function, calls it
// with a native function that runs `callback` (with `data`, then the
// arguments of `parameters`' types). `free_data` frees `data` when that
// function goes, or at once when nothing was installed.
void InstallWorldScript(WebKitFrame* frame, WebKitScriptWorld* world, const char* script,
                        GCallback callback, gpointer data, GDestroyNotify free_data,
                        std::initializer_list<GType> parameters);

// Evaluates `script` in `frame`'s `world`, if the frame has it.
void RunWorldScript(WebKitFrame* frame, WebKitScriptWorld* world, const char* script);

}  // namespace cef_webkit
