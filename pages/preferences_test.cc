/*
 * Reads and changes browser preferences for JSON queries from the "/preferences" page, chosen by
 * the message's "name". Reading returns the context's preferences as JSON. Changing walks a nested
 * dictionary, turns its keys into dotted preference names and converts text to the type each
 * preference holds, then reports what changed. The state query looks at the command line instead
 * of the preferences.
 */
#include "preferences_test.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "include/cef_browser.h"
#include "include/cef_command_line.h"
#include "include/cef_parser.h"
#include "include/cef_request_context.h"
#include "test_runner.h"

namespace client {
namespace preferences_test {

namespace {

const char kTestUrlPath[] = "/preferences";
const char kNameKey[] = "name";
const char kNameValueGet[] = "preferences_get";
const char kNameValueSet[] = "preferences_set";
const char kNameValueState[] = "preferences_state";
const char kIncludeDefaultsKey[] = "include_defaults";
const char kPreferencesKey[] = "preferences";
const int kMessageFormatError = 1;

// One of these on the command line is enough for "proxy_configured" to be true.
const char* const kProxySwitches[] = {"no-proxy-server", "proxy-auto-detect", "proxy-pac-url",
                                      "proxy-server"};

class Handler : public CefMessageRouterBrowserSide::Handler {
 public:
  bool OnQuery(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int64,
               const CefString& request, bool, CefRefPtr<Callback> callback) override {
    if (!frame || !test_runner::IsTestURL(frame->GetURL().ToString(), kTestUrlPath)) return false;
    CefRefPtr<CefValue> value = CefParseJSON(request, JSON_PARSER_RFC);
    if (!value || value->GetType() != VTYPE_DICTIONARY) {
      callback->Failure(kMessageFormatError, "Incorrect message format");
      return true;
    }
    CefRefPtr<CefDictionaryValue> message = value->GetDictionary();
    // VerifyKey has already answered when it returns false, so the query counts as handled and the
    // callback must not be used again.
    if (!VerifyKey(message, kNameKey, VTYPE_STRING, callback)) return true;
    const std::string name = message->GetString(kNameKey).ToString();
    if (name == kNameValueGet) return Get(browser, message, callback);
    if (name == kNameValueSet) return Set(browser, message, callback);
    if (name == kNameValueState) {
      callback->Success(GetJSON(State()));
      return true;
    }
    // An unknown name is declined without an answer, which leaves the query to the router's other
    // handlers. Malformed messages, by contrast, are answered above.
    return false;
  }

 private:
  // Falls back to the global context when the browser, its host or the host's context is null. The
  // result can still be null, so callers test it.
  static CefRefPtr<CefRequestContext> ContextOf(CefRefPtr<CefBrowser> browser) {
    CefRefPtr<CefBrowserHost> host = browser ? browser->GetHost() : nullptr;
    CefRefPtr<CefRequestContext> context = host ? host->GetRequestContext() : nullptr;
    return context ? context : CefRequestContext::GetGlobalContext();
  }

  bool Get(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDictionaryValue> message,
           CefRefPtr<Callback> callback) {
    if (!VerifyKey(message, kIncludeDefaultsKey, VTYPE_BOOL, callback)) return true;
    CefRefPtr<CefRequestContext> context = ContextOf(browser);
    CefRefPtr<CefDictionaryValue> preferences =
        context ? context->GetAllPreferences(message->GetBool(kIncludeDefaultsKey)) : nullptr;
    // Without a context the page receives an empty dictionary, not a failure.
    if (!preferences) preferences = CefDictionaryValue::Create();
    callback->Success(GetJSON(preferences));
    return true;
  }

  // Builds one text from what changed and what went wrong, because a failure can follow changes
  // that stay in force. With "a" set and "b" refused, the page gets a failure reading
  // "Successfully changed 1 preferences; a", then the error on a new line.
  bool Set(CefRefPtr<CefBrowser> browser, CefRefPtr<CefDictionaryValue> message,
           CefRefPtr<Callback> callback) {
    if (!VerifyKey(message, kPreferencesKey, VTYPE_DICTIONARY, callback)) return true;
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDictionary(message->GetDictionary(kPreferencesKey));
    std::string error;
    std::vector<std::string> changed;
    CefRefPtr<CefRequestContext> context = ContextOf(browser);
    bool ok = false;
    if (context) {
      // The empty name marks the root dictionary, which is not a preference itself.
      ok = ApplyPrefs(context, std::string(), value, error, changed);
    } else {
      error = "No request context";
    }
    std::string text;
    if (!changed.empty()) {
      text = "Successfully changed " + std::to_string(changed.size()) + " preferences; ";
      for (size_t i = 0; i < changed.size(); ++i) text += (i ? ", " : "") + changed[i];
    }
    if (!ok) text += (text.empty() ? "" : "\n") + error;
    // Also added after an error, on its own line. On success it stands alone and means that the
    // values given were already in place.
    if (changed.empty()) text += std::string(text.empty() ? "" : "\n") + "No preferences changed.";
    if (ok)
      callback->Success(text);
    else
      callback->Failure(kMessageFormatError, text);
    return true;
  }

  // Reflects the switches the process was started with, so preferences changed through Set do not
  // show here.
  static CefRefPtr<CefDictionaryValue> State() {
    CefRefPtr<CefCommandLine> command_line = CefCommandLine::GetGlobalCommandLine();
    auto has = [&](const char* name) { return command_line && command_line->HasSwitch(name); };
    bool proxy = false;
    for (const char* name : kProxySwitches) proxy = proxy || has(name);
    CefRefPtr<CefDictionaryValue> state = CefDictionaryValue::Create();
    state->SetBool("spellcheck_disabled", has("disable-spell-checking"));
    state->SetBool("proxy_configured", proxy);
    state->SetBool("allow_running_insecure_content", has("allow-running-insecure-content"));
    return state;
  }

  // Returns true for a key of the right type. Otherwise it answers the query with a failure, and
  // the caller just returns.
  static bool VerifyKey(CefRefPtr<CefDictionaryValue> dictionary, const char* key,
                        cef_value_type_t value_type, CefRefPtr<Callback> callback) {
    if (dictionary->HasKey(key) && dictionary->GetType(key) == value_type) return true;
    callback->Failure(kMessageFormatError,
                      std::string("Missing or incorrectly formatted message key: ") + key);
    return false;
  }

  static std::string GetJSON(CefRefPtr<CefDictionaryValue> dictionary) {
    CefRefPtr<CefValue> value = CefValue::Create();
    value->SetDictionary(dictionary);
    return CefWriteJSON(value, JSON_WRITER_DEFAULT).ToString();
  }

  // Sets each leaf of `value` under its dotted name; stops at the first
  // refusal (what changed before it stays changed).
  static bool ApplyPrefs(CefRefPtr<CefRequestContext> context, const std::string& name,
                         CefRefPtr<CefValue> value, std::string& error,
                         std::vector<std::string>& changed) {
    // A registered name is set whole, even if its value is a dictionary; other dictionaries are
    // descended into. With {"a":{"b":1}} and only "a.b" registered, "a" is passed over as a level
    // and "a.b" is set to 1.
    if (!name.empty() && context->HasPreference(name)) {
      CefRefPtr<CefValue> current = context->GetPreference(name);
      // Only text is converted, and only for a preference that holds another type: "1" becomes
      // true for a boolean. Other values go on as they came.
      if (current && value->GetType() == VTYPE_STRING && current->GetType() != VTYPE_STRING)
        value = ConvertText(value->GetString().ToString(), current->GetType());
      // Compared after the conversion, since the text "12" would not equal the integer 12. An
      // equal value is neither set nor listed as changed.
      if (current && current->IsEqual(value)) return true;
      CefString why;
      if (!context->SetPreference(name, value, why)) {
        error = name + ": " + why.ToString();
        return false;
      }
      changed.push_back(name);
      return true;
    }
    // The walk has reached a leaf without meeting a registered name.
    if (value->GetType() != VTYPE_DICTIONARY) {
      error = "Trying to create an unregistered preference: " + name;
      return false;
    }
    CefRefPtr<CefDictionaryValue> dictionary = value->GetDictionary();
    CefDictionaryValue::KeyList keys;
    dictionary->GetKeys(keys);
    for (const CefString& key : keys) {
      const std::string child = name.empty() ? key.ToString() : name + "." + key.ToString();
      if (!ApplyPrefs(context, child, dictionary->GetValue(key), error, changed)) return false;
    }
    return true;
  }
};

// The leading decimal number of `text`, clamped to what the type holds;
// `found` false when there is none.
long LeadingNumber(const std::string& text, bool* found) {
  // Text after the number is ignored: "12abc" gives 12. With no digits at the start, as in "abc",
  // strtol leaves `end` at `start`.
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  long number = std::strtol(start, &end, 10);
  *found = end != start;
  // "3000000000" becomes 2147483647, so the caller's cast to int does not change the number.
  if (number > INT_MAX) number = INT_MAX;
  if (number < INT_MIN) number = INT_MIN;
  return number;
}

}  // namespace

// The value starts as the text and is overwritten when a conversion applies. A boolean accepts
// just four spellings, so "yes" stays text and SetPreference decides on it. For the two number
// types, text without a leading number becomes 0.
CefRefPtr<CefValue> ConvertText(const std::string& text, cef_value_type_t type) {
  CefRefPtr<CefValue> value = CefValue::Create();
  value->SetString(text);
  if (type == VTYPE_BOOL) {
    if (text == "true" || text == "1") value->SetBool(true);
    if (text == "false" || text == "0") value->SetBool(false);
  } else if (type == VTYPE_INT) {
    bool found = false;
    const long number = LeadingNumber(text, &found);
    value->SetInt(found ? static_cast<int>(number) : 0);
  } else if (type == VTYPE_DOUBLE) {
    // Kept a double: an integer would be refused by a double preference.
    char* end = nullptr;
    // As with integers, `end` still at the start means that no number was read; "1.5x" gives 1.5.
    const double number = std::strtod(text.c_str(), &end);
    value->SetDouble(end != text.c_str() ? number : 0.0);
  }
  return value;
}

void CreateMessageHandlers(std::set<CefMessageRouterBrowserSide::Handler*>& handlers) {
  handlers.insert(new Handler());
}

}  // namespace preferences_test
}  // namespace client
