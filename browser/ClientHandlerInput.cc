// What the client handler does for the user's input: the two developer keys,
// the administrator's context menu, downloads, drags and focus.
#include "ClientHandler.h"
#include "ClientSwitches.h"
#include "MainContext.h"
#include "RootWindowManager.h"
#include "Utility.h"
#include "easylogging++.h"
#include "include/base/cef_bind.h"
#include "include/cef_command_line.h"
#include "include/wrapper/cef_closure_task.h"
#include "test_runner.h"

namespace client {

namespace {

// Ids count up from the start of the range the framework leaves to applications. The three radio
// ids must stay consecutive and in this order, because the menu code converts between id and radio
// index by adding or subtracting the first one.
enum ClientMenuIds {
  CLIENT_ID_SHOW_DEVTOOLS = MENU_ID_USER_FIRST,
  CLIENT_ID_CLOSE_DEVTOOLS,
  CLIENT_ID_INSPECT_ELEMENT,
  CLIENT_ID_SHOW_SSL_INFO,
  CLIENT_ID_TESTMENU_SUBMENU,
  CLIENT_ID_TESTMENU_CHECKITEM,
  CLIENT_ID_TESTMENU_RADIOITEM1,
  CLIENT_ID_TESTMENU_RADIOITEM2,
  CLIENT_ID_TESTMENU_RADIOITEM3,
};

constexpr int kVkeyF11 = 0x7A;
constexpr int kVkeyF12 = 0x7B;
// Shift, Control and Option, and nothing else (no Caps Lock, no Command).
constexpr uint32_t kDeveloperModifiers =
    EVENTFLAG_SHIFT_DOWN | EVENTFLAG_CONTROL_DOWN | EVENTFLAG_ALT_DOWN;

const char kWebRtcInternalsUrl[] = "chrome://webrtc-internals";

// Null while there is no main context, so callers check the result before use.
RootWindowManager* WindowManager() {
  MainContext* context = MainContext::Get();
  return context ? context->GetRootWindowManager() : nullptr;
}

}  // namespace

// Handles the developer shortcuts on the raw key-down event alone, so the character and key-up
// events of the same press do not trigger them again. The modifiers are compared for equality
// rather than masked: one extra flag is enough to make the shortcut miss.
bool ClientHandler::OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const CefKeyEvent& event,
                                  CefEventHandle, bool*) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (event.type != KEYEVENT_RAWKEYDOWN || event.modifiers != kDeveloperModifiers) return false;
  if (event.windows_key_code == kVkeyF11) {
    NewWebRtcInternals(browser);
  } else if (event.windows_key_code == kVkeyF12) {
    ShowDevTools(browser, CefPoint());
  }
  // The key still reaches the page.
  return false;
}

void ClientHandler::NewWebRtcInternals(CefRefPtr<CefBrowser> browser) {
  RootWindowManager* manager = WindowManager();
  if (!manager || !browser) return;
  RootWindowConfig config;
  config.with_controls = true;
  // The rendering mode is copied from the browser that asked, so both windows draw the same way.
  config.with_osr = browser->GetHost()->IsWindowRenderingDisabled();
  config.url = kWebRtcInternalsUrl;
  manager->CreateRootWindow(config);
}

void ClientHandler::ShowDevTools(CefRefPtr<CefBrowser> browser,
                                 const CefPoint& inspect_element_at) {
  if (!CefCurrentlyOn(TID_UI)) {
    // Bind holds a reference to this handler and to the browser, which keeps both alive until the
    // task runs.
    CefPostTask(TID_UI,
                base::Bind(&ClientHandler::ShowDevTools, this, browser, inspect_element_at));
    return;
  }
  if (!browser) return;
  CefWindowInfo windowInfo;
  CefRefPtr<CefClient> client;
  CefBrowserSettings settings;
  if (MainContext* context = MainContext::Get()) context->PopulateBrowserSettings(&settings);
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  // A root window is prepared only when no developer tools are open. If they are, the framework
  // focuses the existing window and ignores the window info, client and settings, so a new root
  // window would be left without a browser.
  if (!host->HasDevTools()) {
    CreatePopupWindow(browser, true, CefPopupFeatures(), windowInfo, client, settings);
  }
  host->ShowDevTools(windowInfo, client, settings, inspect_element_at);
}

// Lets the window manager fill the three output parameters. Without a manager they stay as the
// caller passed them, and the result is still true.
bool ClientHandler::CreatePopupWindow(CefRefPtr<CefBrowser>, bool is_devtools,
                                      const CefPopupFeatures& popupFeatures,
                                      CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client,
                                      CefBrowserSettings& settings) {
  CHECK(CefCurrentlyOn(TID_UI));
  if (RootWindowManager* manager = WindowManager()) {
    manager->CreateRootWindowAsPopup(!is_devtools, off_screen_, popupFeatures, windowInfo, client,
                                     settings);
  }
  return true;
}

void ClientHandler::OnBeforeContextMenu(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                        CefRefPtr<CefContextMenuParams> params,
                                        CefRefPtr<CefMenuModel> model) {
  CHECK(CefCurrentlyOn(TID_UI));
  // An emptied model makes the framework show no menu. The early return also means the delegate
  // hears only of administrators' menus.
  if (!Utility::IsAdmin()) {
    // Nobody else gets a menu at all.
    model->Clear();
    return;
  }
  // Our items are added only for clicks with the page or frame bit set; otherwise the framework's
  // own model goes on to the delegate without them.
  if ((params->GetTypeFlags() & (CM_TYPEFLAG_PAGE | CM_TYPEFLAG_FRAME)) != 0) {
    if (model->GetCount() > 0) model->AddSeparator();
    model->AddItem(CLIENT_ID_SHOW_DEVTOOLS, "&Show DevTools");
    model->AddItem(CLIENT_ID_CLOSE_DEVTOOLS, "Close DevTools");
    model->AddSeparator();
    model->AddItem(CLIENT_ID_INSPECT_ELEMENT, "Inspect Element");
    if (HasSSLInformation(browser)) {
      model->AddSeparator();
      model->AddItem(CLIENT_ID_SHOW_SSL_INFO, "Show SSL information");
    }
    BuildTestMenu(model);
  }
  if (delegate_) delegate_->OnBeforeContextMenu(model);
}

// The model is built afresh for each menu, so the check and radio marks are restored from
// test_menu_checked_ and test_menu_radio_, which OnContextMenuCommand updates.
void ClientHandler::BuildTestMenu(CefRefPtr<CefMenuModel> model) {
  if (model->GetCount() > 0) model->AddSeparator();
  CefRefPtr<CefMenuModel> submenu =
      model->AddSubMenu(CLIENT_ID_TESTMENU_SUBMENU, "Context Menu Test");
  if (!submenu) return;
  submenu->AddCheckItem(CLIENT_ID_TESTMENU_CHECKITEM, "Check Item");
  // The shared group number 0 makes the three items exclude one another.
  submenu->AddRadioItem(CLIENT_ID_TESTMENU_RADIOITEM1, "Radio Item 1", 0);
  submenu->AddRadioItem(CLIENT_ID_TESTMENU_RADIOITEM2, "Radio Item 2", 0);
  submenu->AddRadioItem(CLIENT_ID_TESTMENU_RADIOITEM3, "Radio Item 3", 0);
  if (test_menu_checked_) submenu->SetChecked(CLIENT_ID_TESTMENU_CHECKITEM, true);
  // The stored index is an offset from the first radio id: 0 marks Radio Item 1 and 2 marks Radio
  // Item 3.
  submenu->SetChecked(CLIENT_ID_TESTMENU_RADIOITEM1 + test_menu_radio_, true);
}

// True reports the command as handled. Ids not listed here return false, so the framework carries
// out its own commands, such as copy or reload.
bool ClientHandler::OnContextMenuCommand(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame>,
                                         CefRefPtr<CefContextMenuParams> params, int command_id,
                                         cef_event_flags_t) {
  CHECK(CefCurrentlyOn(TID_UI));
  switch (command_id) {
    case CLIENT_ID_SHOW_DEVTOOLS:
      ShowDevTools(browser, CefPoint());
      return true;
    case CLIENT_ID_CLOSE_DEVTOOLS:
      browser->GetHost()->CloseDevTools();
      return true;
    case CLIENT_ID_INSPECT_ELEMENT:
      // The click position selects the element to inspect, while the plain DevTools command passes
      // an empty point.
      ShowDevTools(browser, CefPoint(params->GetXCoord(), params->GetYCoord()));
      return true;
    case CLIENT_ID_SHOW_SSL_INFO:
      ShowSSLInformation(browser);
      return true;
    case CLIENT_ID_TESTMENU_CHECKITEM:
      test_menu_checked_ = !test_menu_checked_;
      return true;
    case CLIENT_ID_TESTMENU_RADIOITEM1:
    case CLIENT_ID_TESTMENU_RADIOITEM2:
    case CLIENT_ID_TESTMENU_RADIOITEM3:
      // Turns the id back into an index: RADIOITEM3 is two above RADIOITEM1, so 2 is stored and
      // the next menu marks the third item.
      test_menu_radio_ = command_id - CLIENT_ID_TESTMENU_RADIOITEM1;
      return true;
    default:
      return false;
  }
}

// The download goes ahead only because Continue is called; the framework cancels it otherwise. The
// true argument requests the save dialog even when a path was found.
void ClientHandler::OnBeforeDownload(CefRefPtr<CefBrowser>, CefRefPtr<CefDownloadItem>,
                                     const CefString& suggested_name,
                                     CefRefPtr<CefBeforeDownloadCallback> callback) {
  CHECK(CefCurrentlyOn(TID_UI));
  MainContext* context = MainContext::Get();
  const std::string path =
      context ? context->GetDownloadPath(suggested_name.ToString()) : std::string();
  // An empty path: the framework's save dialog asks, starting at the name.
  callback->Continue(path, true);
}

void ClientHandler::OnDownloadUpdated(CefRefPtr<CefBrowser> browser,
                                      CefRefPtr<CefDownloadItem> download_item,
                                      CefRefPtr<CefDownloadItemCallback>) {
  CHECK(CefCurrentlyOn(TID_UI));
  // The framework calls this repeatedly while a download progresses. Only completion raises the
  // message, so a cancelled download ends without one.
  if (!download_item->IsComplete()) return;
  test_runner::Alert(
      browser, "File \"" + download_item->GetFullPath().ToString() + "\" downloaded successfully.");
}

bool ClientHandler::OnDragEnter(CefRefPtr<CefBrowser>, CefRefPtr<CefDragData>,
                                cef_drag_operations_mask_t mask) {
  CHECK(CefCurrentlyOn(TID_UI));
  // Links dragged in would navigate the classroom away.
  return (mask & DRAG_OPERATION_LINK) != 0;
}

void ClientHandler::OnDraggableRegionsChanged(CefRefPtr<CefBrowser>,
                                              const std::vector<CefDraggableRegion>& regions) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyDraggableRegions(regions);
}

// Called when focus is leaving the page, as when tabbing past its last element; next tells forward
// from backward.
void ClientHandler::OnTakeFocus(CefRefPtr<CefBrowser>, bool next) {
  CHECK(CefCurrentlyOn(TID_UI));
  NotifyTakeFocus(next);
}

bool ClientHandler::OnSetFocus(CefRefPtr<CefBrowser>, cef_focus_source_t) {
  CHECK(CefCurrentlyOn(TID_UI));
  // A window started without activation keeps its focus away until the
  // first page has loaded.
  if (first_navigation_) {
    CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
    // True refuses the focus. Once first_navigation_ is cleared, the switch no longer matters and
    // each request is granted.
    if (command_line && command_line->HasSwitch(switches::kNoActivate)) return true;
  }
  return false;
}

}  // namespace client
