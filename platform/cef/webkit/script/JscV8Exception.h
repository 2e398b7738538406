// A thrown script value as the API reports it, and the minimal stack trace.
#pragma once

#include <string>

#include "framework/LiveObject.h"
#include "include/cef_v8.h"

namespace cef_webkit {

class JscV8Exception : public CefV8Exception, private cef_framework::LiveObject {
 public:
  struct Details {
    // "Uncaught Error: text".
    std::string message;
    std::string source_line;
    std::string resource_name;
    // 1-based; 0 when unknown.
    int line_number = 0;
    // 0-based, as the engine gives them; 0 when unknown.
    int start_column = 0;
    int start_position = 0;
  };

  explicit JscV8Exception(Details details) : details_(std::move(details)) {}

  const Details& details() const { return details_; }

  CefString GetMessage() override { return details_.message; }
  CefString GetSourceLine() override { return details_.source_line; }
  CefString GetScriptResourceName() override { return details_.resource_name; }
  int GetLineNumber() override { return details_.line_number; }
  // The engine gives one point, not a range: the range is that character.
  int GetStartPosition() override { return details_.start_position; }
  int GetEndPosition() override { return details_.line_number ? details_.start_position + 1 : 0; }
  int GetStartColumn() override { return details_.start_column; }
  int GetEndColumn() override { return details_.line_number ? details_.start_column + 1 : 0; }

 private:
  Details details_;

  IMPLEMENT_REFCOUNTING(JscV8Exception);
};

class JscV8StackTrace : public CefV8StackTrace, private cef_framework::LiveObject {
 public:
  explicit JscV8StackTrace(int frame_count) : frame_count_(frame_count) {}

  bool IsValid() override { return true; }
  int GetFrameCount() override { return frame_count_; }

 private:
  int frame_count_;

  IMPLEMENT_REFCOUNTING(JscV8StackTrace);
};

}  // namespace cef_webkit
