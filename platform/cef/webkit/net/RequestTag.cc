/*
 * Makes the secret of a run, joins it with a browser and a frame id into a header value, and takes
 * such a value apart again. FormatRequestTag and ParseRequestTag must agree on the layout: secret,
 * space, browser id, space, frame id.
 */
#include "net/RequestTag.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace cef_webkit {

std::string MakeTagSecret() {
  unsigned char bytes[16] = {};
  std::ifstream random("/dev/urandom", std::ios::binary);
  random.read(reinterpret_cast<char*>(bytes), sizeof(bytes));
  // A failed read gives an empty secret, with which ParseRequestTag refuses every value.
  if (!random) return std::string();
  std::string secret;
  char digits[3];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof(digits), "%02x", byte);
    secret += digits;
  }
  return secret;
}

std::string FormatRequestTag(const std::string& secret, const RequestTag& tag) {
  return secret + " " + std::to_string(tag.browser_id) + " " + std::to_string(tag.frame_id);
}

bool ParseRequestTag(const std::string& secret, const std::string& value, RequestTag* tag) {
  if (secret.empty() || value.size() <= secret.size() + 1 ||
      value.compare(0, secret.size(), secret) != 0 || value[secret.size()] != ' ') {
    return false;
  }
  const char* rest = value.c_str() + secret.size() + 1;
  char* end = nullptr;
  const long browser = std::strtol(rest, &end, 10);
  if (end == rest || *end != ' ' || browser <= 0) return false;
  const char* frame_text = end + 1;
  const long long frame = std::strtoll(frame_text, &end, 10);
  // After the secret, "7 12" gives browser 7 and frame 12; "7 12x" fails here, leaving `tag`
  // untouched.
  if (end == frame_text || *end != '\0') return false;
  tag->browser_id = static_cast<int>(browser);
  tag->frame_id = frame;
  return true;
}

}  // namespace cef_webkit
