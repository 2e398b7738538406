/*
 * Runs a whole drag inside one call. The source starts it, a destination queued beforehand decides
 * where it lands, and the outcome goes to the journal and back to the source. Deliver serves
 * readers and folders, while a drop on the source's own view goes through DragOver, which plays
 * the enter, update and drop exchange with the target. The drag info and the target's list of
 * types hold their own references.
 */
#include <deque>

#include "AppKit/NSDragging.h"
#include "AppKit/NSWindow.h"
#include "Foundation/NSAutoreleasePool.h"
#include "PlatformJournal.h"
#include "PlatformLog.h"

namespace platform {

namespace {

std::deque<DragDestination>& Destinations() {
  static std::deque<DragDestination> destinations;
  return destinations;
}

// Destinations are used in the order they were queued. With none queued a default one is returned,
// so the drag still runs to its end.
DragDestination NextDestination() {
  if (Destinations().empty()) return DragDestination();
  DragDestination next = Destinations().front();
  Destinations().pop_front();
  return next;
}

const char* KindName(DragDestination::Kind kind) {
  switch (kind) {
    case DragDestination::Kind::kReader:
      return "reader";
    case DragDestination::Kind::kFolder:
      return "folder";
    case DragDestination::Kind::kNowhere:
      return "nowhere";
    case DragDestination::Kind::kOwnView:
      return "own_view";
  }
  return "";
}

// What the destination does with the drag; the files it was given, if any.
Json::Value Deliver(const DragDestination& destination, NSPasteboard* pasteboard,
                    NSDraggingSource* source) {
  Json::Value delivered(Json::objectValue);
  if (destination.kind == DragDestination::Kind::kReader) {
    delivered["pasteboard"] = pasteboard->ReadAll();
  } else if (destination.kind == DragDestination::Kind::kFolder) {
    Json::Value files(Json::arrayValue);
    // A promised file is not on the pasteboard: the source is given the folder and answers with
    // the names. Without a promise it is not asked, and the file list stays empty.
    NSArray* names = pasteboard->types()->containsObject(NSFilesPromisePboardType)
                         ? source->namesOfPromisedFilesDroppedAtDestination(
                               NSURL::fileURLWithPath(MakeString(destination.path)))
                         : nil;
    for (NSUInteger i = 0; names && i < names->count(); ++i) {
      if (auto* name = dynamic_cast<NSString*>(names->objectAtIndex(i))) files.append(name->stdString());
    }
    delivered["files"] = files;
  }
  return delivered;
}

}  // namespace

void QueueDragDestination(const DragDestination& destination) {
  Destinations().push_back(destination);
}

void ClearDragDestinations() { Destinations().clear(); }

// A wanted operation must be allowed in full, or the result is none; wanting none means no
// preference. With a mask of copy and move, no preference gives copy, wanting move gives move, and
// wanting link gives none.
NSDragOperation ChooseDragOperation(NSDragOperation mask, NSDragOperation wanted) {
  if (wanted != NSDragOperationNone) return (mask & wanted) == wanted ? wanted : NSDragOperationNone;
  // The order is the preference, so moving an entry changes what an unspecific drag does.
  static const NSDragOperation kPreferred[] = {
      NSDragOperationCopy,    NSDragOperationLink,    NSDragOperationGeneric,
      NSDragOperationMove,    NSDragOperationPrivate, NSDragOperationDelete};
  for (NSDragOperation operation : kPreferred) {
    if (mask & operation) return operation;
  }
  return NSDragOperationNone;
}

// Returns the operation the target answered, even if the drop then failed; accepted tells whether
// the drop was performed, and may be null.
NSDragOperation DragOver(NSDraggingDestination* destination, NSWindow* window, NSPoint location,
                         NSDragOperation mask, NSPasteboard* pasteboard, bool drop,
                         bool* accepted) {
  // Frees what the target autoreleases during the exchange before this returns.
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  auto* info = new NSDraggingInfo(window, location, mask, pasteboard);
  NSDragOperation operation = destination->draggingEntered(info);
  // The answer to the update replaces the one to the entry, so the target's latest word decides.
  operation = destination->draggingUpdated(info);
  bool done = false;
  if (drop && operation != NSDragOperationNone && destination->prepareForDragOperation(info)) {
    done = destination->performDragOperation(info);
  } else {
    // Reached when there is no drop, the target offers no operation, or it declines to prepare. A
    // target whose performDragOperation fails gets no exit call.
    destination->draggingExited(info);
  }
  info->release();
  pool->release();
  if (accepted) *accepted = done;
  return operation;
}

}  // namespace platform

// The pasteboard is retained but the window is not, so the window must outlive this object.
NSDraggingInfo::NSDraggingInfo(NSWindow* window, NSPoint location, NSDragOperation mask,
                               NSPasteboard* pasteboard)
    : window_(window),
      location_(location),
      mask_(mask),
      pasteboard_(pasteboard ? static_cast<NSPasteboard*>(pasteboard->retain()) : nullptr) {}

NSDraggingInfo::~NSDraggingInfo() {
  if (pasteboard_) pasteboard_->release();
}

NSDraggingDestination::~NSDraggingDestination() {
  if (dragged_types_) dragged_types_->release();
}

void NSDraggingDestination::registerForDraggedTypes(NSArray* types) {
  // Retain comes first, because the same array may be registered again.
  if (types) types->retain();
  if (dragged_types_) dragged_types_->release();
  dragged_types_ = types;
}

NSArray* NSDraggingDestination::registeredDraggedTypes() const {
  // The extra retain and autorelease keep the array valid for the caller if other types are
  // registered meanwhile. With none registered the result is an empty array, not nil.
  return dragged_types_ ? static_cast<NSArray*>(dragged_types_->retain()->autorelease())
                        : NSArray::array();
}

NSPoint NSWindow::convertScreenToBase(NSPoint point) const {
  // For a window at (100, 50), the screen point (130, 90) becomes (30, 40).
  return NSMakePoint(point.x - frame_.origin.x, point.y - frame_.origin.y);
}

void NSWindow::dragImage_at_offset_event_pasteboard_source_slideBack(
    NSImage*, NSPoint at, NSSize, NSEvent*, NSPasteboard* pasteboard, id source, BOOL) {
  auto* drag_source = dynamic_cast<NSDraggingSource*>(source);
  if (!drag_source || !pasteboard) {
    platform::LogPlatformError("AppKit", "a drag needs a pasteboard and a dragging source");
    return;
  }
  using platform::DragDestination;
  // Taken after the checks above, so a rejected drag leaves the queue as it was.
  const DragDestination destination = platform::NextDestination();
  const NSDragOperation mask = drag_source->draggingSession_sourceOperationMaskForDraggingContext(
      nullptr, NSDraggingContextOutsideApplication);
  NSDragOperation operation = destination.kind == DragDestination::Kind::kNowhere
                                  ? NSDragOperationNone
                                  : platform::ChooseDragOperation(mask, destination.operation);
  Json::Value entry(Json::objectValue);
  NSPoint end = at;
  // The source may also be a target; if it is not, a drop on its own view ends with no operation.
  auto* own_view = dynamic_cast<NSDraggingDestination*>(drag_source);
  if (destination.kind == DragDestination::Kind::kOwnView) {
    bool accepted = false;
    const NSDragOperation answered =
        own_view ? platform::DragOver(own_view, this, destination.location, mask, pasteboard, true,
                                      &accepted)
                 : NSDragOperationNone;
    // A performed drop is narrowed to what the target answered and the source allows. If the
    // source allows copy and move and the target answers move, the result without a preference is
    // move.
    operation = accepted ? platform::ChooseDragOperation(answered & mask, destination.operation)
                         : NSDragOperationNone;
    end = destination.location;
  } else if (operation != NSDragOperationNone) {
    entry = platform::Deliver(destination, pasteboard, drag_source);
  }
  // These fields are added last, as Deliver's result replaces the whole entry.
  entry["kind"] = "drag_session";
  entry["destination"] = platform::KindName(destination.kind);
  entry["mask"] = static_cast<Json::UInt64>(mask);
  entry["operation"] = static_cast<Json::UInt64>(operation);
  platform::PlatformJournal::Record(entry);
  // Elsewhere the drop lands where the drag started: the stand-in moves no
  // pointer.
  const NSRect on_screen = convertRectToScreen(NSMakeRect(end.x, end.y, 0, 0));
  // The source is told of a failed drag too, with no operation, so that it can finish its side.
  drag_source->draggedImage_endedAt_operation(nullptr, on_screen.origin, operation);
}
