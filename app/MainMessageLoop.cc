/*
 * Holds the process-wide loop pointer, set by the constructor and cleared by the destructor, and
 * wraps closures as tasks for the subclass's PostTask.
 */
#include "MainMessageLoop.h"

#include "include/wrapper/cef_closure_task.h"

namespace client {

namespace {
MainMessageLoop* g_main_message_loop = nullptr;
}  // namespace

MainMessageLoop::MainMessageLoop() { g_main_message_loop = this; }

MainMessageLoop::~MainMessageLoop() { g_main_message_loop = nullptr; }

MainMessageLoop* MainMessageLoop::Get() { return g_main_message_loop; }

void MainMessageLoop::PostClosure(const base::Closure& closure) {
  PostTask(CefCreateClosureTask(closure));
}

}  // namespace client
