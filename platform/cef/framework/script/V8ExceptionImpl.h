// A thrown script value, as the API reports it.
#pragma once

#include <string>

#include "framework/LiveObject.h"
#include "include/cef_v8.h"

namespace cef_framework {

// Holds plain copies of the details and no reference to the world or its heap, so an exception can
// still be read after its world is disposed.
class V8ExceptionImpl : public CefV8Exception, private LiveObject {
 public:
  // V8ContextImpl::Eval fills this by position in a braced list, so the order of the fields
  // matters.
  struct Details {
    // "Uncaught Error: text".
    std::string message;
    std::string source_line;
    std::string resource_name;
    // Stays 0 when no script line applies, as for a context that is not valid.
    int line_number = 0;
  };

  explicit V8ExceptionImpl(Details details) : details_(std::move(details)) {}

  const Details& details() const { return details_; }

  CefString GetMessage() override { return details_.message; }
  CefString GetSourceLine() override { return details_.source_line; }
  CefString GetScriptResourceName() override { return details_.resource_name; }
  int GetLineNumber() override { return details_.line_number; }
  // Positions are not tracked.
  int GetStartPosition() override { return 0; }
  int GetEndPosition() override { return 0; }
  int GetStartColumn() override { return 0; }
  int GetEndColumn() override { return 0; }

 private:
  Details details_;

  IMPLEMENT_REFCOUNTING(V8ExceptionImpl);
};

// Only a number of frames, counted once by V8Factory::GetCurrentStackTrace; it does not follow
// later calls.
class V8StackTraceImpl : public CefV8StackTrace, private LiveObject {
 public:
  explicit V8StackTraceImpl(int frame_count) : frame_count_(frame_count) {}

  // Nothing here depends on the heap, so disposal of the world does not make the trace invalid.
  bool IsValid() override { return true; }
  int GetFrameCount() override { return frame_count_; }

 private:
  int frame_count_;

  IMPLEMENT_REFCOUNTING(V8StackTraceImpl);
};

}  // namespace cef_framework
