// "url_event", "menu", "alert_answers" and "journal": the OS's and the
// user's side of the application.
#include <string>
#include <vector>

#include "AppKit/NSApplication.h"
#include "AppKit/NSMenu.h"
#include "AppKit/NSMenuItem.h"
#include "AppKitTesting.h"
#include "ControlServer.h"
#include "Foundation/NSString.h"
#include "FoundationTesting.h"
#include "PlatformJournal.h"

namespace platform {

namespace {

void UrlEvent(const Json::Value& request, ControlReply reply) {
  if (!request["url"].isString()) {
    reply.Error("url_event needs a \"url\" text");
    return;
  }
  // The answer says that the delivery call returned, not what the application made of the URL.
  DeliverURLEvent(request["url"].asString());
  reply.Ok();
}

// The item the request names by "action" or "tag"; only items that do
// something count for a tag.
NSMenuItem* FindRequestedItem(NSMenu* menu, const Json::Value& request, std::string* error) {
  NSMenuItem* item = nullptr;
  // A text "action" wins when both keys are present; an "action" of another type is passed over
  // and the tag is tried.
  if (request["action"].isString()) {
    const std::string action = request["action"].asString();
    item = FindMenuItem(menu, [&](NSMenuItem* candidate) {
      // Items without an action have a null name, so that is tested before the text is compared.
      return candidate->actionName() != nullptr && candidate->actionName()->stdString() == action;
    });
    if (item == nullptr) *error = "no menu item with the action " + action;
  } else if (request["tag"].isIntegral()) {
    const NSInteger tag = static_cast<NSInteger>(request["tag"].asLargestInt());
    item = FindMenuItem(menu, [&](NSMenuItem* candidate) {
      return candidate->tag() == tag && candidate->actionName() != nullptr;
    });
    if (item == nullptr) *error = "no menu item with an action and the tag " + std::to_string(tag);
  } else {
    *error = "menu needs an \"action\" text or an integer \"tag\"";
  }
  return item;
}

// An item that ends the program answers nothing.
void RunMenuItem(const Json::Value& request, ControlReply reply) {
  if (NSApp == nullptr || NSApp->mainMenu() == nullptr) {
    reply.Error("the application has no main menu");
    return;
  }
  std::string error;
  NSMenuItem* item = FindRequestedItem(NSApp->mainMenu(), request, &error);
  // Whichever step fails has filled in the error: the search when no item was found, otherwise the
  // attempt to perform it.
  if (item == nullptr || !PerformMenuItem(item, &error)) {
    reply.Error(error);
    return;
  }
  Json::Value fields(Json::objectValue);
  // The title is read after the action has run, so an action that renames its item is answered
  // with the new title.
  fields["title"] = item->title()->stdString();
  reply.Ok(fields);
}

void AlertAnswers(const Json::Value& request, ControlReply reply) {
  const Json::Value& answers = request["answers"];
  if (!answers.isArray()) {
    reply.Error("alert_answers needs an \"answers\" list");
    return;
  }
  // Answers are collected first and queued only when the whole list is valid: [1000, "x"] gets an
  // error and queues nothing, not even the 1000.
  std::vector<NSInteger> queued;
  for (const Json::Value& answer : answers) {
    if (!answer.isIntegral()) {
      reply.Error("alert answers are integers (1000 is the first button)");
      return;
    }
    queued.push_back(static_cast<NSInteger>(answer.asLargestInt()));
  }
  QueueAlertAnswers(queued);
  Json::Value fields(Json::objectValue);
  // Counts the answers this request added, not all that are waiting. The cast picks one of
  // Json::Value's integer constructors, which size_t alone may leave ambiguous.
  fields["queued"] = static_cast<Json::UInt64>(queued.size());
  reply.Ok(fields);
}

// With "clear": true the journal starts afresh after this read.
void Journal(const Json::Value& request, ControlReply reply) {
  Json::Value fields(Json::objectValue);
  fields["entries"] = PlatformJournal::Entries();
  // Clearing comes after the entries are in the reply, or they would be lost. Only a real true
  // clears; a 1 or "true" is ignored.
  if (request["clear"].isBool() && request["clear"].asBool()) PlatformJournal::Clear();
  reply.Ok(fields);
}

// Runs while the program's static objects are set up, before main. The server creates its handler
// table on first use, so it does not matter which source file is initialised first.
[[maybe_unused]] const bool g_registered = [] {
  ControlServer::Register("url_event", UrlEvent);
  ControlServer::Register("menu", RunMenuItem);
  ControlServer::Register("alert_answers", AlertAnswers);
  ControlServer::Register("journal", Journal);
  return true;
}();

}  // namespace

}  // namespace platform
