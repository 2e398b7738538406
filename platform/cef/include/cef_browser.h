// Browsers and their hosts. A browser exists in the browser process and,
// while its renderer lives, as a mirror with the same identifier in it.
#pragma once

#include <vector>

#include "include/cef_base.h"
#include "include/cef_drag_data.h"
#include "include/cef_extension.h"
#include "include/cef_frame.h"
#include "include/cef_navigation_entry.h"
#include "include/cef_process_message.h"
#include "include/cef_request_context.h"
#include "include/cef_values.h"
#include "include/internal/cef_types_osr.h"
#include "include/internal/cef_window_info.h"

class CefBrowserHost;
class CefClient;

// Told once, on the UI thread, how a file dialog ended: the chosen accept
// filter's index and the chosen paths (none when cancelled).
class CefRunFileDialogCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnFileDialogDismissed(int selected_accept_filter,
                                     const std::vector<CefString>& file_paths) = 0;
};

// Page to PDF. Sizes in micrometres (0: the engine's default page), margins
// in points. The engine prints no header or footer of its own.
struct CefPdfPrintSettings {
  CefString header_footer_title;
  CefString header_footer_url;
  int page_width = 0;
  int page_height = 0;
  double scale_factor = 0;
  bool landscape = false;
  bool backgrounds_enabled = false;
  bool header_footer_enabled = false;
  bool selection_only = false;
};

// The end of PrintToPDF, on the UI thread.
class CefPdfPrintCallback : public virtual CefBaseRefCounted {
 public:
  virtual void OnPdfPrintFinished(const CefString& path, bool ok) = 0;
};

class CefBrowser : public virtual CefBaseRefCounted {
 public:
  // Browser process only; null in the renderer.
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  // From 1 up, unique in the browser process; the same number in the renderer.
  virtual int GetIdentifier() = 0;
  virtual bool IsSame(CefRefPtr<CefBrowser> that) = 0;
  virtual bool IsPopup() = 0;
  virtual bool HasDocument() = 0;

  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  virtual CefRefPtr<CefFrame> GetFocusedFrame() = 0;
  // Null when there is no such frame.
  virtual CefRefPtr<CefFrame> GetFrame(int64 identifier) = 0;
  virtual CefRefPtr<CefFrame> GetFrame(const CefString& name) = 0;
  virtual size_t GetFrameCount() = 0;
  virtual void GetFrameIdentifiers(std::vector<int64>& identifiers) = 0;
  virtual void GetFrameNames(std::vector<CefString>& names) = 0;

  virtual bool CanGoBack() = 0;
  virtual bool CanGoForward() = 0;
  virtual void GoBack() = 0;
  virtual void GoForward() = 0;
  virtual bool IsLoading() = 0;
  virtual void Reload() = 0;
  virtual void StopLoad() = 0;

  // Browser process: any thread, target PID_RENDERER. Renderer: main thread,
  // target PID_BROWSER. The message is sent as it is now and becomes
  // read-only. False when the other side is gone or the message is invalid.
  virtual bool SendProcessMessage(CefProcessId target_process,
                                  CefRefPtr<CefProcessMessage> message) = 0;
};

class CefBrowserHost : public virtual CefBaseRefCounted {
 public:
  // Any thread. Starts the browser and its renderer process; OnAfterCreated
  // follows later on the UI thread. False when the framework is not running.
  static bool CreateBrowser(const CefWindowInfo& window_info, CefRefPtr<CefClient> client,
                            const CefString& url, const CefBrowserSettings& settings,
                            CefRefPtr<CefDictionaryValue> extra_info,
                            CefRefPtr<CefRequestContext> request_context);
  // UI thread. The same, returning the browser after OnAfterCreated ran;
  // null off the UI thread or when the framework is not running.
  static CefRefPtr<CefBrowser> CreateBrowserSync(const CefWindowInfo& window_info,
                                                 CefRefPtr<CefClient> client,
                                                 const CefString& url,
                                                 const CefBrowserSettings& settings,
                                                 CefRefPtr<CefDictionaryValue> extra_info,
                                                 CefRefPtr<CefRequestContext> request_context);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  // Any thread. DoClose is asked first unless `force_close`; when it returns
  // false the framework closes the browser: OnBeforeClose, then the renderer
  // process ends.
  virtual void CloseBrowser(bool force_close) = 0;
  // UI thread. True when the browser closed (or was closing) at once.
  virtual bool TryCloseBrowser() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual CefRefPtr<CefRequestContext> GetRequestContext() = 0;
  // The browser's view; null for windowless browsers.
  virtual CefWindowHandle GetWindowHandle() = 0;
  virtual void SetFocus(bool focus) = 0;
  virtual double GetZoomLevel() = 0;
  virtual void SetZoomLevel(double zoom_level) = 0;
  virtual void WasHidden(bool hidden) = 0;
  virtual bool IsWindowRenderingDisabled() = 0;
  // UI thread. While disabled, the page cannot change the mouse cursor.
  virtual void SetMouseCursorChangeDisabled(bool disabled) = 0;
  virtual bool IsMouseCursorChangeDisabled() = 0;
  // Whether assistive tools see the page; the system is told of each change.
  virtual void SetAccessibilityState(cef_state_t accessibility_state) = 0;
  // UI thread. While enabled, the page's preferred size within the bounds is
  // reported to the display handler's OnAutoResize.
  virtual void SetAutoResizeEnabled(bool enabled, const CefSize& min_size,
                                    const CefSize& max_size) = 0;
  // The extension this browser hosts; null for an ordinary page.
  // Any thread. Page audio off or on again; the page goes on playing.
  virtual void SetAudioMuted(bool /*mute*/) {}
  virtual bool IsAudioMuted() { return false; }
  // Any thread. The engine's print dialog for the page.
  virtual void Print() {}
  virtual CefRefPtr<CefExtension> GetExtension() = 0;

  // Windowless browsers (any thread; the work runs on the UI thread). A
  // windowed browser ignores them.
  // The view's size or scale factor changed: the render handler is asked again.
  virtual void WasResized() {}
  virtual void NotifyScreenInfoChanged() {}
  // Paints the whole element again.
  virtual void Invalidate(cef_paint_element_type_t /*type*/) {}
  virtual void SendKeyEvent(const CefKeyEvent& /*event*/) {}
  virtual void SendMouseClickEvent(const CefMouseEvent& /*event*/,
                                   cef_mouse_button_type_t /*type*/, bool /*mouseUp*/,
                                   int /*clickCount*/) {}
  virtual void SendMouseMoveEvent(const CefMouseEvent& /*event*/, bool /*mouseLeave*/) {}
  virtual void SendMouseWheelEvent(const CefMouseEvent& /*event*/, int /*deltaX*/,
                                   int /*deltaY*/) {}
  virtual void SendTouchEvent(const CefTouchEvent& /*event*/) {}
  virtual void SendFocusEvent(bool /*setFocus*/) {}
  // Input-method text; a range of (-1, -1) is none.
  virtual void ImeSetComposition(const CefString& /*text*/,
                                 const std::vector<CefCompositionUnderline>& /*underlines*/,
                                 const CefRange& /*replacement_range*/,
                                 const CefRange& /*selection_range*/) {}
  virtual void ImeCommitText(const CefString& /*text*/, const CefRange& /*replacement_range*/,
                             int /*relative_cursor_pos*/) {}
  virtual void ImeFinishComposingText(bool /*keep_selection*/) {}
  virtual void ImeCancelComposition() {}
  // Developer tools. Any thread. Without developer tools yet, the framework
  // creates their browser with `client` in the place `window_info` names;
  // with them, it brings them forward. A point that is not empty asks to
  // inspect the element there. A browser without developer tools ignores
  // these.
  virtual void ShowDevTools(const CefWindowInfo& /*window_info*/, CefRefPtr<CefClient> /*client*/,
                            const CefBrowserSettings& /*settings*/,
                            const CefPoint& /*inspect_element_at*/) {}
  virtual void CloseDevTools() {}
  virtual bool HasDevTools() { return false; }
  // UI thread. The entry of the page shown now; null before the first.
  virtual CefRefPtr<CefNavigationEntry> GetVisibleNavigationEntry() { return nullptr; }

  typedef cef_file_dialog_mode_t FileDialogMode;
  // UI thread. Opens a file dialog and returns at once; `callback` is told
  // later. Filters are MIME types ("text/*"), extensions (".log"), or a
  // description and extensions ("Images|.png;.jpg"). A host without
  // dialogs cancels.
  virtual void RunFileDialog(FileDialogMode /*mode*/, const CefString& /*title*/,
                             const CefString& /*default_file_path*/,
                             const std::vector<CefString>& /*accept_filters*/,
                             int selected_accept_filter,
                             CefRefPtr<CefRunFileDialogCallback> callback) {
    if (callback) callback->OnFileDialogDismissed(selected_accept_filter, {});
  }
  // Any thread. Prints the page to the PDF file `path`; `callback` follows
  // on the UI thread once, ok false when no file was written.
  virtual void PrintToPDF(const CefString& path, const CefPdfPrintSettings& /*settings*/,
                          CefRefPtr<CefPdfPrintCallback> callback) {
    if (callback) callback->OnPdfPrintFinished(path, false);
  }
  // Frames per second of a windowless browser (windowed: 0 and ignored).
  virtual int GetWindowlessFrameRate() { return 0; }
  virtual void SetWindowlessFrameRate(int /*frame_rate*/) {}

  // Drags of a windowless browser (UI thread; a windowed browser ignores
  // them). Points are in the view's coordinates.
  typedef cef_drag_operations_mask_t DragOperationsMask;
  // A drag from outside the page (or the page's own drag coming back) enters
  // the view, moves over it, leaves it or is dropped.
  virtual void DragTargetDragEnter(CefRefPtr<CefDragData> /*drag_data*/,
                                   const CefMouseEvent& /*event*/,
                                   DragOperationsMask /*allowed_ops*/) {}
  virtual void DragTargetDragOver(const CefMouseEvent& /*event*/,
                                  DragOperationsMask /*allowed_ops*/) {}
  virtual void DragTargetDragLeave() {}
  virtual void DragTargetDrop(const CefMouseEvent& /*event*/) {}
  // The drag the page started through StartDragging ended at x, y with `op`;
  // then the platform's drag is over.
  virtual void DragSourceEndedAt(int /*x*/, int /*y*/, DragOperationsMask /*op*/) {}
  virtual void DragSourceSystemDragEnded() {}
};
