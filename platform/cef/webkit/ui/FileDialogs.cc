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
    if (file != nullptr) path = file;
    g_free(file);
  }
  pending->answer(!path.empty(), path);
  delete pending;
  g_object_unref(dialog);
}

}  // namespace

void FileDialogs::QueueAnswers(const std::vector<QueuedAnswer>& answers) {
  Queue& queue = GetQueue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.driven = true;
  queue.answers.insert(queue.answers.end(), answers.begin(), answers.end());
}

void FileDialogs::ClearAnswers() {
  Queue& queue = GetQueue();
  std::lock_guard<std::mutex> guard(queue.lock);
  queue.answers.clear();
}

void FileDialogs::Save(GtkWindow* parent, const std::string& suggested_name, Answer answer) {
  QueuedAnswer queued;
  bool driven = false;
  if (TakeAnswer(&queued, &driven)) {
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
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested_name.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(OnResponse),
                   new PendingDialog{std::move(answer)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace cef_webkit
