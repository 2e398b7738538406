/*
 * Makes messages that are new and writable, received and frozen, or copied from another. Freezing
 * sets the message's flag and marks its argument list; the lock guards only the flag, since the
 * name and the list pointer never change.
 */
#include "framework/browser/ProcessMessageImpl.h"

#include "framework/browser/ValueFactory.h"

namespace cef_framework {

CefRefPtr<ProcessMessageImpl> ProcessMessageImpl::Create(const std::string& name) {
  if (name.empty()) return nullptr;
  return new ProcessMessageImpl(name, NewListValue());
}

CefRefPtr<ProcessMessageImpl> ProcessMessageImpl::Received(const std::string& name,
                                                           CefRefPtr<CefListValue> arguments) {
  CefRefPtr<ProcessMessageImpl> message = new ProcessMessageImpl(name, arguments);
  message->SetReadOnly();
  return message;
}

bool ProcessMessageImpl::IsReadOnly() {
  std::lock_guard<std::mutex> guard(lock_);
  return read_only_;
}

// The copy's own flag starts false, even when this message is frozen.
CefRefPtr<CefProcessMessage> ProcessMessageImpl::Copy() {
  CefRefPtr<CefListValue> arguments = arguments_->Copy();
  return new ProcessMessageImpl(name_.ToString(), arguments ? arguments : NewListValue());
}

void ProcessMessageImpl::SetReadOnly() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (read_only_) return;
    read_only_ = true;
  }
  // Runs after the lock is released, and once at most because of the early return.
  MarkListReadOnly(arguments_);
}

}  // namespace cef_framework
