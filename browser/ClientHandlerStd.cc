/*
 * Counts references in one atomic that starts at zero, so the first CefRefPtr to take the handler
 * makes it one and the last release deletes it.
 */
#include "ClientHandlerStd.h"

namespace client {

ClientHandlerStd::ClientHandlerStd(Delegate* delegate, const std::string& startup_url)
    : ClientHandler(delegate, false, startup_url), ref_count_(0) {}

ClientHandlerStd::~ClientHandlerStd() {}

void ClientHandlerStd::AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }

bool ClientHandlerStd::Release() const {
  // fetch_sub returns the count before the subtraction, so 1 means this was the last reference. No
  // member may be touched after the delete.
  if (ref_count_.fetch_sub(1, std::memory_order_seq_cst) != 1) return false;
  delete this;
  return true;
}

bool ClientHandlerStd::HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }

bool ClientHandlerStd::HasAtLeastOneRef() const {
  return ref_count_.load(std::memory_order_acquire) != 0;
}

}  // namespace client
