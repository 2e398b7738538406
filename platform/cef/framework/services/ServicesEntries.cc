/*
 * Fills a constant table of function pointers through which callers reach the framework's
 * services: values, JSON, cookies, streams, crash keys, paths and the Widevine registry. The
 * entries are thin adapters that forward to a service class. Those that return a framework object
 * pass a raw pointer that already carries one reference, which the receiver must release.
 * ServicesEntries gives out the table's address.
 */
#include "common/ServicesEntryTable.h"
#include "framework/services/BinaryValueImpl.h"
#include "framework/services/CookieStore.h"
#include "framework/services/CrashKeys.h"
#include "framework/services/DataStreamReader.h"
#include "framework/services/DictionaryValueImpl.h"
#include "framework/services/FileStreamReader.h"
#include "framework/services/FrameworkPaths.h"
#include "framework/services/JsonReader.h"
#include "framework/services/JsonWriter.h"
#include "framework/services/ServicesModule.h"
#include "framework/services/ServicesTask.h"
#include "framework/services/ValueImpl.h"
#include "framework/services/WidevineRegistry.h"

namespace cef_framework {

namespace {

// Hands `ref` across with one reference for the caller.
template <typename T>
T* HandOut(CefRefPtr<T> ref) {
  // The local CefRefPtr drops its own reference on return, so without this AddRef a newly created
  // object would be destroyed before the caller saw it. A null `ref` comes out as null.
  if (ref) ref->AddRef();
  return ref.get();
}

CefValue* CreateValue() { return HandOut<CefValue>(new ValueImpl()); }

CefDictionaryValue* CreateDictionaryValue() {
  return HandOut<CefDictionaryValue>(new DictionaryValueImpl());
}

CefBinaryValue* CreateBinaryValue(const void* data, size_t size) {
  // Null is accepted only with size 0: the range is then empty and so is the value.
  if (!data && size != 0) return nullptr;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  return HandOut<CefBinaryValue>(
      new BinaryValueImpl(std::vector<unsigned char>(bytes, bytes + size)));
}

CefValue* ParseJson(const std::string& json, int options, std::string* error) {
  return HandOut(JsonReader::Parse(json, options, error));
}

bool WriteJson(CefValue* node, int options, std::string* json) {
  // The raw pointer converts to a CefRefPtr, which holds a reference only for the length of the
  // call.
  return JsonWriter::Write(node, options, json);
}

CefCookieManager* GetGlobalCookieManager(CefCompletionCallback* callback) {
  CefRefPtr<CefCookieManager> manager = ServicesModule::Get().CookieManager();
  // Without a manager the callback is not run at all, and the caller gets null.
  if (manager && callback) {
    // The lambda copies this reference, so the callback stays alive until the task has run or been
    // dropped.
    CefRefPtr<CefCompletionCallback> held(callback);
    // The store was loaded during CefInitialize; say so on the UI thread.
    ServicesTask::Post(TID_UI, [held] { held->OnComplete(); });
  }
  return HandOut(manager);
}

bool CrashReportingEnabled() { return CrashKeys::ReportingEnabled(); }

void SetCrashKeyValue(const std::string& key, const std::string& value) {
  CrashKeys::Get().Set(key, value);
}

CefStreamReader* CreateFileReader(const std::string& path) {
  return HandOut(FileStreamReader::Open(path));
}

CefStreamReader* CreateDataReader(const void* data, size_t size) {
  // Same rule as for binary values: null data with a size is refused, null with size 0 is an empty
  // stream.
  if (!data && size != 0) return nullptr;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  return HandOut<CefStreamReader>(
      new DataStreamReader(std::vector<unsigned char>(bytes, bytes + size)));
}

bool GetPath(int key, std::string* path) { return FrameworkPaths::Get(key, path); }

void RegisterWidevineCdm(const std::string& path, CefRegisterCdmCallback* callback) {
  WidevineRegistry::Get().Register(path, callback);
}

std::map<std::string, std::string> CrashKeyValues() { return CrashKeys::Get().All(); }

std::vector<std::string> CookieSchemes() { return CookieStore::Global().SupportedSchemes(); }

std::string WidevineCdmPath() { return WidevineRegistry::Get().Path(); }

std::vector<CefCookie> StoredCookies() { return CookieStore::Global().AllCookies(); }

std::string CookieHeaderFor(const std::string& url) {
  return CookieStore::Global().CookieHeaderFor(url);
}

void StoreResponseCookies(const std::string& url, const std::vector<std::string>& lines) {
  CookieStore::Global().StoreResponseCookies(url, lines);
}

void ReloadCookieStore(const std::string& cache_path) { CookieStore::Global().Open(cache_path); }

std::string CookieFilePath(const std::string& cache_path) {
  return CookieStore::FilePath(cache_path);
}

std::string ResourcesDirFor(const std::string& executable) {
  return FrameworkPaths::ResourcesDirFor(executable);
}

// Filled by position, so the entries must stay in the order of the fields in
// CefServicesEntryTable. The first field holds the table's size in bytes.
const CefServicesEntryTable kServicesEntries = {
    sizeof(CefServicesEntryTable),
    &CreateValue,
    &CreateDictionaryValue,
    &CreateBinaryValue,
    &ParseJson,
    &WriteJson,
    &GetGlobalCookieManager,
    &CrashReportingEnabled,
    &SetCrashKeyValue,
    &CreateFileReader,
    &CreateDataReader,
    &GetPath,
    &RegisterWidevineCdm,
    &CrashKeyValues,
    &CookieSchemes,
    &WidevineCdmPath,
    &StoredCookies,
    &CookieHeaderFor,
    &StoreResponseCookies,
    &ReloadCookieStore,
    &CookieFilePath,
    &ResourcesDirFor,
    // No engine here.
    nullptr,
};

}  // namespace

// The table has static storage, so the pointer stays good for the life of the process and must not
// be freed.
const CefServicesEntryTable* ServicesEntries() { return &kServicesEntries; }

}  // namespace cef_framework
