#include "wrapper/FrameworkLibrary.h"

#include <atomic>

namespace cef_wrapper {

namespace {
std::atomic<const CefFrameworkEntryTable*> g_table{nullptr};
}  // namespace

const CefFrameworkEntryTable* FrameworkTable() { return g_table.load(std::memory_order_acquire); }

bool InstallFrameworkTable(const CefFrameworkEntryTable* table) {
  const CefFrameworkEntryTable* expected = nullptr;
  return g_table.compare_exchange_strong(expected, table, std::memory_order_acq_rel);
}

void RemoveFrameworkTable() { g_table.store(nullptr, std::memory_order_release); }

}  // namespace cef_wrapper
