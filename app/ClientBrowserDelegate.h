// The browser process's own delegate: touch events, crash keys and the
// certificate-revocation file.
#pragma once

#include "ClientAppBrowser.h"

namespace client {
namespace browser {

void CreateDelegates(ClientAppBrowser::DelegateSet& delegates);

}  // namespace browser
}  // namespace client
