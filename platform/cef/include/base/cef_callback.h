// A copyable callable with a fixed signature. Copies share the bound state,
// so copying a callback never copies its bound arguments.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace base {

template <typename Signature>
class Callback;

namespace internal {
struct CallbackFactory;
}  // namespace internal

template <typename R, typename... Args>
class Callback<R(Args...)> {
 public:
  typedef R RunType(Args...);

  Callback() = default;

  bool is_null() const { return !state_; }
  void Reset() { state_.reset(); }
  bool Equals(const Callback& other) const { return state_ == other.state_; }

  // A null callback does nothing and returns a value-initialised R.
  R Run(Args... args) const {
    if (!state_) return R();
    return (*state_)(std::forward<Args>(args)...);
  }

 private:
  friend struct internal::CallbackFactory;
  typedef std::function<R(Args...)> Function;

  explicit Callback(std::shared_ptr<const Function> state) : state_(std::move(state)) {}

  std::shared_ptr<const Function> state_;
};

typedef Callback<void()> Closure;

}  // namespace base

// Callbacks are made with base::Bind; whoever names one may make one.
#include "include/base/cef_bind.h"
