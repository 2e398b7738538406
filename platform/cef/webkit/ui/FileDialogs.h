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
    // After `path`, for a dialog that takes several files.
    std::vector<std::string> more_paths;
  };

  // A dialog a page's host asks for (the browser host's file dialog).
  struct Request {
    GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
    bool multiple = false;
    bool overwrite_prompt = false;
    std::string title;
    // A folder (ending in "/" or existing as one) or a file's path.
    std::string default_path;
    std::vector<std::string> filters;
    int selected_filter = 0;
  };
  // The chosen filter's index and the chosen paths; none when cancelled.
  using Choice = std::function<void(int filter, const std::vector<std::string>& paths)>;

  // Any thread.
  static void QueueAnswers(const std::vector<QueuedAnswer>& answers);
  static void ClearAnswers();

  // Asks where to save `suggested_name`, over `parent` when there is one.
  static void Save(GtkWindow* parent, const std::string& suggested_name, Answer answer);

  // A file chooser as `request` says; a queued answer keeps the filter.
  static void Choose(GtkWindow* parent, const Request& request, Choice choice);
};

}  // namespace cef_webkit
