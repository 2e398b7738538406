// Printing to a PDF file through the engine's print operation, without its
// print dialog.
#include <sys/stat.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "framework/FrameworkLog.h"
#include "framework/browser/FunctionTask.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

namespace {

using cef_framework::FrameworkLog;
using cef_framework::PostFunction;

// The file backend's printer, which writes to the settings' output URI.
const char kFilePrinter[] = "Print to File";

// A file that this job wrote: an older one left at the path is no success.
bool WrittenSince(const std::string& path, time_t start) {
  // The path must be a regular file with content, so an empty file left by a broken job does not
  // count. Times are compared in whole seconds with >=, because a short job can finish within the
  // second it started.
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
         info.st_mtime >= start;
}

// One print job, from the operation's start to its "finished" signal.
struct PdfJob {
  CefRefPtr<CefPdfPrintCallback> callback;
  std::string path;
  time_t start = 0;
  bool failed = false;
};

// Only records and logs the failure. The engine emits "finished" after "failed", so the callback
// and the cleanup are left to OnPrintFinished; freeing the job here would leave that handler with
// a dangling pointer.
void OnPrintFailed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* job = static_cast<PdfJob*>(data);
  job->failed = true;
  FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                      std::string("printing to PDF failed: ") +
                          (error != nullptr ? error->message : "unknown error"));
}

void OnPrintFinished(WebKitPrintOperation* operation, gpointer data) {
  // Takes back ownership of the job that PrintToPDF allocated, so it is freed on return.
  std::unique_ptr<PdfJob> job(static_cast<PdfJob*>(data));
  // Both handlers were connected with the job as their data, so this one call removes them both
  // before the job goes away.
  g_signal_handlers_disconnect_by_data(operation, data);
  // Drops the reference PrintToPDF got on creating the operation and left in place while the job
  // ran.
  g_object_unref(operation);
  // The absence of an error is not enough: the file must also be there and be of this run.
  const bool ok = !job->failed && WrittenSince(job->path, job->start);
  if (job->callback) job->callback->OnPdfPrintFinished(job->path, ok);
}

GtkPrintSettings* PdfSettings(const std::string& absolute_path,
                              const CefPdfPrintSettings& settings) {
  GtkPrintSettings* print_settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(print_settings, kFilePrinter);
  gtk_print_settings_set(print_settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  // Gives null when the path cannot be made into a URI; the settings then carry no output URI.
  gchar* uri = g_filename_to_uri(absolute_path.c_str(), nullptr, nullptr);
  if (uri != nullptr) gtk_print_settings_set(print_settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  gtk_print_settings_set_orientation(
      print_settings, settings.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                         : GTK_PAGE_ORIENTATION_PORTRAIT);
  // The scale is passed on in percent, so a factor of 0.5 becomes 50. Zero or a negative factor
  // leaves the toolkit's default.
  if (settings.scale_factor > 0)
    gtk_print_settings_set_scale(print_settings, settings.scale_factor * 100.0);
  return print_settings;
}

// A custom paper when both sizes are given (micrometres).
GtkPageSetup* PdfPageSetup(const CefPdfPrintSettings& settings) {
  GtkPageSetup* setup = gtk_page_setup_new();
  gtk_page_setup_set_orientation(setup, settings.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE
                                                           : GTK_PAGE_ORIENTATION_PORTRAIT);
  // Micrometres become millimetres: 210000 by 297000 gives 210 by 297 mm, which is A4. If either
  // size is missing, the setup keeps its default paper.
  if (settings.page_width > 0 && settings.page_height > 0) {
    GtkPaperSize* paper = gtk_paper_size_new_custom(
        "custom", "custom", settings.page_width / 1000.0, settings.page_height / 1000.0,
        GTK_UNIT_MM);
    gtk_page_setup_set_paper_size(setup, paper);
    // The page setup keeps its own copy of the paper size.
    gtk_paper_size_free(paper);
  }
  return setup;
}

}  // namespace

void WebBrowser::PrintToPDF(const CefString& path, const CefPdfPrintSettings& settings,
                            CefRefPtr<CefPdfPrintCallback> callback) {
  // Holds the browser until the posted task has run; its view may be gone by then, which the task
  // checks first.
  CefRefPtr<WebBrowser> self(this);
  const std::string file = path.ToString();
  PostFunction(TID_UI, [self, file, settings, callback] {
    if (!self->web_view_ || file.empty()) {
      if (callback) callback->OnPdfPrintFinished(file, false);
      return;
    }
    // The output URI needs an absolute path; the callback gets the one asked.
    gchar* absolute = g_canonicalize_filename(file.c_str(), nullptr);
    WebKitPrintOperation* operation = webkit_print_operation_new(self->web_view_);
    GtkPrintSettings* print_settings = PdfSettings(absolute, settings);
    GtkPageSetup* setup = PdfPageSetup(settings);
    g_free(absolute);
    webkit_print_operation_set_print_settings(operation, print_settings);
    webkit_print_operation_set_page_setup(operation, setup);
    // The operation holds its own references to the settings and the page setup from here on.
    g_object_unref(print_settings);
    g_object_unref(setup);
    // The job keeps the path as it was asked for, and the start time is taken before printing
    // begins so that WrittenSince can compare against it.
    auto* job = new PdfJob{callback, file, time(nullptr)};
    g_signal_connect(operation, "failed", G_CALLBACK(OnPrintFailed), job);
    g_signal_connect(operation, "finished", G_CALLBACK(OnPrintFinished), job);
    // Called last, with both handlers connected, so that neither signal can be missed.
    webkit_print_operation_print(operation);
  });
}

}  // namespace cef_webkit
