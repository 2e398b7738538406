// The services' entries over the engine: cookies through its cookie manager,
// JSON through jsoncpp; values, streams, paths, crash keys and plug-in
// registrations are the framework's own.
#include <libsoup/soup.h>

#include <algorithm>
#include <cctype>

#include "common/ServicesEntryTable.h"
#include "framework/FrameworkLog.h"
#include "framework/services/BinaryValueImpl.h"
#include "framework/services/CrashKeys.h"
#include "framework/services/DataStreamReader.h"
#include "framework/services/DictionaryValueImpl.h"
#include "framework/services/DragDataImpl.h"
#include "framework/services/FileStreamReader.h"
#include "framework/services/FrameworkPaths.h"
#include "framework/services/StreamWriters.h"
#include "framework/services/ValueImpl.h"
#include "framework/services/WidevineRegistry.h"
#include "services/CookieCheck.h"
#include "services/CookieServicesModule.h"
#include "services/CookieStorage.h"
#include "services/EngineAnswer.h"
#include "services/EngineCookieJar.h"
#include "services/JsonValueReader.h"
#include "services/JsonValueWriter.h"
#include "services/TracingCalls.h"
#include "ui/EngineContext.h"
#include "ui/WebPluginInfo.h"

namespace cef_framework {

namespace {

using cef_webkit::CookieCheck;
using cef_webkit::CookieServicesModule;
using cef_webkit::CookieStorage;
using cef_webkit::EngineAnswer;
using cef_webkit::EngineContext;
using cef_webkit::EngineCookieJar;
using cef_webkit::SharedCookieList;
using cef_webkit::SoupCookiePtr;
using cef_webkit::BeginTracing;
using cef_webkit::EndTracing;

// Hands `ref` across with one reference for the caller.
template <typename T>
T* HandOut(CefRefPtr<T> ref) {
  // The added reference outlives `ref`, which drops its own on return. The caller must release it;
  // null passes through as null.
  if (ref) ref->AddRef();
  return ref.get();
}

CefValue* CreateValue() { return HandOut<CefValue>(new ValueImpl()); }

CefDictionaryValue* CreateDictionaryValue() {
  return HandOut<CefDictionaryValue>(new DictionaryValueImpl());
}

CefBinaryValue* CreateBinaryValue(const void* data, size_t size) {
  // Null with size 0 makes an empty value; null with a size is refused before a range is built
  // from it. The bytes are copied, so the caller may free its buffer afterwards.
  if (!data && size != 0) return nullptr;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  return HandOut<CefBinaryValue>(
      new BinaryValueImpl(std::vector<unsigned char>(bytes, bytes + size)));
}

CefValue* ParseJson(const std::string& json, int options, std::string* error) {
  // A failed parse gives null here, with the reason in `error` when the caller passed one.
  return HandOut(cef_webkit::JsonValueReader::Parse(json, options, error));
}

bool WriteJson(CefValue* node, int options, std::string* json) {
  return cef_webkit::JsonValueWriter::Write(node, options, json);
}

CefCookieManager* GetGlobalCookieManager(CefCompletionCallback* callback) {
  CefRefPtr<CefCookieManager> manager = CookieServicesModule::Get().CookieManager();
  // Without a manager the callback is dropped and null is returned.
  if (manager && callback) {
    // The caller passes a bare pointer. This reference is copied into both closures and keeps the
    // callback alive until it has run.
    CefRefPtr<CefCompletionCallback> held(callback);
    // Ready once the engine has answered what was asked before: on the UI
    // thread, which is the main loop's.
    platform::MainRunLoop::Get().Post(
        [held] { EngineCookieJar::Get().AfterPending([held] { held->OnComplete(); }); });
  }
  // Returned without waiting for the callback.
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
  // Same rule as in CreateBinaryValue: null is accepted only for an empty reader, and the bytes
  // are copied.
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

std::vector<std::string> CookieSchemes() {
  CefRefPtr<cef_webkit::EngineCookieManager> manager = CookieServicesModule::Get().CookieManager();
  // Until there is a cookie manager, http and https are the schemes that keep cookies.
  return manager ? manager->SupportedSchemes() : std::vector<std::string>{"http", "https"};
}

bool SchemeKept(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::vector<std::string> schemes = CookieSchemes();
  return std::find(schemes.begin(), schemes.end(), scheme) != schemes.end();
}

std::string WidevineCdmPath() { return WidevineRegistry::Get().Path(); }

std::vector<CefCookie> StoredCookies() {
  // The jar answers through a callback and Wait turns that into a return value. `done` is copied
  // into the inner callback, so it is still there when the jar answers later.
  return EngineAnswer::Wait<std::vector<CefCookie>>(
      [](std::function<void(std::vector<CefCookie>)> done) {
        EngineCookieJar::Get().GetAll([done](SharedCookieList list) { done(list->cookies); });
      },
      {});
}

// The Cookie header the engine sends with a request to `url`.
std::string CookieHeaderFor(const std::string& url) {
  // A scheme that keeps no cookies gets an empty header without the jar being asked.
  if (!SchemeKept(url)) return std::string();
  return EngineAnswer::Wait<std::string>(
      [url](std::function<void(std::string)> done) {
        EngineCookieJar::Get().GetForUrl(url, [done](SharedCookieList list) {
          std::string header;
          for (const CefCookie& cookie : list->cookies) {
            // Puts the separator before every cookie but the first: a=1 and b=2 give "a=1; b=2".
            // No cookies give an empty string.
            if (!header.empty()) header += "; ";
            header += cookie.name.ToString() + "=" + cookie.value.ToString();
          }
          done(header);
        });
      },
      std::string());
}

// Set-Cookie values of a response from `url`, read by the engine's parser.
void StoreResponseCookies(const std::string& url, const std::vector<std::string>& lines) {
  // Null for an address that cannot be parsed. Each line is then refused with a warning and no
  // cookie is added.
  GUri* origin = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
  // A std::function must be copyable, so the closure below holds the cookies through shared
  // pointers and moves each one out when it hands it to the jar.
  std::vector<std::shared_ptr<SoupCookiePtr>> cookies;
  for (const std::string& line : lines) {
    // The parser also gives null for a line it cannot read or whose domain does not fit the
    // origin, so one test covers every refusal.
    SoupCookie* parsed = origin && SchemeKept(url) ? soup_cookie_parse(line.c_str(), origin) : nullptr;
    if (!parsed) {
      FrameworkLog::Write(LOGSEVERITY_WARNING, __FILE__, __LINE__,
                          "Set-Cookie from " + CookieCheck::Origin(url) + " refused");
      // One refused line does not hold back the others.
      continue;
    }
    cookies.push_back(std::make_shared<SoupCookiePtr>(parsed));
  }
  // Released only after the loop, as each parse needs the origin.
  if (origin) g_uri_unref(origin);
  EngineAnswer::Wait<bool>(
      [cookies](std::function<void(bool)> done) {
        // The result of each single add is ignored; a cookie the jar turns down is not reported
        // from here.
        for (const auto& cookie : cookies) EngineCookieJar::Get().Add(std::move(*cookie), [](bool) {});
        // Must follow the adds: it reports once what was asked before it is answered, so a read
        // after this function finds the new cookies.
        EngineCookieJar::Get().AfterPending([done] { done(true); });
      },
      false);
}

void ReloadCookieStore(const std::string& cache_path) {
  EngineAnswer::Wait<bool>(
      [cache_path](std::function<void(bool)> done) {
        EngineContext* context = EngineContext::Get();
        // An ephemeral data manager keeps nothing on disk, so there is no file to read again.
        if (context && !webkit_website_data_manager_is_ephemeral(context->data_manager())) {
          WebKitCookieManager* manager =
              webkit_website_data_manager_get_cookie_manager(context->data_manager());
          // Through memory: the engine ignores a change to the file it uses.
          CookieStorage::Use(manager, std::string());
          CookieStorage::Use(manager, CookieStorage::Prepare(cache_path));
        }
        // Called whether or not the store was reloaded; otherwise Wait would get no answer in the
        // cases that are passed over.
        done(true);
      },
      false);
}

std::string CookieFilePath(const std::string& cache_path) {
  return CookieStorage::FilePath(cache_path);
}

std::string ResourcesDirFor(const std::string& executable) {
  return FrameworkPaths::ResourcesDirFor(executable);
}

void* EngineWebContext() {
  // Borrowed, with no reference added for the caller. Null while there is no engine context.
  EngineContext* context = EngineContext::Get();
  return context ? context->web_context() : nullptr;
}

CefStreamWriter* CreateFileWriter(const std::string& path) {
  return HandOut(FileStreamWriter::Open(path));
}

CefStreamWriter* CreateHandlerWriter(CefWriteHandler* handler) {
  // A writer without a handler has nowhere to write, so none is made.
  if (handler == nullptr) return nullptr;
  return HandOut<CefStreamWriter>(new HandlerStreamWriter(handler));
}

CefDragData* CreateDragData() { return HandOut<CefDragData>(new DragDataImpl({})); }

void VisitWebPluginInfo(CefWebPluginInfoVisitor* visitor) {
  cef_webkit::WebPluginInfo::Visit(visitor);
}

// Filled by position, so the order must match the fields of CefServicesEntryTable. The compiler
// does not notice a swap of two entries with the same signature, such as CookieFilePath and
// ResourcesDirFor. The first field holds the table's size in bytes.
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
    &EngineWebContext,
    &BeginTracing,
    &EndTracing,
    &CreateFileWriter,
    &CreateHandlerWriter,
    &CreateDragData,
    &VisitWebPluginInfo,
};

}  // namespace

// The table is constant and lives as long as the library is loaded; the caller does not free it.
const CefServicesEntryTable* ServicesEntries() { return &kServicesEntries; }

}  // namespace cef_framework
