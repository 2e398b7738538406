// The browser host's file dialogs, as GTK file choosers over the browser's
// window.
#include "ui/FileDialogs.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

namespace {

// Turns the framework's dialog request into a FileDialogs::Request, opens the chooser over the
// browser's top-level window and hands the choice back to the client's callback. Opening one file
// and opening several share the default chooser action here; RunFileDialog tells them apart by the
// request's multiple flag.
GtkFileChooserAction ActionOf(int type) {
  switch (type) {
    case FILE_DIALOG_OPEN_FOLDER:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case FILE_DIALOG_SAVE:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    default:
      return GTK_FILE_CHOOSER_ACTION_OPEN;
  }
}

}  // namespace

void WebBrowser::RunFileDialog(FileDialogMode mode, const CefString& title,
                               const CefString& default_file_path,
                               const std::vector<CefString>& accept_filters,
                               int selected_accept_filter,
                               CefRefPtr<CefRunFileDialogCallback> callback) {
  FileDialogs::Request request;
  // The mode carries the dialog type and flag bits together, so the type is masked out before it
  // is compared.
  const int type = mode & FILE_DIALOG_TYPE_MASK;
  request.action = ActionOf(type);
  request.multiple = type == FILE_DIALOG_OPEN_MULTIPLE;
  request.overwrite_prompt = (mode & FILE_DIALOG_OVERWRITEPROMPT_FLAG) != 0;
  request.title = title.ToString();
  request.default_path = default_file_path.ToString();
  for (const CefString& filter : accept_filters) request.filters.push_back(filter.ToString());
  request.selected_filter = selected_accept_filter;
  GtkWidget* toplevel = overlay_ ? gtk_widget_get_toplevel(overlay_) : nullptr;
  // For a widget outside any window GTK returns its topmost ancestor, which need not be a window,
  // so the type is checked before the cast. The chooser then has no parent.
  GtkWindow* parent = toplevel && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  FileDialogs::Choose(parent, request,
                      [callback](int filter, const std::vector<std::string>& paths) {
                        if (!callback) return;
                        std::vector<CefString> chosen(paths.begin(), paths.end());
                        callback->OnFileDialogDismissed(filter, chosen);
                      });
}

}  // namespace cef_webkit
