// The entry table: the library's only exported symbol.
#include <fstream>

#include "common/BrowserEntryTable.h"
#include "common/FrameworkEntryTable.h"
#include "common/ScriptEntryTable.h"
#include "common/ServicesEntryTable.h"
#include "framework/CommandLineImpl.h"
#include "framework/FrameworkContext.h"
#include "framework/FrameworkLog.h"
#include "framework/ListValueImpl.h"

namespace cef_framework {

namespace {

// Hands `ref` across with one reference for the caller.
template <typename T>
T* HandOut(CefRefPtr<T> ref) {
  // This reference is the caller's to release. `ref` gives up its own on return, so without the
  // AddRef a freshly made object would be gone before the caller saw it. Null passes through
  // unchanged.
  if (ref) ref->AddRef();
  return ref.get();
}

bool Initialize(const CefMainArgs& args, const CefSettings& settings, CefApp* application,
                void* /*windows_sandbox_info*/) {
  return FrameworkContext::Get().Initialize(args, settings, application);
}

void Shutdown() { FrameworkContext::Get().Shutdown(); }

void DoMessageLoopWork() { FrameworkContext::Get().DoMessageLoopWork(); }

void RunMessageLoop() { FrameworkContext::Get().RunMessageLoop(); }

void QuitMessageLoop() { FrameworkContext::Get().QuitMessageLoop(); }

bool PostTask(CefThreadId thread_id, CefTask* task, int64 delay_ms) {
  // The raw pointer is wrapped in a counted reference for the call, so a task that nobody else
  // references is destroyed when the post is refused.
  return FrameworkContext::Get().tasks().Post(thread_id, task, delay_ms);
}

bool CurrentlyOn(CefThreadId thread_id) {
  return FrameworkContext::Get().tasks().CurrentlyOn(thread_id);
}

CefCommandLine* CreateCommandLine() {
  return HandOut<CefCommandLine>(new CommandLineImpl());
}

CefCommandLine* GetGlobalCommandLine() {
  // Null once the global command line has been released.
  return HandOut<CefCommandLine>(FrameworkContext::Get().global_command_line().Get());
}

CefListValue* CreateListValue() { return HandOut<CefListValue>(new ListValueImpl()); }

bool PrepareUnload() { return FrameworkContext::DestroyForUnload(); }

std::vector<std::pair<std::string, int>> RegisteredCustomSchemes() {
  return FrameworkContext::Get().schemes().Registered();
}

// Certificates are checked against the system's store; a revocation list is
// only read to report whether it is usable.
void LoadCrlSetsFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    FrameworkLog::Write(LOGSEVERITY_ERROR, __FILE__, __LINE__, "cannot read the CRL set " + path);
    return;
  }
  FrameworkLog::Write(LOGSEVERITY_INFO, __FILE__, __LINE__, "CRL set loaded from " + path);
}

// The initializers are positional, so their order must match the members of
// CefFrameworkEntryTable; a new entry goes at the same place in both. The leading size is that of
// the table as this library was built.
const CefFrameworkEntryTable kEntryTable = {
    sizeof(CefFrameworkEntryTable),
    &Initialize,
    &Shutdown,
    &DoMessageLoopWork,
    &RunMessageLoop,
    &QuitMessageLoop,
    &PostTask,
    &CurrentlyOn,
    &CreateCommandLine,
    &GetGlobalCommandLine,
    &CreateListValue,
    &FrameworkLog::Write,
    &PrepareUnload,
    &RegisteredCustomSchemes,
    &LoadCrlSetsFile,
    ScriptEntries(),
    BrowserEntries(),
    ServicesEntries(),
};

}  // namespace

}  // namespace cef_framework

// C linkage keeps the name unmangled, so the symbol can be looked up by this exact text, and
// default visibility exports it even in a build that hides symbols. The table is static: callers
// must not free it, nor use it after the library is unmapped.
extern "C" __attribute__((visibility("default"))) const CefFrameworkEntryTable*
cef_framework_entry_table() {
  return &cef_framework::kEntryTable;
}
