/*
 * Follows each engine download that starts in a known browser and reports it to that browser's
 * download handler. OnDownloadStarted attaches a DownloadItemImpl to the engine's object, and the
 * later signals get it back through ItemOf. The client is asked for a destination through a
 * callback that may answer later; Decide then picks the path and SetDestination passes it to the
 * engine. Progress, failure and completion all go through Report, which looks the browser up
 * afresh each time.
 */
#include "ui/Downloads.h"

#include <atomic>
#include <string>

#include "framework/FrameworkLog.h"
#include "framework/browser/FunctionTask.h"
#include "include/cef_download_handler.h"
#include "ui/BrowserList.h"
#include "ui/FileDialogs.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

using cef_framework::FrameworkLog;
using cef_framework::PostFunction;

namespace {

// Ids start at 1 and are shared by all browsers, so they are unique in the process.
std::atomic<uint32_t> g_next_id{1};

class DownloadItemImpl : public CefDownloadItem {
 public:
  DownloadItemImpl(WebKitDownload* download, int browser_id)
      : download_(WEBKIT_DOWNLOAD(g_object_ref(download))),
        browser_id_(browser_id),
        id_(g_next_id++) {
    // The address is copied once here, so GetURL keeps giving the one the download started with.
    WebKitURIRequest* request = webkit_download_get_request(download);
    const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
    url_ = uri ? uri : "";
  }

  bool IsValid() override { return true; }
  bool IsInProgress() override { return !complete_ && !canceled_; }
  bool IsComplete() override { return complete_; }
  bool IsCanceled() override { return canceled_; }
  int GetPercentComplete() override {
    const int64 total = GetTotalBytes();
    // Without a known length no share can be computed, so the answer is -1 until completion and
    // then 100. With one, 512 of 2048 bytes give 25.
    if (total <= 0) return complete_ ? 100 : -1;
    return static_cast<int>(GetReceivedBytes() * 100 / total);
  }
  int64 GetTotalBytes() override {
    WebKitURIResponse* response = webkit_download_get_response(download_);
    return response ? static_cast<int64>(webkit_uri_response_get_content_length(response)) : 0;
  }
  int64 GetReceivedBytes() override {
    return static_cast<int64>(webkit_download_get_received_data_length(download_));
  }
  uint32_t GetId() override { return id_; }
  CefString GetFullPath() override { return full_path_; }
  CefString GetURL() override { return url_; }
  CefString GetSuggestedFileName() override { return suggested_name_; }
  CefString GetMimeType() override {
    WebKitURIResponse* response = webkit_download_get_response(download_);
    const gchar* mime = response ? webkit_uri_response_get_mime_type(response) : nullptr;
    return std::string(mime ? mime : "");
  }

  WebKitDownload* download() const { return download_; }
  int browser_id() const { return browser_id_; }
  void set_suggested_name(const std::string& name) { suggested_name_ = name; }
  const std::string& suggested_name() const { return suggested_name_; }
  void set_full_path(const std::string& path) { full_path_ = path; }
  void set_complete() { complete_ = true; }
  void set_canceled() { canceled_ = true; }

 private:
  ~DownloadItemImpl() override { g_object_unref(download_); }

  WebKitDownload* const download_;
  const int browser_id_;
  const uint32_t id_;
  std::string url_;
  std::string suggested_name_;
  std::string full_path_;
  bool complete_ = false;
  bool canceled_ = false;

  IMPLEMENT_REFCOUNTING(DownloadItemImpl);
};

// Accepts a null browser, so callers can pass the result of Find directly even when the browser
// has gone.
CefRefPtr<CefDownloadHandler> HandlerOf(CefRefPtr<WebBrowser> browser) {
  CefRefPtr<CefClient> client = browser ? browser->live_client() : nullptr;
  return client ? client->GetDownloadHandler() : nullptr;
}

void Report(CefRefPtr<DownloadItemImpl> item);

class ItemCallbackImpl : public CefDownloadItemCallback {
 public:
  explicit ItemCallbackImpl(CefRefPtr<DownloadItemImpl> item) : item_(item) {}
  void Cancel() override {
    CefRefPtr<DownloadItemImpl> item = item_;
    // Moves the engine call to the UI thread. The task captures the item and not this callback, so
    // the callback may be released before it runs.
    PostFunction(TID_UI, [item] { webkit_download_cancel(item->download()); });
  }

 private:
  CefRefPtr<DownloadItemImpl> item_;
  IMPLEMENT_REFCOUNTING(ItemCallbackImpl);
};

void SetDestination(CefRefPtr<DownloadItemImpl> item, const std::string& path) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (uri == nullptr) {
    FrameworkLog::Write(
        LOGSEVERITY_ERROR, __FILE__, __LINE__,
        "download cancelled: not a file path: " + std::string(error ? error->message : ""));
    if (error) g_error_free(error);
    webkit_download_cancel(item->download());
    return;
  }
  item->set_full_path(path);
  webkit_download_set_destination(item->download(), uri);
  g_free(uri);
}

GtkWindow* WindowOf(int browser_id) {
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(browser_id);
  GtkWidget* overlay = browser ? browser->overlay() : nullptr;
  GtkWidget* toplevel = overlay ? gtk_widget_get_toplevel(overlay) : nullptr;
  // GTK returns the topmost ancestor even if it is not a window, hence the type check. Null means
  // that the dialog gets no parent.
  return toplevel && GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
}

// A given path is used as it is. With an empty path and no dialog, the suggested name goes into
// the user's download folder, or into the home folder if none is configured. Otherwise the save
// dialog decides, and dismissing it cancels the download.
void Decide(CefRefPtr<DownloadItemImpl> item, const std::string& path, bool show_dialog) {
  if (!path.empty()) {
    SetDestination(item, path);
    return;
  }
  if (!show_dialog) {
    const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    const std::string base = folder ? folder : g_get_home_dir();
    SetDestination(item, base + "/" + item->suggested_name());
    return;
  }
  FileDialogs::Save(WindowOf(item->browser_id()), item->suggested_name(),
                    [item](bool chosen, const std::string& chosen_path) {
                      if (chosen) {
                        SetDestination(item, chosen_path);
                      } else {
                        webkit_download_cancel(item->download());
                      }
                    });
}

class BeforeDownloadCallbackImpl : public CefBeforeDownloadCallback {
 public:
  explicit BeforeDownloadCallbackImpl(CefRefPtr<DownloadItemImpl> item) : item_(item) {}

  void Continue(const CefString& download_path, bool show_dialog) override {
    // Only the first call counts. The exchange is atomic, so two threads calling together cannot
    // both post a decision.
    if (used_.exchange(true)) return;
    CefRefPtr<DownloadItemImpl> item = item_;
    const std::string path = download_path.ToString();
    PostFunction(TID_UI, [item, path, show_dialog] { Decide(item, path, show_dialog); });
  }

 private:
  // A download nobody continued waits for ever otherwise.
  ~BeforeDownloadCallbackImpl() override {
    if (used_) return;
    // A separate reference for the task, since this object is gone by the time the task runs.
    CefRefPtr<DownloadItemImpl> item = item_;
    PostFunction(TID_UI, [item] { webkit_download_cancel(item->download()); });
  }

  CefRefPtr<DownloadItemImpl> item_;
  std::atomic<bool> used_{false};
  IMPLEMENT_REFCOUNTING(BeforeDownloadCallbackImpl);
};

// The item lives as long as its engine download: the download holds it.
constexpr char kItemKey[] = "vantir-download-item";

DownloadItemImpl* ItemOf(WebKitDownload* download) {
  return static_cast<DownloadItemImpl*>(g_object_get_data(G_OBJECT(download), kItemKey));
}

void Report(CefRefPtr<DownloadItemImpl> item) {
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(item->browser_id());
  CefRefPtr<CefDownloadHandler> handler = HandlerOf(browser);
  if (handler) handler->OnDownloadUpdated(browser.get(), item.get(), new ItemCallbackImpl(item));
}

// Returning TRUE tells the engine that the destination is taken care of, although it may be set
// only later, after the client calls Continue. Without a handler nobody could answer, so the
// download is cancelled.
gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested_filename, gpointer) {
  CefRefPtr<DownloadItemImpl> item = ItemOf(download);
  if (!item) return FALSE;
  // The name is the server's: only its last part names a file here.
  gchar* base = g_path_get_basename(suggested_filename ? suggested_filename : "download");
  // A suggestion of "dir/report.pdf" is kept as "report.pdf". Decide appends this name to a
  // folder, so it must not carry a path of its own.
  item->set_suggested_name(base);
  g_free(base);
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(item->browser_id());
  CefRefPtr<CefDownloadHandler> handler = HandlerOf(browser);
  if (!handler) {
    webkit_download_cancel(download);
    return TRUE;
  }
  handler->OnBeforeDownload(browser.get(), item.get(), item->suggested_name(),
                            new BeforeDownloadCallbackImpl(item));
  return TRUE;
}

void OnReceivedData(WebKitDownload* download, guint64, gpointer) {
  if (CefRefPtr<DownloadItemImpl> item = ItemOf(download)) Report(item);
}

// Cancelling also arrives here, as the engine reports it as a failure. Both therefore show up as
// canceled to the client.
void OnFailed(WebKitDownload* download, GError* error, gpointer) {
  CefRefPtr<DownloadItemImpl> item = ItemOf(download);
  if (!item) return;
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__,
                      "download of " + item->GetURL().ToString() +
                          " ended: " + std::string(error ? error->message : "failed"));
  item->set_canceled();
  Report(item);
}

void OnFinished(WebKitDownload* download, gpointer) {
  CefRefPtr<DownloadItemImpl> item = ItemOf(download);
  // The engine emits "finished" after "failed" as well, so without this check a failed download
  // would be marked complete and reported again.
  if (!item || item->IsCanceled()) return;
  item->set_complete();
  Report(item);
}

// Compares the view with that of each listed browser. The result is null for a download that
// belongs to no view, or to a view no listed browser owns.
CefRefPtr<WebBrowser> BrowserOfView(WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  for (const auto& browser : BrowserList::Get().All()) {
    if (browser->web_view() == view) return browser;
  }
  return nullptr;
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  CefRefPtr<WebBrowser> browser = BrowserOfView(webkit_download_get_web_view(download));
  if (!browser) {
    // Nobody to ask where it goes.
    webkit_download_cancel(download);
    return;
  }
  auto* item = new DownloadItemImpl(download, browser->GetIdentifier());
  // This reference belongs to the download's data slot, and the function given below releases it
  // when the slot is cleared.
  item->AddRef();
  g_object_set_data_full(G_OBJECT(download), kItemKey, item,
                         [](gpointer data) { static_cast<DownloadItemImpl*>(data)->Release(); });
  // Connected after the item is attached, because each of these handlers starts by fetching it.
  g_signal_connect(download, "decide-destination", G_CALLBACK(OnDecideDestination), nullptr);
  g_signal_connect(download, "received-data", G_CALLBACK(OnReceivedData), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(OnFailed), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(OnFinished), nullptr);
}

}  // namespace

void Downloads::Attach(WebKitWebContext* web_context) {
  g_signal_connect(web_context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

void Downloads::Detach(WebKitWebContext* web_context) {
  // Matches on the function and the null data, so both must stay the same as in Attach. Downloads
  // already started keep their own signal connections.
  g_signal_handlers_disconnect_by_func(web_context, reinterpret_cast<gpointer>(OnDownloadStarted),
                                       nullptr);
}

}  // namespace cef_webkit
