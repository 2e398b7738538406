// JSON calls, forwarded through the services table.
#include "common/ServicesEntryTable.h"
#include "include/cef_parser.h"
#include "wrapper/FrameworkLibrary.h"

namespace {

// Returns null without calling the parser when there is no table, and writes the reason only if
// the caller gave a place for it. The same pointer then goes to the table's parser, so a null
// error means the caller wants no message.
CefRefPtr<CefValue> Parse(const std::string& json, cef_json_parser_options_t options,
                          std::string* error) {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  if (!table) {
    if (error) *error = "the browser framework is not loaded";
    return nullptr;
  }
  return cef_wrapper::AdoptReference(table->parse_json(json, options, error));
}

}  // namespace

CefRefPtr<CefValue> CefParseJSON(const CefString& json_string, cef_json_parser_options_t options) {
  return Parse(json_string.ToString(), options, nullptr);
}

// Takes exactly json_size bytes, so the buffer needs no terminator. A null buffer is rejected only
// when the size claims data; null with size 0 goes on to Parse like other input.
CefRefPtr<CefValue> CefParseJSON(const void* json, size_t json_size,
                                 cef_json_parser_options_t options) {
  if (!json && json_size != 0) return nullptr;
  const std::string text = json ? std::string(static_cast<const char*>(json), json_size) : "";
  return Parse(text, options, nullptr);
}

CefRefPtr<CefValue> CefParseJSONAndReturnError(const CefString& json_string,
                                               cef_json_parser_options_t options,
                                               CefString& error_msg_out) {
  std::string error;
  CefRefPtr<CefValue> value = Parse(json_string.ToString(), options, &error);
  // Written on both outcomes, so a message left from an earlier call does not survive a successful
  // parse.
  error_msg_out = value ? CefString() : CefString(error);
  return value;
}

CefString CefWriteJSON(CefRefPtr<CefValue> node, cef_json_writer_options_t options) {
  const CefServicesEntryTable* table = cef_wrapper::ServicesTable();
  std::string json;
  // The checks run left to right: the table and the node must both be present before the table
  // writes. Whatever a failed write left in json is dropped.
  if (!table || !node || !table->write_json(node.get(), options, &json)) return CefString();
  return json;
}
