/*
 * Handles control requests by looking up the browser named in the JSON, checking the other fields
 * and calling that browser. The handlers share RequestedBrowser, which has already answered with
 * an error when it returns null, so they just return then. Register gives the command table to
 * ControlServer and installs WindowBrowser as the provider that matches native views to browsers;
 * Unregister walks the same table, so a command added there is covered by both.
 */
#include "ui/BrowserControl.h"

#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "ControlServer.h"
#include "WindowBrowserProvider.h"
#include "framework/browser/BrowserView.h"
#include "ui/WebBrowser.h"
#include "ui/BrowserList.h"

namespace cef_webkit {

namespace {

// The browser the request's "browser" names; null with the error answered.
CefRefPtr<WebBrowser> RequestedBrowser(const Json::Value& request,
                                            const platform::ControlReply& reply) {
  // A missing key reads as a JSON null here, so it fails the isInt check like a wrong type does.
  // Numbers outside the int range fail it too, which keeps asInt from throwing.
  const Json::Value& id = request["browser"];
  if (!id.isInt()) {
    reply.Error("\"browser\" must be a browser id");
    return nullptr;
  }
  CefRefPtr<WebBrowser> browser = BrowserList::Get().Find(id.asInt());
  if (!browser) reply.Error("no browser " + std::to_string(id.asInt()));
  return browser;
}

// The renderer hands values back as JSON text; what does not parse (say,
// undefined) is null.
Json::Value ParseResult(const std::string& text) {
  // The default settings accept a bare value as the whole text, so a script result of 42 parses as
  // a number without an object or array around it.
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
    return Json::Value();
  }
  return value;
}

void Eval(const Json::Value& request, platform::ControlReply reply) {
  CefRefPtr<WebBrowser> browser = RequestedBrowser(request, reply);
  if (!browser) return;
  const Json::Value& frame = request["frame"];
  if (!request["script"].isString() || !(frame.isNull() || frame.isString())) {
    reply.Error("eval needs a \"script\" text and, if any, a \"frame\" text");
    return;
  }
  // A missing or null frame is passed as an empty string. The callback holds its own copy of
  // reply, so it can still answer after Eval has returned.
  const bool started = browser->Evaluate(
      frame.isString() ? frame.asString() : std::string(), request["script"].asString(),
      [reply](bool ok, const std::string& text) {
        if (!ok) {
          reply.Error(text);
          return;
        }
        Json::Value fields(Json::objectValue);
        fields["result"] = ParseResult(text);
        reply.Ok(fields);
      });
  if (!started) reply.Error("the browser has no renderer to run the script");
}

void Console(const Json::Value& request, platform::ControlReply reply) {
  CefRefPtr<WebBrowser> browser = RequestedBrowser(request, reply);
  if (!browser) return;
  // Created as an array so that a browser without console lines answers with an empty list and not
  // with null. Only the message text of each line is sent.
  Json::Value lines(Json::arrayValue);
  for (const CefBrowserConsoleLine& line : browser->console_lines()) {
    lines.append(line.message);
  }
  Json::Value fields(Json::objectValue);
  fields["lines"] = lines;
  reply.Ok(fields);
}

void Focus(const Json::Value& request, platform::ControlReply reply) {
  CefRefPtr<WebBrowser> browser = RequestedBrowser(request, reply);
  if (!browser) return;
  const Json::Value& element = request["element"];
  if (!(element.isNull() || element.isString())) {
    reply.Error("\"element\" must be an element id or null");
    return;
  }
  // The flag keeps "no element" apart from an element id that is an empty string: null or a
  // missing key sends false, while "" sends true with an empty id.
  const bool sent = browser->FocusElement(!element.isNull(),
                                          element.isString() ? element.asString() : std::string());
  if (sent) {
    reply.Ok();
  } else {
    reply.Error("the browser has no renderer to move the focus");
  }
}

// Ends the browser's renderer process as the engine's own termination does.
void KillRenderer(const Json::Value& request, platform::ControlReply reply) {
  CefRefPtr<WebBrowser> browser = RequestedBrowser(request, reply);
  if (!browser) return;
  if (browser->KillRenderer()) {
    reply.Ok();
  } else {
    reply.Error("the browser has no renderer to end");
  }
}

// Compares by pointer and returns the first browser, in list order, whose view is among the given
// ones; the order of the views does not matter. A JSON null means that none of them belongs to a
// browser.
Json::Value WindowBrowser(const std::vector<const void*>& views) {
  for (const CefRefPtr<WebBrowser>& browser : BrowserList::Get().All()) {
    // A windowless browser shows in the view it paints for.
    const void* own = browser->view() != nullptr ? static_cast<const NSView*>(browser->view())
                                                 : browser->WindowlessParent();
    // With neither a view nor a parent there is nothing to match, and a null must not be compared
    // with the entries of views.
    if (own == nullptr) continue;
    for (const void* view : views) {
      if (view != own) continue;
      Json::Value answer(Json::objectValue);
      answer["browser"] = browser->GetIdentifier();
      CefRefPtr<CefFrame> main_frame = browser->GetMainFrame();
      // The main frame may be null; the answer then still has a "url", but an empty one.
      answer["url"] = main_frame ? main_frame->GetURL().ToString() : std::string();
      // The load as the browser sees it, which the page's own state may run
      // ahead of.
      answer["loading"] = browser->IsLoading();
      return answer;
    }
  }
  return Json::Value();
}

struct Command {
  const char* name;
  platform::ControlServer::Handler handler;
};

// Built on the first call, which the language makes safe when several threads arrive at once;
// Register may be called from any thread.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"eval", Eval}, {"console", Console}, {"focus", Focus}, {"kill_renderer", KillRenderer}};
  return commands;
}

}  // namespace

void BrowserControl::Register() {
  for (const Command& command : Commands()) {
    platform::ControlServer::Register(command.name, command.handler);
  }
  platform::SetWindowBrowserProvider(WindowBrowser);
}

// Removes the commands by the names Register used, then replaces the provider with null so that
// WindowBrowser is no longer the one installed.
void BrowserControl::Unregister() {
  for (const Command& command : Commands()) platform::ControlServer::Unregister(command.name);
  platform::SetWindowBrowserProvider(nullptr);
}

}  // namespace cef_webkit
