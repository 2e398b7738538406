// Bases of every framework interface.
#pragma once

#include <atomic>

#include "include/base/cef_macros.h"
#include "include/internal/cef_ptr.h"
#include "include/internal/cef_string.h"
#include "include/internal/cef_types.h"

// Reference-counted interfaces derive from this virtually, so one class may
// implement several of them with a single count (IMPLEMENT_REFCOUNTING).
class CefBaseRefCounted {
 public:
  virtual void AddRef() const = 0;
  // True when this released the last reference (the object is gone).
  virtual bool Release() const = 0;
  virtual bool HasOneRef() const = 0;
  virtual bool HasAtLeastOneRef() const = 0;

 protected:
  virtual ~CefBaseRefCounted() {}
};

// Interfaces owned by the framework and lent for the duration of a call.
class CefBaseScoped {
 public:
  virtual ~CefBaseScoped() {}
};

// The atomic count behind IMPLEMENT_REFCOUNTING; callers may run on any thread.
class CefRefCount {
 public:
  CefRefCount() : ref_count_(0) {}

  void AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }
  bool Release() const { return ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  bool HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }
  bool HasAtLeastOneRef() const { return ref_count_.load(std::memory_order_acquire) >= 1; }

 private:
  mutable std::atomic<int> ref_count_;
  DISALLOW_COPY_AND_ASSIGN(CefRefCount);
};

// Implements CefBaseRefCounted in ClassName; the object deletes itself when
// the last reference goes. Leaves the class in private access.
#define IMPLEMENT_REFCOUNTING(ClassName)                              \
 public:                                                              \
  void AddRef() const override { ref_count_.AddRef(); }               \
  bool Release() const override {                                     \
    if (ref_count_.Release()) {                                       \
      delete static_cast<const ClassName*>(this);                     \
      return true;                                                    \
    }                                                                 \
    return false;                                                     \
  }                                                                   \
  bool HasOneRef() const override { return ref_count_.HasOneRef(); } \
  bool HasAtLeastOneRef() const override {                            \
    return ref_count_.HasAtLeastOneRef();                             \
  }                                                                   \
                                                                      \
 private:                                                             \
  CefRefCount ref_count_
