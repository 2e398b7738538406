/*
 * Answers file dialogs from a queue, by cancelling, or through GTK's native chooser, tried in that
 * order by both Choose and Save. The first two run the callback before the method returns; the
 * chooser returns at once and its response handler runs the callback later from the main loop.
 * State needed until then lives in a heap object that the handler deletes together with the
 * dialog's reference. The queue has its own lock and may be filled from another thread.
 */
#include "ui/FileDialogs.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "framework/FrameworkLog.h"

namespace cef_webkit {

namespace {

struct Queue {
  std::mutex lock;
  std::deque<FileDialogs::QueuedAnswer> answers;
  // Answers were queued once: the process is driven, nobody answers.
  bool driven = false;
};

Queue& GetQueue() {
  static Queue* queue = new Queue;
  return *queue;
}

// Reports driven even when it returns false, which lets the caller cancel rather than show a
// dialog. The lock is released before the caller runs its callback, so that callback may queue
// more answers without deadlock.
bool TakeAnswer(FileDialogs::QueuedAnswer* answer, bool* driven) {
  Queue& queue = GetQueue();
  std::lock_guard<std::mutex> guard(queue.lock);
  *driven = queue.driven;
  if (queue.answers.empty()) return false;
  *answer = queue.answers.front();
  queue.answers.pop_front();
  return true;
}

bool Unattended() {
  // Only the exact value "1" counts, and it is read anew for each dialog that finds no queued
  // answer.
  const char* value = std::getenv("PLATFORM_UNATTENDED");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

struct PendingDialog {
  FileDialogs::Answer answer;
};

void OnResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingDialog*>(data);
  std::string path;
  if (response == GTK_RESPONSE_ACCEPT) {
    gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    // The chooser gives null when the choice has no local path; path then stays empty and the
    // answer is a cancellation.
    if (file != nullptr) path = file;
    g_free(file);
  }
  pending->answer(!path.empty(), path);
  delete pending;
  // Releases the reference from gtk_file_chooser_native_new; closing a native dialog does not free
  // it.
  g_object_unref(dialog);
}

// A page's filter as a GTK one: a MIME type, an extension, or a
// description with extensions ("Images|.png;.jpg").
GtkFileFilter* MakeFilter(const std::string& text) {
  GtkFileFilter* filter = gtk_file_filter_new();
  const size_t bar = text.find('|');
  const std::string patterns = bar == std::string::npos ? text : text.substr(bar + 1);
  gtk_file_filter_set_name(filter, (bar == std::string::npos ? text : text.substr(0, bar)).c_str());
  size_t start = 0;
  // For "Images|.png;.jpg" the name is "Images" and the patterns ".png;.jpg" give "*.png" and then
  // "*.jpg"; start goes 0, 5, 10 and passes the length 9, ending the loop. Without a bar the whole
  // text is both name and pattern. A piece with neither a leading dot nor a slash is skipped.
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    const std::string pattern = patterns.substr(start, end - start);
    if (!pattern.empty() && pattern[0] == '.')
      gtk_file_filter_add_pattern(filter, ("*" + pattern).c_str());
    else if (pattern.find('/') != std::string::npos)
      gtk_file_filter_add_mime_type(filter, pattern.c_str());
    start = end + 1;
  }
  return filter;
}

struct PendingChoice {
  FileDialogs::Choice choice;
  std::vector<GtkFileFilter*> filters;
  int selected_filter = 0;
};

void OnChoiceResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<PendingChoice*>(data);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  std::vector<std::string> paths;
  // Begins as the requested filter, which is what a cancelled dialog reports back.
  int filter = pending->selected_filter;
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    for (GSList* item = files; item != nullptr; item = item->next) {
      paths.push_back(static_cast<const char*>(item->data));
      // Each name and the list itself are separate allocations owned by this function.
      g_free(item->data);
    }
    g_slist_free(files);
    GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
    for (size_t i = 0; i < pending->filters.size(); ++i) {
      // Compares by pointer, which works because pending holds references to the same filter
      // objects the chooser was given. No match keeps the requested index.
      if (pending->filters[i] == chosen) filter = static_cast<int>(i);
    }
  }
  pending->choice(filter, paths);
  for (GtkFileFilter* item : pending->filters) g_object_unref(item);
  delete pending;
  g_object_unref(dialog);
}

void StartAt(GtkFileChooser* chooser, const FileDialogs::Request& request) {
  const std::string& path = request.default_path;
  if (path.empty()) return;
  // A trailing slash marks a folder even when none exists at that path.
  if (path.back() == '/' || g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  if (request.action != GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_filename(chooser, path.c_str());
    return;
  }
  // A file to save may not exist yet, so folder and name are set apart: "/home/u/a.txt" gives
  // "/home/u" and "a.txt".
  gchar* folder = g_path_get_dirname(path.c_str());
  gchar* name = g_path_get_basename(path.c_str());
  gtk_file_chooser_set_current_folder(chooser, folder);
  gtk_file_chooser_set_current_name(chooser, name);
  g_free(folder);
  g_free(name);
}

}  // namespace

void FileDialogs::Choose(GtkWindow* parent, const Request& request, Choice choice) {
  QueuedAnswer queued;
  bool driven = false;
  if (TakeAnswer(&queued, &driven)) {
    std::vector<std::string> paths;
    if (queued.chosen) {
      paths.push_back(queued.path);
      // A dialog for one file takes the first only.
      if (request.multiple)
        paths.insert(paths.end(), queued.more_paths.begin(), queued.more_paths.end());
    }
    choice(request.selected_filter, paths);
    return;
  }
  if (driven || Unattended()) {
    cef_framework::FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                                       "file dialog cancelled: nobody to answer it");
    choice(request.selected_filter, {});
    return;
  }
  const bool save = request.action == GTK_FILE_CHOOSER_ACTION_SAVE;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      request.title.c_str(), parent, request.action, save ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, request.multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.overwrite_prompt);
  auto* pending = new PendingChoice{std::move(choice), {}, request.selected_filter};
  for (const std::string& text : request.filters) {
    GtkFileFilter* filter = MakeFilter(text);
    // A new filter has a floating reference; sinking it gives pending one of its own, released in
    // OnChoiceResponse, beside the chooser's.
    g_object_ref_sink(filter);
    pending->filters.push_back(filter);
    gtk_file_chooser_add_filter(chooser, filter);
  }
  // An index outside the list preselects nothing, yet is still reported back if no other filter is
  // matched.
  if (request.selected_filter >= 0 &&
      static_cast<size_t>(request.selected_filter) < pending->filters.size())
    gtk_file_chooser_set_filter(chooser, pending->filters[request.selected_filter]);
  StartAt(chooser, request);
  g_signal_connect(dialog, "response", G_CALLBACK(OnChoiceResponse), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void FileDialogs::QueueAnswers(const std::vector<QueuedAnswer>& answers) {
  Queue& queue = GetQueue();
  std::lock_guard<std::mutex> guard(queue.lock);
  // Set even for an empty list, which makes dialogs cancel from then on instead of appearing.
  queue.driven = true;
  queue.answers.insert(queue.answers.end(), answers.begin(), answers.end());
}

void FileDialogs::ClearAnswers() {
  Queue& queue = GetQueue();
  std::lock_guard<std::mutex> guard(queue.lock);
  // Leaves driven as it is, so after clearing, a dialog is cancelled rather than shown to a user.
  queue.answers.clear();
}

void FileDialogs::Save(GtkWindow* parent, const std::string& suggested_name, Answer answer) {
  QueuedAnswer queued;
  bool driven = false;
  if (TakeAnswer(&queued, &driven)) {
    // A save takes one path, so more_paths is ignored.
    answer(queued.chosen, queued.path);
    return;
  }
  if (driven || Unattended()) {
    cef_framework::FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                                       "save dialog cancelled: nobody to answer it");
    answer(false, std::string());
    return;
  }
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      "Save File", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  // Unlike Choose, where the request decides, saving here asks before replacing an existing file.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested_name.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse),
                   new PendingDialog{std::move(answer)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace cef_webkit
