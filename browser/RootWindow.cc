#include "RootWindow.h"

#include "MainContext.h"
#include "MainMessageLoop.h"
#include "RootWindowMac.h"
#include "easylogging++.h"

namespace client {

RootWindowConfig::RootWindowConfig()
    : with_controls(true), with_osr(false), with_extension(false), initially_hidden(false) {
  if (MainContext::Get()) url = MainContext::Get()->GetMainURL();
}

RootWindow::RootWindow() : delegate_(nullptr) {}

RootWindow::~RootWindow() {}

scoped_refptr<RootWindow> RootWindow::Create(bool use_views) {
  if (use_views) {
    LOG(FATAL) << "Views framework is not supported on this platform.";
  }
  return new RootWindowMac();
}

void DeleteOnMainThread::Destruct(const RootWindow* window) {
  if (CURRENTLY_ON_MAIN_THREAD()) {
    delete window;
  } else {
    MAIN_POST_CLOSURE(base::Bind(&DeleteOnMainThread::Destruct, base::Unretained(window)));
  }
}

}  // namespace client
