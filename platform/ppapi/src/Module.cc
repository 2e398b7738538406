/*
 * Ties the plug-in's module and instance objects to the process-wide runtime: InternalInit and the
 * Instance constructor register them, the destructors take them out again, and lookups and
 * outgoing messages go through it. The Instance handlers here are defaults that ignore or decline
 * what they are given.
 */
#include "ppapi/cpp/module.h"

#include "Runtime.h"
#include "ppapi/cpp/graphics_2d.h"
#include "ppapi/cpp/graphics_3d.h"
#include "ppapi/cpp/instance.h"

namespace pp {

Module::Module() = default;

Module::~Module() {
  // A module that is not the registered one, such as one whose InternalInit failed, must not clear
  // another's registration.
  if (internal::Runtime::Get().module() == this) internal::Runtime::Get().SetModule(nullptr);
}

Module* Module::Get() { return internal::Runtime::Get().module(); }

bool Module::Init() { return true; }

Instance* Module::InstanceForPPInstance(PP_Instance instance) {
  return internal::Runtime::Get().FindInstance(instance);
}

bool Module::InternalInit(PP_Module module) {
  pp_module_ = module;
  // Registered before Init so that Module::Get already finds this module inside it.
  internal::Runtime::Get().SetModule(this);
  if (Init()) return true;
  internal::Runtime::Get().SetModule(nullptr);
  return false;
}

Instance::Instance(PP_Instance instance) : pp_instance_(instance) {
  internal::Runtime::Get().AddInstance(instance, this);
}

Instance::~Instance() { internal::Runtime::Get().RemoveInstance(pp_instance_); }

bool Instance::Init(uint32_t, const char*[], const char*[]) { return true; }

void Instance::DidChangeView(const View& view) { DidChangeView(view.GetRect(), view.GetRect()); }

void Instance::DidChangeView(const Rect&, const Rect&) {}

void Instance::DidChangeFocus(bool) {}

bool Instance::HandleInputEvent(const InputEvent&) { return false; }

bool Instance::HandleDocumentLoad(const URLLoader&) { return false; }

void Instance::HandleMessage(const Var&) {}

void Instance::PostMessage(const Var& message) {
  internal::Runtime::Get().DeliverMessage(pp_instance_, message);
}

bool Instance::BindGraphics(const Graphics3D&) { return false; }

}  // namespace pp
