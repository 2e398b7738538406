// Names of the program's own command-line switches.
#pragma once

namespace client {
namespace switches {

// Declares the switch names, so that code which adds a switch and code which reads it use the same
// spelling. The arrays have no length here, so sizeof cannot be applied to them.
extern const char kExternalMessagePump[];
extern const char kCachePath[];
// Added by CmdLineParser and read by MainContextImpl as the start page.
extern const char kUrl[];
extern const char kOffScreenRenderingEnabled[];
extern const char kOffScreenFrameRate[];
extern const char kTransparentPaintingEnabled[];
extern const char kShowUpdateRect[];
extern const char kSharedTextureEnabled[];
extern const char kExternalBeginFrameEnabled[];
extern const char kMouseCursorChangeDisabled[];
extern const char kRequestContextPerBrowser[];
extern const char kRequestContextSharedCache[];
extern const char kRequestContextBlockCookies[];
extern const char kBackgroundColor[];
extern const char kEnableGPU[];
extern const char kFilterURL[];
extern const char kUseViews[];
extern const char kHideControls[];
extern const char kWidevineCdmPath[];
extern const char kSslClientCertificate[];
extern const char kCRLSetsPath[];
extern const char kLoadExtension[];
extern const char kNoActivate[];
// This and the next are added by ClientAppBrowser::RegisterPlugins.
extern const char kPpapiOutOfProcess[];
extern const char kRegisterPepperPlugins[];

}  // namespace switches
}  // namespace client
