// The main thread's loop as the rest of the program sees it.
#pragma once

#include "easylogging++.h"
#include "include/base/cef_callback.h"
#include "include/cef_task.h"

namespace client {

class MainMessageLoop {
 public:
  // The process's loop, or null before it was created and after deletion.
  static MainMessageLoop* Get();

  virtual int Run() = 0;
  virtual void Quit() = 0;
  virtual void PostTask(CefRefPtr<CefTask> task) = 0;
  virtual bool RunsTasksOnCurrentThread() const = 0;
  virtual ~MainMessageLoop();

  void PostClosure(const base::Closure& closure);

 protected:
  MainMessageLoop();

 private:
  MainMessageLoop(const MainMessageLoop&) = delete;
  MainMessageLoop& operator=(const MainMessageLoop&) = delete;
};

}  // namespace client

#define CURRENTLY_ON_MAIN_THREAD() client::MainMessageLoop::Get()->RunsTasksOnCurrentThread()
#define REQUIRE_MAIN_THREAD() CHECK(client::MainMessageLoop::Get()->RunsTasksOnCurrentThread())
#define MAIN_POST_TASK(task) client::MainMessageLoop::Get()->PostTask(task)
#define MAIN_POST_CLOSURE(closure) client::MainMessageLoop::Get()->PostClosure(closure)
