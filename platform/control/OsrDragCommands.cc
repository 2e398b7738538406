// Drags on off-screen browser windows, as a user makes them, and the
// pasteboards they fill:
//
//   {"cmd":"osr_drag","id":N,"action":A,"x":X,"y":Y,...}: X, Y in the view's
//     points from its top left. A is
//     "enter": a drag from outside enters the view; it carries "text",
//       "url" and "files" (paths) and offers "operations" (names as for
//       "drag"; default copy, link, move);
//     "move": that drag moves to X, Y; "leave": it leaves the view;
//     "drop": it is let go at X, Y (without "enter" first, the whole drag);
//     "out": the left button goes down at X, Y, the pointer moves to
//       "to_x", "to_y" (default 60 points further right and down) and the
//       button comes up; a drag the page starts ends at "destination":
//       {"kind":"reader"|"folder"|"nowhere"|"view","path":P,"x":X,"y":Y,
//       "operation":O} (default a reader, which reads every type offered;
//       "view" drops it back onto the view at X, Y).
//     Answers "operation", the view's answer, with "accepted" after a drop.
//   {"cmd":"pasteboard","name":S}: the pasteboard S (default the drag
//     pasteboard): "types" [{type, string | data (base64) | property_list,
//     size}], "change_count".
#include <json/json.h>

#include <string>

#include "AppKit/NSDragging.h"
#include "AppKit/NSEvent.h"
#include "AppKit/NSOpenGLView.h"
#include "AppKit/NSPasteboard.h"
#include "AppKit/NSWindow.h"
#include "AppKitTesting.h"
#include "ControlServer.h"
#include "Foundation/NSAutoreleasePool.h"
#include "Foundation/NSMutableArray.h"

namespace platform {

namespace {

// Incoming drags get a pasteboard of their own name, so filling one leaves the drag pasteboard
// alone. The "pasteboard" command can read it back under this name.
const char kIncomingPasteboard[] = "platform.incoming-drag";
// Beyond the engine's threshold for dragging a link.
constexpr double kOutDistance = 60;
// The pointer covers the way in this many equal moves; the default 60 points make five moves of
// 12.
constexpr int kOutSteps = 5;

struct NamedOperation {
  const char* name;
  NSDragOperation operation;
};
const NamedOperation kOperations[] = {
    {"copy", NSDragOperationCopy},       {"link", NSDragOperationLink},
    {"generic", NSDragOperationGeneric}, {"private", NSDragOperationPrivate},
    {"move", NSDragOperationMove},       {"delete", NSDragOperationDelete},
};

struct NamedKind {
  const char* name;
  DragDestination::Kind kind;
};
const NamedKind kKinds[] = {
    {"reader", DragDestination::Kind::kReader},
    {"folder", DragDestination::Kind::kFolder},
    {"nowhere", DragDestination::Kind::kNowhere},
    {"view", DragDestination::Kind::kOwnView},
};

// The drag from outside that is over a view now.
struct IncomingDrag {
  // Window and view are kept without a retain and serve to recognise the drag again; the info is
  // owned here and released by EndIncoming.
  NSWindow* window = nullptr;
  NSDraggingDestination* view = nullptr;
  NSDraggingInfo* info = nullptr;
};
// Lives from one request to the next, since enter, move and drop arrive as separate commands. A
// null info means that no drag is held.
IncomingDrag g_incoming;

// Writes the operation only on a match. On false the caller's value stands, and a name that is not
// a string counts as unknown.
bool OperationNamed(const Json::Value& name, NSDragOperation* operation) {
  for (const NamedOperation& entry : kOperations) {
    if (name.isString() && name.asString() == entry.name) {
      *operation = entry.operation;
      return true;
    }
  }
  return false;
}

// On success the first view of the window is returned and the window written out; on failure the
// result is null, the error is set and the window is left as it was.
NSOpenGLView* ViewOf(const Json::Value& request, NSWindow** window_out, std::string* error) {
  if (!request["id"].isIntegral()) {
    *error = "\"id\" must be a window number";
    return nullptr;
  }
  NSWindow* window = WindowWithNumber(static_cast<NSInteger>(request["id"].asLargestInt()));
  // A missing window yields an empty list, so both failures meet in the one branch below, which
  // picks the message by whether there is a window.
  const std::vector<NSOpenGLView*> views =
      window ? NSOpenGLView::InWindow(window) : std::vector<NSOpenGLView*>();
  if (views.empty()) {
    *error = window ? "the window has no off-screen view" : "no window " + request["id"].toStyledString();
    return nullptr;
  }
  *window_out = window;
  return views.front();
}

// The request counts from the view's top left, AppKit from its bottom left.
NSPoint WindowPoint(NSOpenGLView* view, double x, double y) {
  // In a view 600 points high, a request's y of 20 becomes 580 from the bottom; converting to nil
  // then gives window coordinates, which the events and drag infos expect.
  return view->convertPoint_toView(NSMakePoint(x, view->frame().size.height - y), nil);
}

void EndIncoming() {
  if (g_incoming.info) g_incoming.info->release();
  g_incoming = IncomingDrag();
}

// Puts the request's contents on the pasteboard. The types are collected and declared first,
// because AppKit starts new contents with the declaration and takes data for declared types.
bool FillIncoming(const Json::Value& request, NSPasteboard* pasteboard, std::string* error) {
  NSMutableArray* types = NSMutableArray::array();
  const Json::Value& files = request["files"];
  if (!files.isNull() && !files.isArray()) {
    *error = "\"files\" must be a list of paths";
    return false;
  }
  // A url alone also declares the string type, because its text is offered as a string below.
  if (request["text"].isString() || request["url"].isString()) types->addObject(NSStringPboardType);
  if (request["url"].isString()) types->addObject(NSURLPboardType);
  if (files.isArray()) types->addObject(NSFilenamesPboardType);
  pasteboard->declareTypes_owner(types, nullptr);
  // A link from outside is text too, as the platform's pasteboard offers it.
  const Json::Value& text = request["text"].isString() ? request["text"] : request["url"];
  // With both "text" and "url", the string type holds the text and the URL type the url; with the
  // url alone, both hold the url.
  if (text.isString()) pasteboard->setString_forType(MakeString(text.asString()), NSStringPboardType);
  if (request["url"].isString())
    pasteboard->setString_forType(MakeString(request["url"].asString()), NSURLPboardType);
  if (files.isArray()) {
    NSMutableArray* paths = NSMutableArray::array();
    for (const Json::Value& path : files) {
      if (!path.isString()) {
        *error = "\"files\" must be a list of paths";
        return false;
      }
      paths->addObject(MakeString(path.asString()));
    }
    pasteboard->setPropertyList_forType(paths, NSFilenamesPboardType);
  }
  return true;
}

bool ReadMask(const Json::Value& request, NSDragOperation* mask, std::string* error) {
  const Json::Value& names = request["operations"];
  // A missing list means the three default operations, while an empty list passes through the loop
  // and offers none at all.
  if (names.isNull()) {
    *mask = NSDragOperationCopy | NSDragOperationLink | NSDragOperationMove;
    return true;
  }
  if (!names.isArray()) {
    *error = "\"operations\" must be a list of operation names";
    return false;
  }
  *mask = 0;
  // The names add up as bits, so ["copy","move"] gives copy | move; one unknown name fails the
  // whole request.
  for (const Json::Value& name : names) {
    NSDragOperation operation = 0;
    if (!OperationNamed(name, &operation)) {
      *error = "unknown drag operation " + name.toStyledString();
      return false;
    }
    *mask |= operation;
  }
  return true;
}

// Starts a drag and returns the view's operation as a number. A null value means failure with the
// error set; an operation of 0 is still a number, so callers can tell a refusing view from a bad
// request.
Json::Value Enter(NSOpenGLView* view, NSWindow* window, const Json::Value& request,
                  std::string* error) {
  auto* destination = dynamic_cast<NSDraggingDestination*>(view);
  NSDragOperation mask = 0;
  if (!destination) {
    *error = "the view takes no drags";
    return Json::Value();
  }
  NSPasteboard* pasteboard = NSPasteboard::pasteboardWithName(MakeString(kIncomingPasteboard));
  // The mask is read first, so an unknown operation name fails before the pasteboard is touched.
  // Both come before EndIncoming, so a failed enter leaves g_incoming as it was.
  if (!ReadMask(request, &mask, error) || !FillIncoming(request, pasteboard, error))
    return Json::Value();
  // An earlier drag that was neither dropped nor left still holds an info; it must be released
  // before its pointer is overwritten.
  EndIncoming();
  g_incoming.window = window;
  g_incoming.view = destination;
  g_incoming.info = new NSDraggingInfo(
      window, WindowPoint(view, request["x"].asDouble(), request["y"].asDouble()), mask, pasteboard);
  // The answer to the entry itself is dropped; the one reported comes from the update at the same
  // point, as for a later move.
  destination->draggingEntered(g_incoming.info);
  return static_cast<Json::UInt64>(destination->draggingUpdated(g_incoming.info));
}

// The view is cast the same way as in Enter, so that pointers to the same base class are compared.
bool SameIncoming(NSOpenGLView* view, NSWindow* window) {
  return g_incoming.info && g_incoming.window == window &&
         g_incoming.view == dynamic_cast<NSDraggingDestination*>(view);
}

// Runs one step of a drag from outside. Enter answers with a bare number, the other actions with
// an object, and a failure with null; Drag tells the three apart.
Json::Value Incoming(NSOpenGLView* view, NSWindow* window, const std::string& action,
                     const Json::Value& request, std::string* error) {
  if (action == "enter") return Enter(view, window, request, error);
  // A drop without a drag over this view first enters with the same request, then carries on below
  // as if the drag had been there. The view thus sees the entry, two updates and the drop.
  if (action == "drop" && !SameIncoming(view, window) && Enter(view, window, request, error).isNull())
    return Json::Value();
  if (!SameIncoming(view, window)) {
    *error = "no drag is over this view";
    return Json::Value();
  }
  g_incoming.info->SetDraggingLocation(
      WindowPoint(view, request["x"].asDouble(), request["y"].asDouble()));
  Json::Value fields(Json::objectValue);
  if (action == "leave") {
    g_incoming.view->draggingExited(g_incoming.info);
    fields["operation"] = 0;
  } else {
    // A drop also updates first, so the view decides on the drop's own position and not on that of
    // the last move.
    const NSDragOperation operation = g_incoming.view->draggingUpdated(g_incoming.info);
    fields["operation"] = static_cast<Json::UInt64>(operation);
    if (action == "drop") {
      // The view is asked to prepare only if it offered an operation, and performs only if it
      // agreed to prepare. Otherwise it is told that the drag left, so it can clear its drag
      // state.
      const bool take = operation != NSDragOperationNone &&
                        g_incoming.view->prepareForDragOperation(g_incoming.info);
      if (!take) g_incoming.view->draggingExited(g_incoming.info);
      fields["accepted"] = take && g_incoming.view->performDragOperation(g_incoming.info);
    }
  }
  // Only a move keeps the drag for the next request; after a leave or a drop, another move fails
  // until a new enter.
  if (action != "move") EndIncoming();
  return fields;
}

// Checks the whole destination before queueing it, so a refused request leaves nothing in the
// queue. Drag calls this before DragOut, because the drag may start during the pointer events.
bool QueueDestination(NSOpenGLView* view, const Json::Value& request, std::string* error) {
  const Json::Value& wanted = request["destination"];
  DragDestination destination;
  if (wanted.isNull()) {
    QueueDragDestination(destination);
    return true;
  }
  bool known = false;
  for (const NamedKind& entry : kKinds) {
    // The object test must come first, as JsonCpp does not allow a lookup by key in a string or
    // number. A missing kind reads as "" and matches no entry.
    if (wanted.isObject() && wanted["kind"].asString() == entry.name) {
      destination.kind = entry.kind;
      known = true;
    }
  }
  if (!known) {
    *error = "\"destination\" needs a \"kind\": reader, folder, nowhere or view";
    return false;
  }
  destination.path = wanted["path"].asString();
  // Missing coordinates read as 0, which is the view's top left corner.
  destination.location = WindowPoint(view, wanted["x"].asDouble(), wanted["y"].asDouble());
  if (destination.kind == DragDestination::Kind::kFolder && destination.path.empty()) {
    *error = "a folder destination needs a \"path\"";
    return false;
  }
  // Without an "operation", the default of DragDestination stays in place.
  if (!wanted["operation"].isNull() && !OperationNamed(wanted["operation"], &destination.operation)) {
    *error = "unknown drag operation " + wanted["operation"].toStyledString();
    return false;
  }
  QueueDragDestination(destination);
  return true;
}

NSEvent* PointerEvent(NSOpenGLView* view, NSEventType type, double x, double y) {
  NSEvent* event = NSEvent::eventWithType(type);
  event->SetLocationInWindow(WindowPoint(view, x, y));
  event->SetClickCount(1);
  return event;
}

void DragOut(NSOpenGLView* view, const Json::Value& request) {
  const double x = request["x"].asDouble();
  const double y = request["y"].asDouble();
  const double to_x = request.get("to_x", x + kOutDistance).asDouble();
  const double to_y = request.get("to_y", y + kOutDistance).asDouble();
  view->mouseDown(PointerEvent(view, NSEventTypeLeftMouseDown, x, y));
  for (int step = 1; step <= kOutSteps; ++step) {
    // The cast keeps the fraction; integer division would give 0 until the last step. From x 10 to
    // 70 the moves land on 22, 34, 46, 58 and 70, so the last one is already where the button
    // comes up.
    const double share = static_cast<double>(step) / kOutSteps;
    view->mouseDragged(PointerEvent(view, NSEventTypeLeftMouseDragged, x + (to_x - x) * share,
                                    y + (to_y - y) * share));
  }
  view->mouseUp(PointerEvent(view, NSEventTypeLeftMouseUp, to_x, to_y));
}

// Both early checks return before the pool exists; from there on, failures are gathered in the
// error string, so that every path releases the pool and replies once.
void Drag(const Json::Value& request, ControlReply reply) {
  std::string error;
  NSWindow* window = nullptr;
  NSOpenGLView* view = ViewOf(request, &window, &error);
  if (view == nullptr) return reply.Error(error);
  if (!request["x"].isNumeric() || !request["y"].isNumeric()) {
    return reply.Error("\"x\" and \"y\" must be numbers");
  }
  const std::string action = request["action"].asString();
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  Json::Value fields(Json::objectValue);
  if (action == "out") {
    if (QueueDestination(view, request, &error)) DragOut(view, request);
  } else if (action == "enter" || action == "move" || action == "leave" || action == "drop") {
    Json::Value answer = Incoming(view, window, action, request, &error);
    if (answer.isObject()) {
      fields = answer;
    } else if (!answer.isNull()) {
      fields["operation"] = answer;
    }
  } else {
    error = "unknown drag action \"" + action + "\"";
  }
  // The fields and the error are plain C++ values, so they outlast the pool and can be sent after
  // it.
  pool->release();
  if (!error.empty()) return reply.Error(error);
  reply.Ok(fields);
}

void Pasteboard(const Json::Value& request, ControlReply reply) {
  const std::string name = request.get("name", NSDragPboard->stdString()).asString();
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  // The contents are turned into JSON while the pool still holds the objects made on the way.
  Json::Value fields = NSPasteboard::pasteboardWithName(MakeString(name))->ReadAll();
  pool->release();
  reply.Ok(fields);
}

// The initialiser registers the commands while the program loads; the variable exists only to make
// it run.
[[maybe_unused]] const bool g_registered = [] {
  ControlServer::Register("osr_drag", Drag);
  ControlServer::Register("pasteboard", Pasteboard);
  return true;
}();

}  // namespace

}  // namespace platform
