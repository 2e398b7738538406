/*
 * Maps command-line switches onto WebKit by walking two tables, one for a view's settings and one
 * for the web context. A row's function runs when the caller's Lookup reports its switch; an
 * absent switch leaves that setting as it was. The Lookup is passed in, so the tables do not
 * depend on where the switches come from, and GlobalLookup supplies the one over the framework's
 * command line.
 */
#include "ui/EngineSwitches.h"

#include "framework/FrameworkContext.h"

namespace cef_webkit {

namespace {

typedef void (*SettingApply)(WebKitSettings* settings, const std::string& value);

struct SettingRow {
  const char* name;
  SettingApply apply;
};

// Switch -> the web view setting it maps to.
const SettingRow kSettingRows[] = {
    {"user-agent",
     [](WebKitSettings* s, const std::string& v) { webkit_settings_set_user_agent(s, v.c_str()); }},
    {"autoplay-policy",
     [](WebKitSettings* s, const std::string& v) {
       // Any value but the exact "no-user-gesture-required" turns the gesture requirement on, an
       // empty value included.
       webkit_settings_set_media_playback_requires_user_gesture(s, v != "no-user-gesture-required");
     }},
    {"enable-media-stream",
     [](WebKitSettings* s, const std::string&) {
       webkit_settings_set_enable_media_stream(s, TRUE);
       webkit_settings_set_enable_webrtc(s, TRUE);
     }},
    {"disable-web-security",
     [](WebKitSettings* s, const std::string&) { webkit_settings_set_disable_web_security(s, TRUE); }},
    {"disable-javascript",
     [](WebKitSettings* s, const std::string&) { webkit_settings_set_enable_javascript(s, FALSE); }},
    {"disable-image-loading",
     [](WebKitSettings* s, const std::string&) { webkit_settings_set_auto_load_images(s, FALSE); }},
    {"disable-webgl",
     [](WebKitSettings* s, const std::string&) { webkit_settings_set_enable_webgl(s, FALSE); }},
    {"disable-gpu",
     [](WebKitSettings* s, const std::string&) {
       webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
     }},
    {"disable-gpu-compositing",
     [](WebKitSettings* s, const std::string&) {
       // Same policy as "disable-gpu", so either switch is enough and giving both changes nothing
       // more.
       webkit_settings_set_hardware_acceleration_policy(s, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
     }},
};

typedef void (*ContextApply)(WebKitWebContext* context, const std::string& value);

struct ContextRow {
  const char* name;
  ContextApply apply;
};

// Switch -> the web context setting it maps to. "lang" names the page's
// language (navigator.language) and the requests' Accept-Language.
const ContextRow kContextRows[] = {
    {"lang",
     [](WebKitWebContext* c, const std::string& v) {
       // WebKit expects a null-terminated array; the entry borrows the text of v, which outlives
       // this call.
       const gchar* const languages[] = {v.c_str(), nullptr};
       if (!v.empty()) webkit_web_context_set_preferred_languages(c, languages);
     }},
    {"disable-spell-checking",
     [](WebKitWebContext* c, const std::string&) {
       webkit_web_context_set_spell_checking_enabled(c, FALSE);
     }},
};

// Applied by the framework's request proxy rather than a setting.
const char* const kProxySwitches[] = {"proxy-server", "no-proxy-server"};

}  // namespace

// Includes the proxy switches, which neither Apply method acts on; a switch added to a table shows
// up here by itself.
std::vector<std::string> EngineSwitches::Applied() {
  std::vector<std::string> names;
  for (const SettingRow& row : kSettingRows) names.push_back(row.name);
  for (const ContextRow& row : kContextRows) names.push_back(row.name);
  for (const char* name : kProxySwitches) names.push_back(name);
  return names;
}

void EngineSwitches::ApplyToSettings(const Lookup& lookup, WebKitSettings* settings) {
  // One string serves all rows, so a Lookup that returns true must also write the value, or a row
  // would get the one left by an earlier switch.
  std::string value;
  for (const SettingRow& row : kSettingRows) {
    if (lookup(row.name, &value)) row.apply(settings, value);
  }
}

void EngineSwitches::ApplyToContext(const Lookup& lookup, WebKitWebContext* context) {
  std::string value;
  for (const ContextRow& row : kContextRows) {
    if (lookup(row.name, &value)) row.apply(context, value);
  }
}

EngineSwitches::Lookup EngineSwitches::GlobalLookup() {
  CefRefPtr<cef_framework::CommandLineImpl> line =
      cef_framework::FrameworkContext::Get().global_command_line().Get();
  // The lambda holds its own reference to the command line and reads it at each call, so it may
  // outlive this function. With no command line, every switch counts as absent.
  return [line](const std::string& name, std::string* value) {
    if (!line || !line->HasSwitch(name)) return false;
    *value = line->GetSwitchValue(name).ToString();
    return true;
  };
}

}  // namespace cef_webkit
