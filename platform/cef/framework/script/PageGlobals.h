// The fixed globals of a page: window and self, console, document.title and
// document.getElementById (plug-in elements included), location, window.open,
// alert, confirm and prompt.
// They reach the document through the world's PageHost.
#pragma once

#include <duktape.h>

#include <string>

namespace cef_framework {

struct PageElement;

class PageGlobals {
 public:
  // Inside a protected call, before any page script.
  static void Install(duk_context* ctx);
  // Pushes the document's element with this id (the same object each
  // time), or null (false).
  static bool PushElementById(duk_context* ctx, const std::string& id);

 private:
  static void InstallConsole(duk_context* ctx);
  static void InstallDocument(duk_context* ctx);
  static void InstallLocation(duk_context* ctx);
  static void InstallDialogs(duk_context* ctx);
  static void PushElement(duk_context* ctx, const PageElement& element);

  static duk_ret_t ConsoleWrite(duk_context* ctx);
  static duk_ret_t GetTitle(duk_context* ctx);
  static duk_ret_t SetTitle(duk_context* ctx);
  static duk_ret_t GetElementById(duk_context* ctx);
  static duk_ret_t ElementGetAttribute(duk_context* ctx);
  static duk_ret_t ElementFocus(duk_context* ctx);
  static duk_ret_t GetHref(duk_context* ctx);
  static duk_ret_t Navigate(duk_context* ctx);
  static duk_ret_t GetLocation(duk_context* ctx);
  static duk_ret_t Open(duk_context* ctx);
  static duk_ret_t Alert(duk_context* ctx);
  static duk_ret_t Confirm(duk_context* ctx);
  static duk_ret_t Prompt(duk_context* ctx);
};

}  // namespace cef_framework
