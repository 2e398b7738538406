// A native top-level window holding one browser.
#pragma once

#include "RootWindowConfig.h"
#include "include/base/cef_ref_counted.h"
#include "include/cef_app.h"

namespace client {

class RootWindow;

// Deletes a root window on the main thread, whichever thread released it last.
struct DeleteOnMainThread {
  static void Destruct(const RootWindow* window);
};

class RootWindow : public base::RefCountedThreadSafe<RootWindow, DeleteOnMainThread> {
 public:
  // The owner of a root window.
  class Delegate {
   public:
    virtual void OnRootWindowDestroyed(RootWindow* root_window) = 0;
    virtual void OnRootWindowActivated(RootWindow* root_window) = 0;

   protected:
    virtual ~Delegate() {}
  };

  static scoped_refptr<RootWindow> Create(bool use_views);

  virtual void Init(Delegate* delegate, const RootWindowConfig& config,
                    const CefBrowserSettings& settings) = 0;
  virtual void Close(bool force) = 0;
  virtual bool WithExtension() const = 0;

 protected:
  friend struct DeleteOnMainThread;
  friend class base::RefCountedThreadSafe<RootWindow, DeleteOnMainThread>;

  RootWindow();
  virtual ~RootWindow();

  Delegate* delegate_;
};

}  // namespace client
