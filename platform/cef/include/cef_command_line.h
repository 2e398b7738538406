// A process command line: the program, then switches ("--name",
// "--name=value", also "-name=value") and arguments in the order given. A
// lone "--" ends switch parsing. Switch names are case-sensitive; a repeated
// switch stays in the argument vector and its last value wins.
#pragma once

#include <map>
#include <vector>

#include "include/cef_base.h"

class CefCommandLine : public virtual CefBaseRefCounted {
 public:
  typedef std::vector<CefString> ArgumentList;
  typedef std::map<CefString, CefString> SwitchMap;

  // A new, empty and writable line; null when the framework is not loaded.
  static CefRefPtr<CefCommandLine> CreateCommandLine();
  // The process's line: its own arguments until CefInitialize, then the main
  // arguments as the application adjusted them; read-only; null after
  // CefShutdown.
  static CefRefPtr<CefCommandLine> GetGlobalCommandLine();

  virtual bool IsValid() = 0;
  // Changes to a read-only line are refused and logged.
  virtual bool IsReadOnly() = 0;
  // A writable copy.
  virtual CefRefPtr<CefCommandLine> Copy() = 0;

  virtual void InitFromArgv(int argc, const char* const* argv) = 0;
  // Splits at white space; quotes have no meaning.
  virtual void InitFromString(const CefString& command_line) = 0;
  virtual void Reset() = 0;

  // Program first, then every element in order; an appended switch appears as
  // "--name" or "--name=value".
  virtual void GetArgv(std::vector<CefString>& argv) = 0;
  // The argument vector joined by single spaces, without quoting (an empty
  // program is left out).
  virtual CefString GetCommandLineString() = 0;

  virtual CefString GetProgram() = 0;
  virtual void SetProgram(const CefString& program) = 0;

  virtual bool HasSwitches() = 0;
  virtual bool HasSwitch(const CefString& name) = 0;
  // Empty when the switch is missing or has no value.
  virtual CefString GetSwitchValue(const CefString& name) = 0;
  virtual void GetSwitches(SwitchMap& switches) = 0;
  // Appended switches go before a "--" terminator, so they stay switches.
  virtual void AppendSwitch(const CefString& name) = 0;
  virtual void AppendSwitchWithValue(const CefString& name, const CefString& value) = 0;

  virtual bool HasArguments() = 0;
  virtual void GetArguments(ArgumentList& arguments) = 0;
  virtual void AppendArgument(const CefString& argument) = 0;

  // Puts the words of `wrapper` (for example "gdb --args") in front of the
  // program; the first word becomes the program.
  virtual void PrependWrapper(const CefString& wrapper) = 0;
};
