// The room-launch text ("urlpath=" + encoded room URL + "&token=" + token +
// "&" ...) as both launch paths receive it: a program argument at start-up
// and the custom-scheme URL event later. One parser serves both.
#pragma once

#include <string>

namespace client {

// Removes spaces (" " only) at both ends, in place.
std::wstring& trimw(std::wstring& text);

// Percent escapes of UTF-8 bytes to characters. Four-byte sequences are
// dropped; "+" stays "+".
std::wstring UrlDecodew(const std::wstring& text);

// What a launch text yields; all UTF-8.
struct ProtocolLaunch {
  std::string run_url;        // the decoded room URL
  std::string cookie_url;     // scheme and authority of the room URL
  std::string cookie_domain;  // domain of the session cookies
  std::string token;          // the session token
};

// Parses a launch text. The room URL must begin with "http://" or
// "https://"; the cookie URL is its scheme and authority. `domain_str` is
// the configured cookie domain: used when the cookie URL contains it (or
// when it is empty), otherwise the host is. False, with `out` untouched, for
// any text that is not a launch. `refused_room_url` (if not null) tells a
// launch refused for its room URL, which callers log, from a text that is
// no launch at all, which they ignore.
bool ParseProtocolStr(const std::string& text, const std::string& domain_str,
                      ProtocolLaunch* out, bool* refused_room_url = nullptr);

// The log line for a launch refused for its room URL; the text in it is
// bounded and redacted.
std::string RefusedLaunchLine(const std::string& text);

// The text with every token value cut out: after each "token" that starts
// the text or follows "&" or "?", everything up to the next "&" (or the end)
// goes. For every log line that may carry a launch text.
std::string RedactToken(const std::string& text);

// The address of a "-loginurl=" ... "-endloginurl" argument inside a command
// line, with "-amp-" turned back into "&". False when there is none.
bool ReadLoginUrl(const std::string& command_line_text, std::string* url);

// The argument ReadLoginUrl reads back: `url` between "-loginurl=" and
// "-endloginurl", with every "&" written as "-amp-".
std::string LoginUrlArgument(const std::string& url);

}  // namespace client
