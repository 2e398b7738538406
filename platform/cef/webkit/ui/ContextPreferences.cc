// A request context's preferences, and their reach into the views of its
// browsers.
#include "ui/BrowserList.h"
#include "ui/RequestContexts.h"
#include "ui/WebBrowser.h"

namespace cef_webkit {

bool WebRequestContext::HasPreference(const CefString& name) {
  return preferences_->Has(name.ToString());
}

CefRefPtr<CefValue> WebRequestContext::GetPreference(const CefString& name) {
  return preferences_->Get(name.ToString());
}

CefRefPtr<CefDictionaryValue> WebRequestContext::GetAllPreferences(bool include_defaults) {
  return preferences_->GetAll(include_defaults);
}

// The same test as HasPreference: a name the store knows counts as settable. Whether a value is
// acceptable is decided only by SetPreference.
bool WebRequestContext::CanSetPreference(const CefString& name) {
  return preferences_->Has(name.ToString());
}

// Stores the value first, then pushes the settings to the open views. On failure no view is
// touched and error gets the reason; on success error is left as it was.
bool WebRequestContext::SetPreference(const CefString& name, CefRefPtr<CefValue> value,
                                      CefString& error) {
  std::string why;
  if (!preferences_->Set(name.ToString(), value, &why)) {
    error = why;
    return false;
  }
  for (const CefRefPtr<WebBrowser>& browser : BrowserList::Get().All()) {
    // Compares the stores by pointer, so the change reaches every browser whose context shares
    // this store, not just those holding this very object. Browsers without a view are skipped.
    if (PreferencesOf(browser->GetRequestContext()) != preferences_ || !browser->web_view())
      continue;
    preferences_->ApplyTo(webkit_web_view_get_settings(browser->web_view()));
  }
  return true;
}

void WebRequestContext::ApplyPreferences(CefRefPtr<CefRequestContext> context,
                                         WebKitSettings* settings) {
  std::shared_ptr<Preferences> preferences = PreferencesOf(context);
  if (preferences) preferences->ApplyTo(settings);
}

// A null context stands for the global one. A context of another class fails the cast and gives
// null, so callers must check the result.
std::shared_ptr<Preferences> WebRequestContext::PreferencesOf(
    CefRefPtr<CefRequestContext> context) {
  CefRefPtr<WebRequestContext> web =
      context ? dynamic_cast<WebRequestContext*>(context.get()) : WebRequestContext::Global().get();
  return web ? web->preferences_ : nullptr;
}

}  // namespace cef_webkit
