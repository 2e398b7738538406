#include "ProtocolString.h"

#include <cstdint>

#include "LogExcerpt.h"

namespace client {

namespace {

const wchar_t kReplacement = 0xFFFD;

const char kAmp[] = "-amp-";
const char kLoginUrlBegin[] = "-loginurl=";
const char kLoginUrlEnd[] = "-endloginurl";

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one UTF-8 sequence at `i`; an invalid one counts as one byte of
// U+FFFD so that no input can stop the parse.
wchar_t DecodeOne(const std::string& text, size_t& i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  uint32_t code = 0;
  uint32_t minimum = 0;
  if (lead < 0x80) {
    ++i;
    return static_cast<wchar_t>(lead);
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + length > text.size()) {
    ++i;
    return kReplacement;
  }
  for (size_t k = 1; k < length; ++k) {
    const unsigned char byte = static_cast<unsigned char>(text[i + k]);
    if (!IsContinuation(byte)) {
      ++i;
      return kReplacement;
    }
    code = (code << 6) | (byte & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += length;
  return static_cast<wchar_t>(code);
}

std::wstring Utf8ToWide(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (size_t i = 0; i < text.size();) wide.push_back(DecodeOne(text, i));
  return wide;
}

std::string WideToUtf8(const std::wstring& wide) {
  std::string text;
  text.reserve(wide.size());
  for (wchar_t c : wide) {
    uint32_t code = static_cast<uint32_t>(c);
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = kReplacement;
    if (code < 0x80) {
      text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      text.push_back(static_cast<char>(0xE0 | (code >> 12)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xF0 | (code >> 18)));
      text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return text;
}

// The configured domain is compared byte by byte, as the configuration is
// ASCII.
std::wstring WidenBytes(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) wide.push_back(static_cast<wchar_t>(static_cast<signed char>(c)));
  return wide;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Two characters read as "0x" + them would be by strtol: the value of the
// hex digits before the first other character.
int EscapeValue(wchar_t high, wchar_t low) {
  const int first = HexDigit(high);
  if (first < 0) return 0;
  const int second = HexDigit(low);
  if (second < 0) return first;
  return first * 16 + second;
}

// The room is opened in the main window and gets the session cookies, so
// only a web address may be one, and its own scheme and host name the
// cookies' site. Compared case-sensitively, as the launch was always read.
size_t SchemeLength(const std::wstring& room_url) {
  static const wchar_t* const kSchemes[] = {L"http://", L"https://"};
  for (const wchar_t* scheme : kSchemes) {
    const std::wstring prefix = scheme;
    if (room_url.compare(0, prefix.size(), prefix) == 0) return prefix.size();
  }
  return 0;
}

// A launch carries its token after "&token"; a text that is no launch may
// still carry one as the first parameter of a query, or of the text itself.
bool AtParameterStart(const std::string& text, size_t pos) {
  return pos == 0 || text[pos - 1] == '&' || text[pos - 1] == '?';
}

}  // namespace

std::wstring& trimw(std::wstring& text) {
  const size_t begin = text.find_first_not_of(L' ');
  if (begin == std::wstring::npos) {
    text.clear();
    return text;
  }
  text.erase(text.find_last_not_of(L' ') + 1);
  text.erase(0, begin);
  return text;
}

std::wstring UrlDecodew(const std::wstring& text) {
  std::wstring decoded;
  decoded.reserve(text.size());
  int pending = 0;
  uint32_t accumulator = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != L'%' || i + 2 >= text.size()) {
      decoded.push_back(text[i]);
      ++i;
      continue;
    }
    const int value = EscapeValue(text[i + 1], text[i + 2]);
    i += 3;
    if (value <= 0x7F) {
      decoded.push_back(static_cast<wchar_t>(value));
    } else if (value <= 0xBF) {
      accumulator |= pending == 2 ? (value & 0x3F) << 6 : (value & 0x3F);
      if (--pending == 0) decoded.push_back(static_cast<wchar_t>(accumulator));
    } else if (value <= 0xDF) {
      pending = 1;
      accumulator = (value & 0x1F) << 6;
    } else if (value <= 0xEF) {
      pending = 2;
      accumulator = (value & 0x0F) << 12;
    }
    // 0xF0 and above: four-byte sequences are not decoded.
  }
  return decoded;
}

bool ParseProtocolStr(const std::string& text, const std::string& domain_str,
                      ProtocolLaunch* out, bool* refused_room_url) {
  static const std::wstring kUrlPath = L"urlpath=";
  static const std::wstring kToken = L"&token";
  if (refused_room_url) *refused_room_url = false;
  if (out == nullptr) return false;

  std::wstring launch = Utf8ToWide(text);
  trimw(launch);
  const size_t path = launch.find(kUrlPath);
  if (path == std::wstring::npos) return false;
  const size_t token = launch.find(kToken, path);
  if (token == std::wstring::npos) return false;
  const size_t url_begin = path + kUrlPath.size();
  const std::wstring room_url = UrlDecodew(launch.substr(url_begin, token - url_begin));

  const size_t token_end = launch.find(L'&', token + 1);
  if (token_end == std::wstring::npos) return false;
  // One separator character follows "&token"; "&token&" gives an empty token.
  const size_t token_begin = token + kToken.size() + 1;
  const std::wstring token_value =
      token_end > token_begin ? launch.substr(token_begin, token_end - token_begin) : L"";

  const size_t scheme_length = SchemeLength(room_url);
  if (scheme_length == 0) {
    if (refused_room_url) *refused_room_url = true;
    return false;
  }
  // The authority ends at the path, query or fragment; the search starts 8
  // characters in, so that the host's first character always belongs to it.
  const std::wstring cookie_url = room_url.substr(0, room_url.find_first_of(L"/?#", 8));

  std::string cookie_domain = domain_str;
  if (cookie_url.find(WidenBytes(domain_str)) == std::wstring::npos) {
    const size_t colon = cookie_url.find(L':', scheme_length);
    cookie_domain = WideToUtf8(cookie_url.substr(
        scheme_length, colon == std::wstring::npos ? std::wstring::npos : colon - scheme_length));
  }

  out->run_url = WideToUtf8(room_url);
  out->cookie_url = WideToUtf8(cookie_url);
  out->cookie_domain = cookie_domain;
  out->token = WideToUtf8(token_value);
  return true;
}

std::string RefusedLaunchLine(const std::string& text) {
  return "room launch refused, the room URL must begin with http:// or https://: [" +
         LogExcerpt(text) + "]";
}

std::string RedactToken(const std::string& text) {
  static const std::string kKey = "token";
  std::string redacted;
  redacted.reserve(text.size());
  size_t copied = 0;
  size_t found = text.find(kKey);
  while (found != std::string::npos) {
    if (!AtParameterStart(text, found)) {
      found = text.find(kKey, found + 1);
      continue;
    }
    const size_t value = found + kKey.size();
    redacted.append(text, copied, value - copied);
    copied = text.find('&', value);
    if (copied == std::string::npos) return redacted;
    found = text.find(kKey, copied);
  }
  redacted.append(text, copied, std::string::npos);
  return redacted;
}

bool ReadLoginUrl(const std::string& command_line_text, std::string* url) {
  if (url == nullptr) return false;

  std::string text = command_line_text;
  for (size_t pos = text.find(kAmp); pos != std::string::npos; pos = text.find(kAmp, pos + 1))
    text.replace(pos, sizeof(kAmp) - 1, "&");

  const size_t begin = text.find(kLoginUrlBegin);
  if (begin == std::string::npos) return false;
  const size_t value = begin + sizeof(kLoginUrlBegin) - 1;
  const size_t end = text.find(kLoginUrlEnd, value);
  if (end == std::string::npos) return false;
  *url = text.substr(value, end - value);
  return true;
}

std::string LoginUrlArgument(const std::string& url) {
  std::string argument = kLoginUrlBegin;
  for (char c : url) {
    if (c == '&')
      argument += kAmp;
    else
      argument += c;
  }
  return argument + kLoginUrlEnd;
}

}  // namespace client
