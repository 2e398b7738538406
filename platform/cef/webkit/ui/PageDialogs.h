// A page's alert, confirm and prompt as the program's modal alert: the
// window layer shows it, or answers it from the queue tests and the control
// socket fill, so a run never waits on a page's dialog. UI thread.
#pragma once

#include <webkit2/webkit2.h>

namespace cef_webkit {

class PageDialogs {
 public:
  // True when the dialog was answered; false leaves it to the engine.
  static bool Answer(WebKitScriptDialog* dialog);
};

}  // namespace cef_webkit
