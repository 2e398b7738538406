// The framework's own file dialogs (the download's save dialog). A queued
// answer, as tests and the control socket give them, answers the next
// dialog without showing it; otherwise the user's dialog answers, never
// blocking the main loop. Nobody at the screen and nothing queued: the
// dialog is cancelled. UI thread.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace cef_webkit {

class FileDialogs {
 public:
  // A path, or cancelled (`chosen` false).
  using Answer = std::function<void(bool chosen, const std::string& path)>;

  struct QueuedAnswer {
    bool chosen = false;
    std::string path;
  };

  // Any thread.
  static void QueueAnswers(const std::vector<QueuedAnswer>& answers);
  static void ClearAnswers();

  // Asks where to save `suggested_name`, over `parent` when there is one.
  static void Save(GtkWindow* parent, const std::string& suggested_name, Answer answer);
};

}  // namespace cef_webkit
