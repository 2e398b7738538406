// Drag and drop: what a drag over a view tells it (NSDraggingInfo), the
// source's and the destination's methods, and the drag session that
// NSWindow's dragImage:... runs. The session is modal as on the platform:
// it asks the source for its operations, lets the destination that tests
// queued (platform::QueueDragDestination) read the pasteboard, and tells the
// source where and how the drag ended, all before it returns. Main thread.
#pragma once

#include <string>

#include "AppKit/NSPasteboard.h"
#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

class NSDraggingSession;
class NSImage;
class NSWindow;

typedef NSUInteger NSDragOperation;
enum : NSDragOperation {
  NSDragOperationNone = 0,
  NSDragOperationCopy = 1,
  NSDragOperationLink = 2,
  NSDragOperationGeneric = 4,
  NSDragOperationPrivate = 8,
  NSDragOperationMove = 16,
  NSDragOperationDelete = 32,
  NSDragOperationEvery = ~NSUInteger{0},
};

typedef NSInteger NSDraggingContext;
enum : NSDraggingContext {
  NSDraggingContextOutsideApplication = 0,
  NSDraggingContextWithinApplication = 1,
};

class NSDraggingInfo : public NSObject {
 public:
  // `location` in `window`'s coordinates; the pasteboard is retained.
  NSDraggingInfo(NSWindow* window, NSPoint location, NSDragOperation mask,
                 NSPasteboard* pasteboard);
  ~NSDraggingInfo() override;

  NSPoint draggingLocation() const { return location_; }
  NSDragOperation draggingSourceOperationMask() const { return mask_; }
  NSPasteboard* draggingPasteboard() const { return pasteboard_; }
  NSWindow* draggingDestinationWindow() const { return window_; }
  void SetDraggingLocation(NSPoint location) { location_ = location; }

 private:
  NSWindow* window_;
  NSPoint location_;
  NSDragOperation mask_;
  NSPasteboard* pasteboard_;
};

class NSDraggingSource {
 public:
  virtual NSDragOperation draggingSession_sourceOperationMaskForDraggingContext(
      NSDraggingSession* session, NSDraggingContext context) = 0;
  // The names of the promised files written into the folder `dropDestination`.
  virtual NSArray* namesOfPromisedFilesDroppedAtDestination(NSURL* /*dropDestination*/) {
    return nil;
  }
  virtual void draggedImage_endedAt_operation(NSImage* /*image*/, NSPoint /*screenPoint*/,
                                              NSDragOperation /*operation*/) {}

 protected:
  virtual ~NSDraggingSource() = default;
};

class NSDraggingDestination {
 public:
  virtual NSDragOperation draggingEntered(NSDraggingInfo* /*info*/) { return NSDragOperationNone; }
  virtual NSDragOperation draggingUpdated(NSDraggingInfo* /*info*/) { return NSDragOperationNone; }
  virtual void draggingExited(NSDraggingInfo* /*info*/) {}
  virtual BOOL prepareForDragOperation(NSDraggingInfo* /*info*/) { return NO; }
  virtual BOOL performDragOperation(NSDraggingInfo* /*info*/) { return NO; }

  // NSView's registration of the types it takes.
  void registerForDraggedTypes(NSArray* types);
  NSArray* registeredDraggedTypes() const;  // autoreleased

 protected:
  virtual ~NSDraggingDestination();

 private:
  NSArray* dragged_types_ = nullptr;
};

namespace platform {

// Where the next drag session a program starts is let go.
struct DragDestination {
  enum class Kind {
    // Somewhere that takes every type offered: it reads each one.
    kReader,
    // A folder in the file manager: promised files are written into `path`.
    kFolder,
    // Nowhere that takes the drag: it ends with no operation.
    kNowhere,
    // Back onto the source's own view, at `location` (window coordinates).
    kOwnView,
  };
  Kind kind = Kind::kReader;
  std::string path;
  NSPoint location = NSZeroPoint;
  // The operation the destination wants; 0 takes the first the source
  // allows of copy, link, generic, move, private, delete.
  NSDragOperation operation = NSDragOperationNone;
};

void QueueDragDestination(const DragDestination& destination);
void ClearDragDestinations();
// The operation a destination wanting `wanted` ends with under `mask`.
NSDragOperation ChooseDragOperation(NSDragOperation mask, NSDragOperation wanted);

// Runs a drag from outside the program over `destination`, a view in
// `window`: entered at `location` (window coordinates), updated there, and
// dropped when `drop` (after prepareForDragOperation), else exited. The
// operation the destination last answered, or none when it refused.
NSDragOperation DragOver(NSDraggingDestination* destination, NSWindow* window, NSPoint location,
                         NSDragOperation mask, NSPasteboard* pasteboard, bool drop,
                         bool* accepted);

}  // namespace platform
