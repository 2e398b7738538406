// base::Bind: makes a Callback from a free function, a member function (the
// first bound argument is the object) or another Callback, binding leading
// arguments and leaving the rest to Run(). Bound arguments are copied. A bound
// raw pointer to a counted type (one with AddRef and Release) holds a
// reference until the callback is gone, unless wrapped in base::Unretained.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

#include "include/base/cef_callback.h"
#include "include/base/cef_ref_counted.h"

namespace base {

template <typename T>
class UnretainedWrapper {
 public:
  explicit UnretainedWrapper(T* ptr) : ptr_(ptr) {}
  T* get() const { return ptr_; }

 private:
  T* ptr_;
};

// The caller guarantees that `ptr` outlives the callback.
template <typename T>
inline UnretainedWrapper<T> Unretained(T* ptr) {
  return UnretainedWrapper<T>(ptr);
}

namespace internal {

template <typename... T>
struct TypeList {};

template <typename T, typename = void>
struct IsRefCounted : std::false_type {};
template <typename T>
struct IsRefCounted<T, std::void_t<decltype(std::declval<T*>()->AddRef()),
                                   decltype(std::declval<T*>()->Release())>> : std::true_type {};

template <typename T>
class RetainedPointer {
 public:
  explicit RetainedPointer(T* ptr) : ref_(ptr) {}
  T* get() const { return ref_.get(); }

 private:
  scoped_refptr<T> ref_;
};

// What a bound argument of (decayed) type T is stored as.
template <typename T>
struct BoundStorage {
  typedef T Type;
};
template <typename T>
struct BoundStorage<T*> {
  typedef std::conditional_t<IsRefCounted<T>::value, RetainedPointer<T>, T*> Type;
};

template <typename T>
const T& Unwrap(const T& value) {
  return value;
}
template <typename T>
T* Unwrap(const UnretainedWrapper<T>& wrapper) {
  return wrapper.get();
}
template <typename T>
T* Unwrap(const RetainedPointer<T>& retained) {
  return retained.get();
}

// Return type and full parameter list of a bindable functor; a member
// function's object pointer is its first parameter.
template <typename F>
struct FunctorTraits;

template <typename R, typename... P>
struct FunctorTraits<R (*)(P...)> {
  typedef R Return;
  typedef TypeList<P...> Params;
  static constexpr size_t kArity = sizeof...(P);
  template <typename F>
  static F Adapt(F f) {
    return f;
  }
};

template <typename R, typename C, typename... P>
struct FunctorTraits<R (C::*)(P...)> {
  typedef R Return;
  typedef TypeList<C*, P...> Params;
  static constexpr size_t kArity = sizeof...(P) + 1;
  template <typename F>
  static F Adapt(F f) {
    return f;
  }
};

template <typename R, typename C, typename... P>
struct FunctorTraits<R (C::*)(P...) const> {
  typedef R Return;
  typedef TypeList<const C*, P...> Params;
  static constexpr size_t kArity = sizeof...(P) + 1;
  template <typename F>
  static F Adapt(F f) {
    return f;
  }
};

template <typename R, typename... P>
struct FunctorTraits<Callback<R(P...)>> {
  typedef R Return;
  typedef TypeList<P...> Params;
  static constexpr size_t kArity = sizeof...(P);
  static auto Adapt(const Callback<R(P...)>& callback) {
    return [callback](P... args) -> R { return callback.Run(std::forward<P>(args)...); };
  }
};

// The parameter list without its first N entries.
template <size_t N, typename List, typename = void>
struct DropTypes {
  typedef List Type;
};
template <size_t N, typename Head, typename... Tail>
struct DropTypes<N, TypeList<Head, Tail...>, std::enable_if_t<(N > 0)>> {
  typedef typename DropTypes<N - 1, TypeList<Tail...>>::Type Type;
};

struct CallbackFactory {
  template <typename R, typename... Unbound, typename F, typename Bound>
  static Callback<R(Unbound...)> Make(TypeList<Unbound...>, F functor, Bound bound) {
    typedef typename Callback<R(Unbound...)>::Function Function;
    auto state = std::make_shared<const Function>(
        [functor, bound](Unbound... unbound) -> R {
          return std::apply(
              [&](const auto&... stored) -> R {
                return std::invoke(functor, Unwrap(stored)..., std::forward<Unbound>(unbound)...);
              },
              bound);
        });
    return Callback<R(Unbound...)>(std::move(state));
  }
};

}  // namespace internal

template <typename Functor, typename... Args>
auto Bind(Functor functor, Args&&... args) {
  typedef internal::FunctorTraits<Functor> Traits;
  static_assert(sizeof...(Args) <= Traits::kArity, "more bound arguments than parameters");
  typedef typename internal::DropTypes<sizeof...(Args), typename Traits::Params>::Type Unbound;
  return internal::CallbackFactory::Make<typename Traits::Return>(
      Unbound(), Traits::Adapt(functor),
      std::make_tuple(
          typename internal::BoundStorage<std::decay_t<Args>>::Type(std::forward<Args>(args))...));
}

}  // namespace base
