// The application object of every sub-process that is not a renderer.
#pragma once

#include "ClientApp.h"

namespace client {

class ClientAppOther : public ClientApp {
 public:
  ClientAppOther();

 private:
  IMPLEMENT_REFCOUNTING(ClientAppOther);
  ClientAppOther(const ClientAppOther&) = delete;
  ClientAppOther& operator=(const ClientAppOther&) = delete;
};

}  // namespace client
