/*
 * Holds the process's command line behind a mutex and hands out counted references to it. Get
 * creates the line on demand, but not after Release.
 */
#include "framework/GlobalCommandLine.h"

namespace cef_framework {

CefRefPtr<CommandLineImpl> GlobalCommandLine::Get() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!line_ && !released_) {
    line_ = CommandLineImpl::FromProcess();
    line_->SetReadOnly(true);
  }
  return line_;
}

CefRefPtr<CommandLineImpl> GlobalCommandLine::Rebuild(const CefMainArgs& args,
                                                      bool arguments_disabled) {
  CefRefPtr<CommandLineImpl> line = new CommandLineImpl();
  // With arguments disabled only argv[0] is kept, so an argc of 4 becomes 1; an argc of 0 stays 0.
  const int argc = arguments_disabled && args.argc > 1 ? 1 : args.argc;
  line->InitFromArgv(argc, args.argv);
  CefRefPtr<CommandLineImpl> old;
  {
    std::lock_guard<std::mutex> guard(lock_);
    old = line_;
    line_ = line;
  }
  return line;
}

void GlobalCommandLine::Release() {
  CefRefPtr<CommandLineImpl> old;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // `old` is declared outside the locked block, so if this was the last reference the line is
    // destroyed without the lock held.
    old = line_;
    line_ = nullptr;
    released_ = true;
  }
}

int GlobalCommandLine::ReferencesHeldOnlyHere() {
  std::lock_guard<std::mutex> guard(lock_);
  return line_ && line_->HasOneRef() ? 1 : 0;
}

}  // namespace cef_framework
