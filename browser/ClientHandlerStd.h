// The client handler of windowed browsers: the base handler with the
// framework's reference counting.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "ClientHandler.h"

namespace client {

class ClientHandlerStd : public ClientHandler {
 public:
  ClientHandlerStd(Delegate* delegate, const std::string& startup_url);

  void AddRef() const override;
  // True when this released the last reference and deleted the handler.
  bool Release() const override;
  bool HasOneRef() const override;
  bool HasAtLeastOneRef() const override;

 protected:
  ~ClientHandlerStd() override;

 private:
  mutable std::atomic<int32_t> ref_count_;

  DISALLOW_COPY_AND_ASSIGN(ClientHandlerStd);
};

}  // namespace client
