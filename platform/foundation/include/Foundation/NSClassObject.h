// Classes looked up by name. A `Class` is a small object that knows its
// name and makes instances (`alloc`: a new object, count 1, not yet
// initialised). Stand-ins register the classes that the programs look up
// by name; unknown names give nil.
//
//   Class window_class =
//   NSClassFromString(NSString::stringWithUTF8String("UnderlayOpenGLHostingWindow")); NSWindow*
//   window = window_class->AllocAs<NSWindow>()->initWithContentRect_styleMask_backing_defer(...);
#pragma once

#include <functional>
#include <string>

#include "Foundation/NSObjCRuntime.h"

class NSString;

class NSClassObject {
 public:
  using Factory = std::function<id()>;

  NSClassObject(std::string name, Factory factory);

  const std::string& Name() const { return name_; }
  id alloc() const { return factory_(); }
  // The new instance as a T; nullptr (nothing leaked) when it is not one.
  template <class T>
  T* AllocAs() const {
    id object = alloc();
    T* typed = dynamic_cast<T*>(object);
    if (typed == nullptr) ReleaseMismatch(object);
    return typed;
  }

 private:
  static void ReleaseMismatch(id object);

  std::string name_;
  Factory factory_;
};

typedef const NSClassObject* Class;

// nil for a nil name or a class nobody registered.
Class NSClassFromString(NSString* name);
NSString* NSStringFromClass(Class cls);  // autoreleased; nil for nil

namespace platform {

// Any thread. Registers (or replaces) the class named `name`. The class
// object lives as long as the process.
Class RegisterClass(const std::string& name, NSClassObject::Factory factory);

template <class T>
Class RegisterClass(const std::string& name) {
  return RegisterClass(name, [] { return static_cast<id>(new T); });
}

}  // namespace platform
