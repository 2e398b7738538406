#include "test_runner.h"

namespace client {
namespace test_runner {

void RegisterSchemeHandlers() {}

}  // namespace test_runner
}  // namespace client
