/*
 * Opens a file dialog for a query from the "/dialogs" page and answers with the paths chosen. The
 * handler looks the query text up in a table, notes the mode in a shared state and passes the
 * framework a callback. When the dialog is dismissed, that callback stores the filter and path for
 * the next dialog and answers the page. Handler and callback both hold a reference to the state,
 * so a dismissal does not need the handler to be alive.
 */
#include "dialog_test.h"

#include <json/json.h>

#include "include/cef_browser.h"
#include "test_runner.h"

namespace client {
namespace dialog_test {

namespace {

const char kTestUrlPath[] = "/dialogs";
const char kFileOpenMessageName[] = "DialogTest.FileOpen";
const char kFileOpenMultipleMessageName[] = "DialogTest.FileOpenMultiple";
const char kFileOpenFolderMessageName[] = "DialogTest.FileOpenFolder";
const char kFileSaveMessageName[] = "DialogTest.FileSave";

// The folder entry carries no flag, so the code can compare a mode with FILE_DIALOG_OPEN_FOLDER
// directly. A flag added there would break those comparisons.
const struct {
  const char* message;
  int mode;
  const char* title;
} kDialogs[] = {
    {kFileOpenMessageName, FILE_DIALOG_OPEN, "My Open Dialog"},
    {kFileOpenMultipleMessageName, FILE_DIALOG_OPEN_MULTIPLE, "My Open Multiple Dialog"},
    {kFileOpenFolderMessageName, FILE_DIALOG_OPEN_FOLDER, "My Open Folder Dialog"},
    {kFileSaveMessageName, FILE_DIALOG_SAVE | FILE_DIALOG_OVERWRITEPROMPT_FLAG, "My Save Dialog"},
};

// An entry is a MIME type, an extension, or a description and its extensions parted by "|".
// last_filter_ is an index into this list, so reordering it changes what a remembered filter
// means.
const char* const kAcceptFilters[] = {
    "text/*", ".log", ".patch", "Document Files|.doc;.odt", "Image Files|.png;.jpg;.gif",
    "PDF Files|.pdf"};

// Where the next dialog starts: what the last one chose.
class SharedDialogState : public CefBaseRefCounted {
 public:
  int mode_ = FILE_DIALOG_OPEN;
  int last_filter_ = 0;
  CefString last_path_;
  bool in_progress_ = false;

 private:
  IMPLEMENT_REFCOUNTING(SharedDialogState);
};

class DialogCallback : public CefRunFileDialogCallback {
 public:
  DialogCallback(CefRefPtr<CefMessageRouterBrowserSide::Callback> callback,
                 CefRefPtr<SharedDialogState> state)
      : callback_(callback), state_(state) {}

  void OnFileDialogDismissed(int selected_accept_filter,
                             const std::vector<CefString>& file_paths) override {
    // callback_ and state_ are both cleared after the answer, so this test must come before state_
    // is used.
    if (!callback_) return;
    const bool folder = state_->mode_ == FILE_DIALOG_OPEN_FOLDER;
    // A cancelled dialog brings no paths: the remembered filter and path stay, and the page still
    // gets an answer, with an empty path.
    if (!file_paths.empty()) {
      // Folder dialogs run without filters, so their index would overwrite a meaningful one.
      if (!folder) state_->last_filter_ = selected_accept_filter;
      std::string last = file_paths[0].ToString();
      // The next folder dialog starts inside the chosen folder.
      if (folder && (last.empty() || last.back() != '/')) last += '/';
      state_->last_path_ = last;
    }
    std::vector<std::string> paths;
    for (const CefString& path : file_paths) paths.push_back(path.ToString());
    callback_->Success(GetDialogAnswer(paths));
    callback_ = nullptr;
    state_->in_progress_ = false;
    state_ = nullptr;
  }

 private:
  CefRefPtr<CefMessageRouterBrowserSide::Callback> callback_;
  CefRefPtr<SharedDialogState> state_;
  IMPLEMENT_REFCOUNTING(DialogCallback);
};

class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  // A text outside the table is taken and left unanswered.
  bool OnQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int64,
               const CefString& request, bool, CefRefPtr<Callback> callback) override {
    if (!frame || !test_runner::IsTestURL(frame->GetURL().ToString(), kTestUrlPath)) return false;
    if (!shared_state_) shared_state_ = new SharedDialogState();
    const std::string text = request.ToString();
    // The whole text must match, so "DialogTest.FileOpenMultiple" is not taken for
    // "DialogTest.FileOpen".
    for (const auto& dialog : kDialogs) {
      if (text == dialog.message) {
        Run(browser, dialog.mode, dialog.title, callback);
        break;
      }
    }
    return true;
  }

 private:
  void Run(CefRefPtr<CefBrowser> browser, int mode, const char* title,
           CefRefPtr<Callback> callback) {
    shared_state_->mode_ = mode;
    std::vector<CefString> filters;
    if (mode != FILE_DIALOG_OPEN_FOLDER) filters.assign(std::begin(kAcceptFilters), std::end(kAcceptFilters));
    shared_state_->in_progress_ = true;
    CefRefPtr<CefRunFileDialogCallback> dismissed = new DialogCallback(callback, shared_state_);
    // With no host to show a dialog, the callback is run by hand with no paths, so the query is
    // answered as if cancelled.
    if (!browser || !browser->GetHost()) {
      dismissed->OnFileDialogDismissed(0, {});
      return;
    }
    browser->GetHost()->RunFileDialog(static_cast<cef_file_dialog_mode_t>(mode), title,
                                      shared_state_->last_path_, filters,
                                      shared_state_->last_filter_, dismissed);
  }

  CefRefPtr<SharedDialogState> shared_state_;
};

}  // namespace

// The paths are joined before quoting, so the JSON escapes cover the whole text. No paths give
// "path":"".
std::string GetDialogAnswer(const std::vector<std::string>& paths) {
  std::string joined;
  for (const std::string& path : paths) {
    if (!joined.empty()) joined += '|';
    joined += path;
  }
  return "{\"code\":0,\"data\":{\"path\":" + Json::valueToQuotedString(joined.c_str()) + "}}";
}

void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  handlers.insert(new Handler());
}

}  // namespace dialog_test
}  // namespace client
