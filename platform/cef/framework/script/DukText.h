// Text between the framework and Duktape. Duktape keeps strings as CESU-8
// (each UTF-16 unit on its own), so script sees UTF-16 semantics: a character
// past U+FFFF is a surrogate pair, as in any page engine.
#pragma once

#include <duktape.h>

#include <string>

#include "include/internal/cef_string.h"

namespace cef_framework {

void PushText(duk_context* ctx, const CefString& text);
void PushUtf8(duk_context* ctx, const std::string& text);
// The string at `index` (other values are not converted: empty).
CefString ReadText(duk_context* ctx, duk_idx_t index);
std::string ReadUtf8(duk_context* ctx, duk_idx_t index);
// The value at `index` as script's String() gives it; never throws.
std::string SafeUtf8(duk_context* ctx, duk_idx_t index);

// Duktape's internal bytes as UTF-8 (pairs joined; lone surrogates U+FFFD).
std::string CesuToUtf8(const char* data, size_t length);

}  // namespace cef_framework
