// The framework's command line. Keeps every element as given, in order, and
// derives switches and arguments from them.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "framework/LiveObject.h"
#include "include/cef_command_line.h"

namespace cef_framework {

// A reference-counted command line whose methods may be called from several threads, since one
// mutex guards all its fields. Results are handed out as copies, so a caller can keep them while
// the line changes.
class CommandLineImpl : public CefCommandLine, private LiveObject {
 public:
  CommandLineImpl();

  // The running process's own arguments (/proc/self/cmdline).
  static CefRefPtr<CommandLineImpl> FromProcess();

  // Works in both directions and is not itself refused on a read-only line.
  void SetReadOnly(bool read_only);

  bool IsValid() override;
  bool IsReadOnly() override;
  CefRefPtr<CefCommandLine> Copy() override;
  void InitFromArgv(int argc, const char* const* argv) override;
  void InitFromString(const CefString& command_line) override;
  void Reset() override;
  void GetArgv(std::vector<CefString>& argv) override;
  CefString GetCommandLineString() override;
  CefString GetProgram() override;
  void SetProgram(const CefString& program) override;
  bool HasSwitches() override;
  bool HasSwitch(const CefString& name) override;
  CefString GetSwitchValue(const CefString& name) override;
  void GetSwitches(SwitchMap& switches) override;
  void AppendSwitch(const CefString& name) override;
  void AppendSwitchWithValue(const CefString& name, const CefString& value) override;
  bool HasArguments() override;
  void GetArguments(ArgumentList& arguments) override;
  void AppendArgument(const CefString& argument) override;
  void PrependWrapper(const CefString& wrapper) override;

 private:
  // kTerminator is the first bare "--"; kWrapper marks words moved in front by PrependWrapper,
  // which are neither switches nor arguments.
  enum class Kind { kSwitch, kArgument, kTerminator, kWrapper };
  struct Element {
    Kind kind;
    // The whole word including dashes and value. GetArgv and GetCommandLineString output this, not
    // name and value.
    std::u16string text;
    std::u16string name;   // switches only
    std::u16string value;  // switches only
  };

  // Private, so that the object goes away through its reference count and not by a direct delete.
  ~CommandLineImpl() override = default;

  static Element Parse(const std::u16string& text, bool switches_ended);
  static std::vector<std::u16string> SplitWords(const std::u16string& text);

  // Callers hold lock_.
  bool Refused(const char* operation) const;
  // Replaces program and elements completely, also when words is empty.
  void InitFromWords(const std::vector<std::u16string>& words);
  void InsertSwitch(const std::u16string& name, const std::u16string& value, bool has_value);

  // Not recursive: a method holding it must use the private helpers and not call another public
  // method that locks.
  mutable std::mutex lock_;
  bool read_only_;
  // Kept apart from elements_, so Reset leaves it and element scans do not see it.
  std::u16string program_;
  std::vector<Element> elements_;

  IMPLEMENT_REFCOUNTING(CommandLineImpl);
};

}  // namespace cef_framework
