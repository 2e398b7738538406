/*
 * Builds and runs one browser window on macOS: the native window, its optional toolbar and the
 * browser view inside. Init makes the browser side first and then the native window on the main
 * thread; InitAsPopup makes just the browser side, and OnBrowserCreated adds the native window
 * later. Page events then arrive through the OnSet callbacks, which update title, toolbar and
 * address. Closing goes through RootWindowDelegate. The native window and the browser end
 * separately and in either order, and whichever ends second tells the owner through
 * OnRootWindowDestroyed.
 */
#include "RootWindowMac.h"

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

#include "AppKit/NSApplication.h"
#include "AppKit/NSCell.h"
#include "AppKit/NSColor.h"
#include "AppKit/NSScreen.h"
#include "AppKit/NSTextField.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "BrowserWindowOsrMac.h"
#include "BrowserWindowStdMac.h"
#include "ConfigParserWrapper.h"
#include "ProductTitle.h"
#include "WindowTestRunnerMac.h"
#include "CoreFoundation/CFPreferences.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSClassObject.h"
#include "Foundation/NSString.h"
#include "MainContext.h"
#include "MainMessageLoop.h"
#include "MyNSButton.h"
#include "ProtocolString.h"
#include "RootWindowDelegate.h"
#include "TempWindowMac.h"
#include "Utility.h"
#include "easylogging++.h"
#include "include/base/cef_bind.h"

namespace client {

namespace {

constexpr int kDefaultWidth = 800;
constexpr int kDefaultHeight = 600;
// 0x100F: titled, closable, miniaturisable, resizable, unified title bar.
constexpr NSWindowStyleMask kWindowStyle =
    NSWindowStyleMaskTitled | NSWindowStyleMaskClosable | NSWindowStyleMaskMiniaturizable |
    NSWindowStyleMaskResizable | NSWindowStyleMaskUnifiedTitleAndToolbar;

// One row per toolbar button. The member pointer tells CreateToolbar which field of the root
// window receives the finished button.
struct ToolbarButton {
  MyNSButton* RootWindowMac::*field;
  SEL action;
  const char* normal;
  const char* hover;
  const char* disable;
  const char* tip_en;
  const char* tip_zh;
};

std::string ConfigValue(const char* key) {
  std::string value;
  ConfigParserWrapper::getInst().GetValue(key, value);
  return value;
}

bool VoiceOverIsOn() {
  // A missing or invalid preference counts as false.
  return CFPreferencesGetAppBooleanValue(CFSTR("voiceOverOnOffKey"),
                                         CFSTR("com.apple.universalaccess"), nullptr);
}

std::string WindowTitle() {
  char title[1024] = {0};
  // A longer title is cut to 1023 bytes. A space separates the product title from the version, but
  // none is put between version and date.
  snprintf(title, sizeof(title), "%s %s%s", LocalizedProductTitle().c_str(),
           ConfigValue("Version").c_str(), ConfigValue("Date").c_str());
  return title;
}

NSString* Text(const std::string& text) { return NSString::stringWithUTF8String(text.c_str()); }

}  // namespace

RootWindowMac::RootWindowMac()
    : with_controls_(false),
      with_osr_(false),
      with_extension_(false),
      is_popup_(false),
      initialized_(false),
      window_(nullptr),
      back_button_(nullptr),
      forward_button_(nullptr),
      reload_button_(nullptr),
      home_button_(nullptr),
      url_textfield_(nullptr),
      load_anim_view_(nullptr),
      window_destroyed_(false),
      browser_destroyed_(false),
      normal_style_(true),
      small_class_(false),
      frameless_(false),
      pipe_record_(new AddressPipeRecord),
      min_width_(-1),
      min_height_(-1),
      max_width_(-1),
      max_height_(-1) {
  // The setting has the form width,height: "1024,768" gives 1024 and 768. With "1024" alone the
  // height stays -1, and since the resize code wants both numbers positive, no minimum applies.
  // Text that is not a number becomes 0, which also means no limit.
  std::string min_size;
  if (!ConfigParserWrapper::getInst().GetValue("WindowMinSize", min_size)) return;
  const std::string::size_type comma = min_size.find(',');
  min_width_ = atoi(min_size.substr(0, comma).c_str());
  if (comma != std::string::npos) min_height_ = atoi(min_size.substr(comma + 1).c_str());
}

RootWindowMac::~RootWindowMac() {
  REQUIRE_MAIN_THREAD();
  pipe_record_->Abandon();
  // Both endings must have been reported before the object is deleted; otherwise these checks stop
  // the program.
  CHECK(window_destroyed_);
  CHECK(browser_destroyed_);
}

void RootWindowMac::Init(RootWindow::Delegate* delegate, const RootWindowConfig& config,
                         const CefBrowserSettings& settings) {
  CHECK(delegate);
  CHECK(!initialized_);
  delegate_ = delegate;
  with_controls_ = config.with_controls;
  with_osr_ = config.with_osr;
  with_extension_ = config.with_extension;
  start_rect_ = config.bounds;
  // Exactly "true" is accepted; any other spelling keeps the normal title bar. Pop-ups do not read
  // the setting and keep the constructor's false.
  frameless_ = ConfigValue("Frameless") == "true";
  // Must come before CreateRootWindow, which uses browser_window_ at once and may run later on
  // another thread than this one.
  CreateBrowserWindow(config.url);
  initialized_ = true;
  if (CURRENTLY_ON_MAIN_THREAD()) {
    CreateRootWindow(settings, config.initially_hidden);
  } else {
    MAIN_POST_CLOSURE(base::Bind(&RootWindowMac::CreateRootWindow, this, settings,
                                 config.initially_hidden));
  }
}

void RootWindowMac::InitAsPopup(RootWindow::Delegate* delegate, bool with_controls,
                                bool with_osr, const CefPopupFeatures& popupFeatures,
                                CefWindowInfo& windowInfo, CefRefPtr<CefClient>& client,
                                CefBrowserSettings& settings) {
  CHECK(delegate);
  CHECK(!initialized_);
  delegate_ = delegate;
  with_controls_ = with_controls;
  with_osr_ = with_osr;
  is_popup_ = true;
  // Features the page did not set leave start_rect_ at zero. A pop-up with just a width of 500
  // therefore keeps height 0, and CreateRootWindow falls back to the default size for both.
  if (popupFeatures.xSet) start_rect_.x = popupFeatures.x;
  if (popupFeatures.ySet) start_rect_.y = popupFeatures.y;
  if (popupFeatures.widthSet) start_rect_.width = popupFeatures.width;
  if (popupFeatures.heightSet) start_rect_.height = popupFeatures.height;
  CreateBrowserWindow(std::string());
  initialized_ = true;
  // The native window is made once the pop-up's browser exists.
  browser_window_->GetPopupConfig(TempWindowMac::GetWindowHandle(), windowInfo, client, settings);
}

void RootWindowMac::CreateBrowserWindow(const std::string& startup_url) {
  if (with_osr_) {
    OsrRendererSettings settings;
    // These values stand when there is no MainContext; otherwise it may overwrite them.
    settings.show_update_rect = false;
    settings.background_color = 0xFFFFFFFF;
    settings.external_begin_frame_enabled = false;
    settings.frame_rate = 0;
    if (MainContext::Get()) MainContext::Get()->PopulateOsrSettings(&settings);
    browser_window_.reset(new BrowserWindowOsrMac(this, startup_url, settings));
    return;
  }
  browser_window_.reset(new BrowserWindowStdMac(this, startup_url));
}

// Runs once per root window: from Init for a normal window, from OnBrowserCreated for a pop-up.
// The delegate is installed before the toolbar, because the buttons take it as their target.
void RootWindowMac::CreateRootWindow(const CefBrowserSettings& settings, bool initially_hidden) {
  REQUIRE_MAIN_THREAD();
  CHECK(!window_);

  int width = start_rect_.width;
  int height = start_rect_.height;
  // One bad dimension replaces both: 1000x0 becomes 800x600, not 1000x600.
  if (width < 1 || height < 1) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  NSScreen* screen = NSScreen::mainScreen();
  const CGFloat screen_height = screen ? screen->visibleFrame().size.height : 0;
  // Cocoa counts y upwards from the bottom, so the requested y is taken from the visible height:
  // 900 and y 100 give 800. A window that is shown right away is centred by SetBounds afterwards.
  const NSRect content_rect =
      NSMakeRect(start_rect_.x, screen_height - start_rect_.y, width, height);

  // The class is looked up by name at run time; the check stops the program if it is not
  // registered.
  Class window_class = NSClassFromString(Text("UnderlayOpenGLHostingWindow"));
  CHECK(window_class);
  window_ = window_class->AllocAs<NSWindow>();
  CHECK(window_);
  window_->initWithContentRect_styleMask_backing_defer(content_rect, kWindowStyle,
                                                       NSBackingStoreBuffered, NO);
  window_->setTitle(Text(WindowTitle()));
  (new RootWindowDelegate)->initWithWindow_andRootWindow(window_, this);
  // RootWindowDelegate::CloseNow gives up the creation reference itself. If closing released the
  // window too, it would be released twice.
  window_->setReleasedWhenClosed(NO);

  const cef_color_t color = MainContext::Get() ? MainContext::Get()->GetBackgroundColor() : 0;
  // The colour is unpacked from ARGB, dropping its alpha: 0xFF336699 gives 0.2, 0.4 and 0.6.
  // Without a MainContext the value 0 gives black.
  window_->setBackgroundColor(NSColor::colorWithCalibratedRed_green_blue_alpha(
      ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0, 1.0));

  NSView* content_view = window_->contentView();
  if (!with_osr_) content_view->setWantsLayer(YES);
  if (with_controls_) CreateToolbar(content_view, height);

  // A pop-up's browser already exists at this point, so it is placed in the view instead of
  // created, at the content size less the toolbar strip.
  if (is_popup_) {
    const NSRect bounds = content_view->bounds();
    const int toolbar = with_controls_ ? kToolbarHeight : 0;
    browser_window_->ShowPopup(content_view, 0, 0, static_cast<size_t>(bounds.size.width),
                               static_cast<size_t>(bounds.size.height - toolbar));
  } else {
    browser_window_->CreateBrowser(content_view, CefRect(0, 0, width, height), settings,
                                   delegate_->GetRequestContext(this));
  }

  // The browser's view comes later at the requested size, when SetBounds
  // has already added the toolbar strip above it.
  if (!initially_hidden) {
    Show(ShowNormal);
    SetBounds(start_rect_.x, start_rect_.y, width, height, true);
  }
  if (frameless_) ApplyTitleBarStyle(false);
}

// Positions count from the top of the content, hence the subtraction from content_height. The
// buttons start at x 20 and step by 36, giving 20, 56, 92 and 128; the last ends at 144 and the
// address field starts at 184.
void RootWindowMac::CreateToolbar(NSView* content_view, int content_height) {
  static const ToolbarButton kButtons[] = {
      {&RootWindowMac::back_button_, &RootWindowDelegate::goBack, "btn_back_normal.png",
       "btn_back_hover.png", "btn_back_disable.png", "Back", "后退"},
      {&RootWindowMac::forward_button_, &RootWindowDelegate::goForward, "btn_forward_normal.png",
       "btn_forward_hover.png", "btn_forward_disable.png", "Forward", "前进"},
      {&RootWindowMac::reload_button_, &RootWindowDelegate::reload, "btn_reload_normal.png",
       "btn_reload_hover.png", "btn_reload_disable.png", "Reload", "刷新"},
      {&RootWindowMac::home_button_, &RootWindowDelegate::goHome, "btn_home_normal.png",
       "btn_home_hover.png", "btn_home_disable.png", "Home", "首页"},
  };
  const NSRect bounds = content_view->bounds();
  const bool chinese = ConfigParserWrapper::getInst().m_isChinese;
  RootWindowDelegate* target = window_delegate();
  CGFloat x = bounds.origin.x + 20;
  for (const ToolbarButton& entry : kButtons) {
    MyNSButton* button = new MyNSButton;
    button->initWithFrame(NSMakeRect(x, content_height - 24, 16, 16));
    button->setButtonImage_hover_disable_tip(Text(entry.normal), Text(entry.hover),
                                             Text(entry.disable),
                                             Text(chinese ? entry.tip_zh : entry.tip_en));
    // Buttons start inactive; OnSetLoadingState enables them once the browser reports its state.
    button->setActive(NO);
    // Fixed left and top: the buttons stay at the top left however the window grows.
    button->setAutoresizingMask(NSViewMaxXMargin | NSViewMinYMargin);
    button->setBordered(NO);
    button->setImageScaling(NSImageScaleAxesIndependently);
    content_view->addSubview(button);
    button->release();  // the content view holds it
    button->setTarget(target);
    button->setAction(entry.action);
    this->*entry.field = button;
    x += 36;
  }
  // Without admin rights there is no address field and url_textfield_ stays null, which is why its
  // later users check it.
  if (!Utility::IsAdmin()) return;
  url_textfield_ = new NSTextField;
  url_textfield_->initWithFrame(NSMakeRect(bounds.origin.x + 184, content_height - 27,
                                           content_view->frame().size.width - 184 - 20, 22));
  url_textfield_->setAutoresizingMask(NSViewWidthSizable | NSViewMinYMargin);
  url_textfield_->setTarget(target);
  url_textfield_->setAction(&RootWindowDelegate::takeURLStringValueFrom);
  url_textfield_->setEnabled(NO);
  url_textfield_->cell()->setWraps(NO);
  url_textfield_->cell()->setScrollable(YES);
  content_view->addSubview(url_textfield_);
  url_textfield_->release();
}

NSRect RootWindowMac::VisibleFrame() const {
  // A window that lies on no screen has a null screen, so the main screen stands in. With no
  // screen at all the result is an empty rectangle.
  NSScreen* screen = window_ && window_->screen() ? window_->screen() : NSScreen::mainScreen();
  return screen ? screen->visibleFrame() : NSZeroRect;
}

RootWindowDelegate* RootWindowMac::window_delegate() const {
  // Null before the delegate is installed and after its cleanup has detached it, so callers check
  // the result.
  return window_ ? dynamic_cast<RootWindowDelegate*>(window_->delegate()) : nullptr;
}

// Needs an existing window_, which it does not check; CreateRootWindow calls it after the window
// is built.
void RootWindowMac::ApplyTitleBarStyle(bool normal) {
  window_->setTitleVisibility(normal ? NSWindowTitleVisible : NSWindowTitleHidden);
  window_->setTitlebarAppearsTransparent(normal ? NO : YES);
  const NSWindowStyleMask full_size = NSWindowStyleMaskFullSizeContentView;
  // Just the full-size bit changes and the other style bits survive: 0x100F becomes 0x900F without
  // the title bar, and 0x100F again with it.
  window_->setStyleMask(normal ? window_->styleMask() & ~full_size
                               : window_->styleMask() | full_size);
  for (NSWindowButton which : {NSWindowZoomButton, NSWindowCloseButton, NSWindowMiniaturizeButton}) {
    if (NSButton* button = window_->standardWindowButton(which)) button->setHidden(normal ? NO : YES);
  }
}

void RootWindowMac::Show(ShowMode mode) {
  REQUIRE_MAIN_THREAD();
  if (!window_) return;
  const bool visible = window_->isVisible();
  const bool miniaturized = window_->isMiniaturized();
  const bool zoomed = window_->isZoomed();
  // Nothing to do when the window is already in the wanted state. For ShowNormal being visible is
  // enough, so a visible zoomed window stays zoomed.
  if ((mode == ShowMinimized && miniaturized) || (mode == ShowNormal && visible) ||
      (mode == ShowMaximized && zoomed))
    return;
  if (mode == ShowActivated) {
    if (NSApp) NSApp->activateIgnoringOtherApps(YES);
    window_->makeKeyAndOrderFront(nullptr);
    // performZoom is a toggle; calling it on a zoomed window would shrink it.
    if (!zoomed) window_->performZoom(nullptr);
    return;
  }
  // The window is first brought back to its normal state and then given the new one. A zoomed
  // window asked to minimise is thus unzoomed, then miniaturised.
  if (miniaturized) {
    window_->deminiaturize(nullptr);
  } else if (zoomed) {
    window_->performZoom(nullptr);
  }
  if (!window_->isVisible()) window_->makeKeyAndOrderFront(nullptr);
  if (mode == ShowMinimized) {
    window_->performMiniaturize(nullptr);
  } else if (mode == ShowMaximized) {
    window_->performZoom(nullptr);
  }
}

void RootWindowMac::Hide() {
  REQUIRE_MAIN_THREAD();
  if (!window_) return;
  // A miniaturised window is taken out of the Dock first, so that ordering it out really hides it.
  if (window_->isMiniaturized()) window_->deminiaturize(nullptr);
  window_->orderOut(nullptr);
}

// Width and height are the browser's size. The toolbar strip is added, the sum is limited to the
// visible screen area, and the title bar comes on top through frameRectForContentRect.
void RootWindowMac::SetBounds(int x, int y, size_t width, size_t height, bool center) {
  REQUIRE_MAIN_THREAD();
  if (!window_) return;
  const NSRect visible = VisibleFrame();
  const int32_t content_width = static_cast<int32_t>(width);
  const int32_t content_height =
      static_cast<int32_t>(height) + (with_controls_ ? kToolbarHeight : 0);
  const NSRect content = NSMakeRect(0, 0, std::min<CGFloat>(content_width, visible.size.width),
                                    std::min<CGFloat>(content_height, visible.size.height));
  NSRect frame = window_->frameRectForContentRect(content);
  if (center) {
    // Centring uses the requested browser size: 800x600 in a visible area of 1440x900 at 0,0 gives
    // the origin 320,150.
    frame.origin.x = visible.origin.x + visible.size.width / 2 - static_cast<int>(width / 2);
    frame.origin.y = visible.origin.y + visible.size.height / 2 - static_cast<int>(height / 2);
  } else {
    frame.origin.x = x;
    frame.origin.y = visible.size.height - y;
  }
  window_->setFrame_display(frame, YES);
}

void RootWindowMac::Close(bool force) {
  REQUIRE_MAIN_THREAD();
  if (!window_) return;
  // Written on each call, so Close(false) also clears an earlier force. The flag must be set
  // before performClose, which asks the delegate and may leave the window open.
  if (RootWindowDelegate* delegate = window_delegate()) delegate->setForce_close(force);
  window_->performClose(nullptr);
}

void RootWindowMac::SetDeviceScaleFactor(float device_scale_factor) {
  REQUIRE_MAIN_THREAD();
  if (with_osr_ && browser_window_) browser_window_->SetDeviceScaleFactor(device_scale_factor);
}

float RootWindowMac::GetDeviceScaleFactor() const {
  REQUIRE_MAIN_THREAD();
  if (with_osr_ && browser_window_) return browser_window_->GetDeviceScaleFactor();
  // A windowed window has no factor of its own; callers get 0 and go on.
  LOG(ERROR) << "Check failed: [false] ";
  return 0.0f;
}

CefRefPtr<CefBrowser> RootWindowMac::GetBrowser() const {
  REQUIRE_MAIN_THREAD();
  return browser_window_ ? browser_window_->GetBrowser() : nullptr;
}

NSView* RootWindowMac::GetWindowHandle() const {
  REQUIRE_MAIN_THREAD();
  return window_ ? window_->contentView() : nullptr;
}

bool RootWindowMac::WithWindowlessRendering() const {
  REQUIRE_MAIN_THREAD();
  return with_osr_;
}

bool RootWindowMac::WithExtension() const {
  REQUIRE_MAIN_THREAD();
  return with_extension_;
}

// Gives the address OnSetAddress stored in the shared record. Unlike the neighbouring getters it
// does not require the main thread.
std::string RootWindowMac::current_url() const { return pipe_record_->Url(); }

void RootWindowMac::OnNativeWindowClosed() {
  // The toolbar went with the window's views.
  back_button_ = forward_button_ = reload_button_ = home_button_ = nullptr;
  url_textfield_ = nullptr;
  window_ = nullptr;
  window_destroyed_ = true;
  // If the browser is still alive, OnBrowserWindowDestroyed makes this report later. Nothing may
  // follow the call, since the owner can drop the root window in it.
  if (browser_destroyed_) delegate_->OnRootWindowDestroyed(this);
}

void RootWindowMac::OnBrowserCreated(CefRefPtr<CefBrowser> browser) {
  REQUIRE_MAIN_THREAD();
  if (window_closing_ || window_destroyed_) {
    // The window closed (a quit at start-up) before its browser existed;
    // nothing else will close this browser.
    browser->GetHost()->CloseBrowser(true);
    return;
  }
  // The pop-up's native window is made before the owner hears of the browser. The settings passed
  // here go unused, because the pop-up branch creates no browser.
  if (is_popup_) CreateRootWindow(CefBrowserSettings(), false);
  delegate_->OnBrowserCreated(this, browser);
}

void RootWindowMac::OnBrowserWindowDestroyed() {
  REQUIRE_MAIN_THREAD();
  // Dropped before Close, so the window delegate finds no browser left to ask.
  browser_window_.reset();
  // The window delegate sees the force flag and does not close the browser
  // a second time.
  if (!window_destroyed_) Close(true);
  // Close merely queues the delegate's cleanup, so window_destroyed_ is normally still false
  // below, and OnNativeWindowClosed makes the final report once it runs.
  browser_destroyed_ = true;
  if (window_destroyed_) delegate_->OnRootWindowDestroyed(this);
}

void RootWindowMac::OnSetAddress(const std::string& url) {
  REQUIRE_MAIN_THREAD();
  // The record gets the new address before the writer is started on it.
  pipe_record_->SetUrl(url);
  StartAddressPipeWriter(pipe_record_);
  LOG(INFO) << "current url: [" << url << "]";
  if (url_textfield_) url_textfield_->setStringValue(Text(url));
}

void RootWindowMac::OnSetTitle(const std::string& title) {
  REQUIRE_MAIN_THREAD();
  if (window_) window_->setTitle(Text(title));
}

void RootWindowMac::OnSetFullscreen(bool fullscreen) {
  REQUIRE_MAIN_THREAD();
  // The page's fullscreen zooms or restores the window; it never enters the
  // system's fullscreen.
  CefRefPtr<CefBrowser> browser = GetBrowser();
  if (!browser) return;
  window_test::WindowTestRunnerMac runner;
  if (fullscreen)
    runner.Maximize(browser);
  else
    runner.Restore(browser);
}

void RootWindowMac::OnAutoResize(const CefSize& new_size) {
  REQUIRE_MAIN_THREAD();
  if (!window_) return;
  const NSRect content = NSMakeRect(
      0, 0, new_size.width, new_size.height + (with_controls_ ? kToolbarHeight : 0));
  NSRect frame = window_->frameRectForContentRect(content);
  // Cocoa's origin is the lower left corner, so keeping it fixes the bottom edge and the top edge
  // moves. The size is not limited to the screen here, unlike in SetBounds.
  frame.origin = window_->frame().origin;
  window_->setFrame_display(frame, YES);
  Show(ShowNormal);
}

void RootWindowMac::OnSetLoadingState(bool isLoading, bool canGoBack, bool canGoForward) {
  REQUIRE_MAIN_THREAD();
  LOG(INFO) << (isLoading ? "--->" : "<---");
  if (with_controls_) {
    if (url_textfield_ && Utility::IsAdmin()) url_textfield_->setEnabled(YES);
    // Reload and home are inactive during a load, while back and forward follow the browser's
    // history in both phases.
    if (reload_button_) reload_button_->setActive(!isLoading);
    if (home_button_) home_button_->setActive(!isLoading);
    if (back_button_) back_button_->setActive(canGoBack);
    if (forward_button_) forward_button_->setActive(canGoForward);
  }
  // The rest belongs to the end of a load: it stops the animation that OnBeforeBrowse set going.
  if (isLoading) return;
  StopLoadAnim();
  CefRefPtr<CefBrowser> browser = GetBrowser();
  // Checked after each load, so VoiceOver switched on later takes effect with the next page.
  // Nothing here turns accessibility off again.
  if (browser && VoiceOverIsOn()) browser->GetHost()->SetAccessibilityState(STATE_ENABLED);
}

// Draggable regions declared by the page have no effect on this window.
void RootWindowMac::OnSetDraggableRegions(const std::vector<CefDraggableRegion>&) {
  REQUIRE_MAIN_THREAD();
}

void RootWindowMac::OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                   CefRefPtr<CefRequest> request, bool, bool) {
  // A missing request gives an empty address, and the animation timer is still started with it.
  const std::string url = request ? request->GetURL().ToString() : std::string();
  StartLoadAnimTimer(url);
  // The address passes through RedactToken first, because a room-entry address carries an access
  // key in its query.
  LOG(INFO) << "Ready to go : " << RedactToken(url);
}

}  // namespace client
