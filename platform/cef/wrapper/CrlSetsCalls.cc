#include "include/cef_crl_sets.h"
#include "wrapper/FrameworkLibrary.h"

void CefLoadCRLSetsFile(const CefString& path) {
  const CefFrameworkEntryTable* table = cef_wrapper::FrameworkTable();
  if (table) table->load_crl_sets_file(path.ToString());
}
