// Entry points of the built-in test pages.
#pragma once

namespace client {
namespace test_runner {

// Registers the handlers of the internal test addresses.
void RegisterSchemeHandlers();

}  // namespace test_runner
}  // namespace client
