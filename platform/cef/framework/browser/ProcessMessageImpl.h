// A process message: a name and a list of typed arguments.
#pragma once

#include <mutex>
#include <string>

#include "framework/LiveObject.h"
#include "include/cef_process_message.h"

namespace cef_framework {

class ProcessMessageImpl : public CefProcessMessage, private LiveObject {
 public:
  // Null for an empty name.
  static CefRefPtr<ProcessMessageImpl> Create(const std::string& name);
  // A received message: read-only, with its list as it came.
  static CefRefPtr<ProcessMessageImpl> Received(const std::string& name,
                                                CefRefPtr<CefListValue> arguments);

  bool IsValid() override { return true; }
  bool IsReadOnly() override;
  CefRefPtr<CefProcessMessage> Copy() override;
  CefString GetName() override { return name_; }
  CefRefPtr<CefListValue> GetArgumentList() override { return arguments_; }

  // Sending freezes the message.
  void SetReadOnly();

 private:
  ProcessMessageImpl(const std::string& name, CefRefPtr<CefListValue> arguments)
      : name_(name), arguments_(arguments) {}
  ~ProcessMessageImpl() override = default;

  const CefString name_;
  const CefRefPtr<CefListValue> arguments_;
  std::mutex lock_;
  bool read_only_ = false;

  IMPLEMENT_REFCOUNTING(ProcessMessageImpl);
  DISALLOW_COPY_AND_ASSIGN(ProcessMessageImpl);
};

}  // namespace cef_framework
