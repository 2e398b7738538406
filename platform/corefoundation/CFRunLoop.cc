/*
 * Passes the CFRunLoop calls on to platform::MainRunLoop, which does the real work. A loop
 * reference is only a token: one for the main thread and one for each other thread that asks, with
 * is_main deciding whether a stop has any effect.
 */
#include "CoreFoundation/CFRunLoop.h"

#include <string>

#include "MainRunLoop.h"
#include "PlatformLog.h"

struct __CFRunLoop {
  bool is_main;
};

// MainRunLoop compares modes by text, so these spellings must equal its own mode names.
const CFStringRef kCFRunLoopDefaultMode = CFSTR("kCFRunLoopDefaultMode");
const CFStringRef kCFRunLoopCommonModes = CFSTR("kCFRunLoopCommonModes");

CFRunLoopRef CFRunLoopGetMain() {
  static __CFRunLoop main_loop{true};
  return &main_loop;
}

CFRunLoopRef CFRunLoopGetCurrent() {
  if (platform::MainRunLoop::IsMainThread()) return CFRunLoopGetMain();
  // Other threads have no sources of their own, so their loop never runs.
  thread_local __CFRunLoop thread_loop{false};
  // The token is thread-local, so the reference must not be used after its thread ends.
  return &thread_loop;
}

void CFRunLoopRun() {
  if (!platform::MainRunLoop::IsMainThread()) return;
  platform::MainRunLoop::Get().Run(platform::kDefaultRunLoopMode);
}

SInt32 CFRunLoopRunInMode(CFStringRef mode, CFTimeInterval seconds,
                          Boolean return_after_source_handled) {
  if (!platform::MainRunLoop::IsMainThread()) return kCFRunLoopRunFinished;
  const char* name = CFStringGetCStringPtr(mode, kCFStringEncodingUTF8);
  if (name == nullptr) {
    platform::LogPlatformError("CoreFoundation", "CFRunLoopRunInMode: no mode given");
    return kCFRunLoopRunFinished;
  }
  // The result passes through unmapped, so RunResult's values must agree with the kCFRunLoopRun
  // constants.
  return platform::MainRunLoop::Get().RunInMode(name, seconds, return_after_source_handled != 0);
}

void CFRunLoopStop(CFRunLoopRef loop) {
  if (loop == nullptr) {
    platform::LogPlatformError("CoreFoundation", "CFRunLoopStop: null loop refused");
    return;
  }
  if (loop->is_main) platform::MainRunLoop::Get().Stop();
}
