// JSON text to framework values and back.
#pragma once

#include "include/cef_base.h"
#include "include/cef_values.h"

typedef enum {
  // Strict RFC 8259: no comments, trailing commas or single quotes.
  JSON_PARSER_RFC = 0,
  // Allows a comma after the last element of an array or object.
  JSON_PARSER_ALLOW_TRAILING_COMMAS = 1 << 0,
} cef_json_parser_options_t;

typedef enum {
  // Compact output, object keys in sorted order.
  JSON_WRITER_DEFAULT = 0,
  // Leaves binary values out instead of failing.
  JSON_WRITER_OMIT_BINARY_VALUES = 1 << 0,
  // Writes doubles with no fraction as integers ("1" rather than "1.0").
  JSON_WRITER_OMIT_DOUBLE_TYPE_PRESERVATION = 1 << 1,
  // Line breaks and indents.
  JSON_WRITER_PRETTY_PRINT = 1 << 2,
} cef_json_writer_options_t;

// Null for malformed text. Numbers that fit an int become VTYPE_INT, other
// numbers VTYPE_DOUBLE.
CefRefPtr<CefValue> CefParseJSON(const CefString& json_string, cef_json_parser_options_t options);
CefRefPtr<CefValue> CefParseJSON(const void* json, size_t json_size,
                                 cef_json_parser_options_t options);
// As CefParseJSON; on failure `error_msg_out` says what is wrong and where
// ("... at line 1, column 7").
CefRefPtr<CefValue> CefParseJSONAndReturnError(const CefString& json_string,
                                               cef_json_parser_options_t options,
                                               CefString& error_msg_out);
// Empty on failure (a binary value without JSON_WRITER_OMIT_BINARY_VALUES, or
// nesting too deep).
CefString CefWriteJSON(CefRefPtr<CefValue> node, cef_json_writer_options_t options);

// Standard Base64 with padding.
CefString CefBase64Encode(const void* data, size_t data_size);

// Escapes `text` for use as a query value: everything but letters, digits and
// "-_.~" becomes %XX (so Base64's "+", "/" and "=" do); with `use_plus` a
// space becomes "+".
CefString CefURIEncode(const CefString& text, bool use_plus);

// The parts of an address, as CefParseURL splits it. The host is lower case;
// an http(s) address without a path has the path "/". Any thread.
struct CefURLParts {
  CefString spec;
  CefString scheme;
  CefString username;
  CefString password;
  CefString host;
  // Only as the address writes it: empty when it gives none.
  CefString port;
  CefString origin;
  CefString path;
  CefString query;
  CefString fragment;
};

// False (and `parts` untouched) for text that is not an absolute address.
bool CefParseURL(const CefString& url, CefURLParts& parts);

// The MIME type of a file extension ("html", "png"); empty when unknown.
CefString CefGetMimeType(const CefString& extension);
