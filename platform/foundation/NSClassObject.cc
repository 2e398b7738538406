/*
 * Maps class names to class objects for the whole process. RegisterClass adds to the table and
 * NSClassFromString searches it, both under the table's own lock, while NSStringFromClass needs
 * only the class object.
 */
#include "Foundation/NSClassObject.h"

#include <map>
#include <memory>
#include <mutex>

#include "Foundation/NSObject.h"
#include "Foundation/NSString.h"
#include "PlatformLog.h"

namespace {

struct ClassTable {
  std::mutex lock;
  // Replaced classes stay alive: callers may still hold their Class.
  std::map<std::string, std::unique_ptr<NSClassObject>> classes;
  std::vector<std::unique_ptr<NSClassObject>> replaced;
};

// Allocated on first use and never deleted, so lookups still work from static initializers and
// during exit.
ClassTable& Table() {
  static ClassTable* table = new ClassTable;
  return *table;
}

}  // namespace

NSClassObject::NSClassObject(std::string name, Factory factory)
    : name_(std::move(name)), factory_(std::move(factory)) {}

void NSClassObject::ReleaseMismatch(id object) {
  platform::LogPlatformError("Foundation", "alloc: the instance is not of the class asked for");
  if (object != nullptr) object->release();
}

Class NSClassFromString(NSString* name) {
  if (name == nullptr) return nullptr;
  ClassTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.classes.find(name->stdString());
  return it == table.classes.end() ? nullptr : it->second.get();
}

NSString* NSStringFromClass(Class cls) {
  return cls == nullptr ? nil : platform::MakeString(cls->Name());
}

namespace platform {

Class RegisterClass(const std::string& name, NSClassObject::Factory factory) {
  auto cls = std::make_unique<NSClassObject>(name, std::move(factory));
  // Taken before cls is moved from; the move hands over ownership and leaves the object's address
  // unchanged.
  Class result = cls.get();
  ClassTable& table = Table();
  std::lock_guard<std::mutex> guard(table.lock);
  auto& slot = table.classes[name];
  // Indexing makes an empty slot for a new name, so only a repeated name has an old object to
  // park.
  if (slot) table.replaced.push_back(std::move(slot));
  slot = std::move(cls);
  return result;
}

}  // namespace platform
