/*
 * Runs the trace and PDF commands as chains of callbacks on the UI thread. Each saving command
 * creates a client object that opens a save dialog, receives the chosen path, starts the writing
 * with itself as the next callback, and finally shows an alert in the browser. The framework's
 * references keep the client alive between these steps.
 */
#include "TestFileCommands.h"

#include <string>
#include <vector>

#include "MainContext.h"
#include "test_runner.h"
#include "include/base/cef_bind.h"
#include "include/cef_task.h"
#include "include/cef_trace.h"
#include "include/wrapper/cef_closure_task.h"

namespace client {
namespace test_runner {

namespace {

// Combining the mode with the overwrite flag gives an integer, hence the cast back to the enum.
const cef_file_dialog_mode_t kSaveMode =
    static_cast<cef_file_dialog_mode_t>(FILE_DIALOG_SAVE | FILE_DIALOG_OVERWRITEPROMPT_FLAG);

// Where the save dialog starts: the download path of `name`, else the name.
std::string DefaultPath(const std::string& name) {
  MainContext* context = MainContext::Get();
  // Without a context or a download path, the dialog still gets the bare file name.
  const std::string path = context ? context->GetDownloadPath(name) : std::string();
  return path.empty() ? name : path;
}

// Both clients live in the framework's hands only: first as the dialog's
// callback, then as the trace's or the print's.
class TraceClient : public CefEndTracingCallback, public CefRunFileDialogCallback {
 public:
  explicit TraceClient(CefRefPtr<CefBrowser> browser) : browser_(browser) {}

  void RunDialog() {
    static const char kDefaultFileName[] = "trace.txt";
    // Passing this hands the framework a reference, which keeps the client alive after EndTracing
    // has returned.
    browser_->GetHost()->RunFileDialog(kSaveMode, CefString(), DefaultPath(kDefaultFileName),
                                       std::vector<CefString>(), 0, this);
  }

  void OnFileDialogDismissed(int, const std::vector<CefString>& file_paths) override {
    // No path means the dialog was cancelled. Tracing must stop all the same, or it would go on
    // running; with no callback, no alert follows.
    if (file_paths.empty()) {
      CefEndTracing(CefString(), nullptr);
      return;
    }
    // The same object now waits for the trace to be written, and OnEndTracingComplete reports the
    // file.
    CefEndTracing(file_paths[0], this);
  }

  void OnEndTracingComplete(const CefString& tracing_file) override {
    Alert(browser_, "File \"" + tracing_file.ToString() + "\" saved successfully.");
  }

 private:
  const CefRefPtr<CefBrowser> browser_;
  IMPLEMENT_REFCOUNTING(TraceClient);
};

class PdfClient : public CefPdfPrintCallback, public CefRunFileDialogCallback {
 public:
  explicit PdfClient(CefRefPtr<CefBrowser> browser) : browser_(browser) {}

  void RunDialog() {
    static const char kDefaultFileName[] = "output.pdf";
    std::vector<CefString> accept_filters;
    accept_filters.push_back(".pdf");
    browser_->GetHost()->RunFileDialog(kSaveMode, CefString(), DefaultPath(kDefaultFileName),
                                       accept_filters, 0, this);
  }

  void OnFileDialogDismissed(int, const std::vector<CefString>& file_paths) override {
    // When cancelled, nothing has been started that needs stopping, unlike with a trace.
    if (file_paths.empty()) return;
    CefPdfPrintSettings settings;
    settings.header_footer_enabled = true;
    settings.header_footer_url = browser_->GetMainFrame()->GetURL();
    browser_->GetHost()->PrintToPDF(file_paths[0], settings, this);
  }

  void OnPdfPrintFinished(const CefString& path, bool ok) override {
    // This callback carries a result, so a failed print is reported too.
    Alert(browser_, "File \"" + path.ToString() + "\" " +
                        (ok ? "saved successfully." : "failed to save."));
  }

 private:
  const CefRefPtr<CefBrowser> browser_;
  IMPLEMENT_REFCOUNTING(PdfClient);
};

}  // namespace

void BeginTracing(CefRefPtr<CefBrowser> browser) {
  // On another thread the function posts itself with the same argument and returns; the second run
  // passes this test.
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::Bind(&BeginTracing, browser));
    return;
  }
  // No callback is given, so nothing here is told when tracing has begun.
  CefBeginTracing(CefString(), nullptr);
}

void EndTracing(CefRefPtr<CefBrowser> browser) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::Bind(&EndTracing, browser));
    return;
  }
  // The local reference holds the count above zero while RunDialog passes this along; without it,
  // a temporary reference could delete the client in mid-call.
  CefRefPtr<TraceClient> client(new TraceClient(browser));
  client->RunDialog();
}

void PrintToPDF(CefRefPtr<CefBrowser> browser) {
  if (!CefCurrentlyOn(TID_UI)) {
    CefPostTask(TID_UI, base::Bind(&PrintToPDF, browser));
    return;
  }
  CefRefPtr<PdfClient> client(new PdfClient(browser));
  client->RunDialog();
}

}  // namespace test_runner
}  // namespace client
