// The renderer delegate that gives every page the message router, the script
// extension, the product's window values and focus reports.
#pragma once

#include "ClientAppRenderer.h"

namespace client {
namespace renderer {

void CreateDelegates(ClientAppRenderer::DelegateSet& delegates);

}  // namespace renderer
}  // namespace client
