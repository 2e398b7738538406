#include "common/ServicesEntryTable.h"

namespace cef_framework {

namespace {
const CefServicesEntryTable kServicesEntries = {
    sizeof(CefServicesEntryTable),
};
}  // namespace

const CefServicesEntryTable* ServicesEntries() { return &kServicesEntries; }

}  // namespace cef_framework
