// Extensions in the engine: a folder with a manifest, an identifier that
// stays the same for the same folder, and its files served under
// "chrome-extension://" + identifier + "/" by a URI-scheme handler.
#pragma once

#include <string>

#include "framework/LiveObject.h"
#include "include/cef_extension.h"
#include "include/internal/cef_types_browser.h"

namespace cef_webkit {

class WebExtension : public CefExtension, private cef_framework::LiveObject {
 public:
  // The identifier of the folder at `path`: 32 letters a to p from the
  // SHA-256 of the path.
  static std::string IdentifierFor(const std::string& path);
  // The manifest.json of `folder` as a dictionary; null (and `error` set to
  // the framework's error code) when it is missing or no JSON object.
  static CefRefPtr<CefDictionaryValue> ReadManifest(const std::string& folder,
                                                    cef_errorcode_t* error);

  // UI thread. Makes the extension, keeps it for the scheme handler and the
  // browsers that show its pages, and registers the scheme on first use.
  static CefRefPtr<WebExtension> Register(const std::string& path,
                                          CefRefPtr<CefDictionaryValue> manifest);
  // UI thread. The extension whose pages `url` addresses, or null.
  static CefRefPtr<WebExtension> ForUrl(const std::string& url);

  // CefExtension
  CefString GetIdentifier() override { return id_; }
  CefString GetPath() override { return path_; }
  CefRefPtr<CefDictionaryValue> GetManifest() override { return manifest_; }

 private:
  WebExtension(const std::string& id, const std::string& path,
               CefRefPtr<CefDictionaryValue> manifest);
  ~WebExtension() override = default;

  const std::string id_;
  const std::string path_;
  const CefRefPtr<CefDictionaryValue> manifest_;

  IMPLEMENT_REFCOUNTING(WebExtension);
  DISALLOW_COPY_AND_ASSIGN(WebExtension);
};

}  // namespace cef_webkit
