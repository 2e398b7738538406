#include "ClientAppOther.h"

namespace client {

ClientAppOther::ClientAppOther() {}

}  // namespace client
