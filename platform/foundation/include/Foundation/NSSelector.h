// Selectors. A method of an object class is named by its member-function
// pointer, e.g. `SEL s = &ClientAppDelegate::createApplication;`, and sent
// later to a receiver. Arguments are objects (id or a pointer to an NSObject
// subclass); sending checks the receiver's and the arguments' classes, so a
// mismatch is refused with a log line instead of calling through a bad cast.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Foundation/NSObjCRuntime.h"

class SEL {
 public:
  static constexpr std::size_t kMaxArguments = 2;

  SEL() = default;

  template <class R, class Class, class... P>
  SEL(R (Class::*method)(P...))  // NOLINT: converts like a selector literal
  : arity_(sizeof...(P)), invoke_([method](NSObject* receiver, NSObject* const* args) {
      Class* target = dynamic_cast<Class*>(receiver);
      if (target == nullptr) return false;
      return Call(target, method, args, std::index_sequence_for<P...>{});
    }) {
    static_assert(sizeof...(P) <= kMaxArguments, "a selector takes at most two objects");
  }

  // Sends the message; false (and a log line) when the receiver or an
  // argument is not of the class the method declares, or the selector is empty.
  bool Send(id receiver, id first = nil, id second = nil) const;

  std::size_t arity() const { return arity_; }
  explicit operator bool() const { return static_cast<bool>(invoke_); }

 private:
  template <class P>
  static bool Convert(NSObject* in, P& out) {
    static_assert(std::is_pointer<P>::value &&
                      std::is_base_of<NSObject, std::remove_cv_t<std::remove_pointer_t<P>>>::value,
                  "selector arguments are objects");
    if (in == nullptr) {
      out = nullptr;
      return true;
    }
    out = dynamic_cast<P>(in);
    return out != nullptr;
  }

  template <class R, class Class, class... P, std::size_t... I>
  static bool Call(Class* target, R (Class::*method)(P...), NSObject* const* args,
                   std::index_sequence<I...>) {
    (void)args;
    std::tuple<std::decay_t<P>...> values;
    bool ok = true;
    (void)std::initializer_list<int>{(ok = Convert(args[I], std::get<I>(values)) && ok, 0)...};
    if (!ok) return false;
    (target->*method)(std::get<I>(values)...);
    return true;
  }

  std::size_t arity_ = 0;
  std::function<bool(NSObject*, NSObject* const*)> invoke_;
};
