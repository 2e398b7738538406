/*
 * Defines the switch names shared by the start-up code, written without leading dashes as the
 * command-line class expects. Including the header is essential: without its extern declarations
 * these constants would be local to this source and the other users would not link.
 */
#include "ClientSwitches.h"

namespace client {
namespace switches {

// Has an effect only when the framework does not run its own message-loop thread.
const char kExternalMessagePump[] = "external-message-pump";
const char kCachePath[] = "cache-path";
const char kUrl[] = "url";
const char kOffScreenRenderingEnabled[] = "off-screen-rendering-enabled";
// A whole number; a missing value or one below 1 becomes 30.
const char kOffScreenFrameRate[] = "off-screen-frame-rate";
const char kTransparentPaintingEnabled[] = "transparent-painting-enabled";
const char kShowUpdateRect[] = "show-update-rect";
const char kSharedTextureEnabled[] = "shared-texture-enabled";
const char kExternalBeginFrameEnabled[] = "external-begin-frame-enabled";
const char kMouseCursorChangeDisabled[] = "mouse-cursor-change-disabled";
const char kRequestContextPerBrowser[] = "request-context-per-browser";
const char kRequestContextSharedCache[] = "request-context-shared-cache";
const char kRequestContextBlockCookies[] = "request-context-block-cookies";
// Takes black, blue, green, red or white, in any letter case.
const char kBackgroundColor[] = "background-color";
const char kEnableGPU[] = "enable-gpu";
const char kFilterURL[] = "filter-url";
const char kUseViews[] = "use-views";
const char kHideControls[] = "hide-controls";
const char kWidevineCdmPath[] = "widevine-cdm-path";
const char kSslClientCertificate[] = "ssl-client-certificate";
const char kCRLSetsPath[] = "crl-sets-path";
const char kLoadExtension[] = "load-extension";
const char kNoActivate[] = "no-activate";
const char kPpapiOutOfProcess[] = "ppapi-out-of-process";
const char kRegisterPepperPlugins[] = "register-pepper-plugins";

}  // namespace switches
}  // namespace client
