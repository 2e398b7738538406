// The drag source and drag target of the off-screen view.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "AppKit/NSEvent.h"
#include "AppKit/NSWindow.h"
#include "BrowserOpenGLView.h"
#include "BrowserWindowOsrMac.h"
#include "BytesWriteHandler.h"
#include "CoreFoundation/CFBase.h"
#include "Foundation/NSFileManager.h"
#include "include/cef_parser.h"
#include "include/cef_stream.h"

namespace {

// Declared for each drag, so even one with no link, file or text puts a type on the pasteboard. It
// matches the string the view registers for in its initializer.
const char kDummyType[] = "org.CEF.drag-dummy-type";
// Carries a link's title beside its address.
const char kUrlNameType[] = "public.url-name";
// The left mouse button is down while a drag runs.
constexpr NSEventModifierFlags kDragEventFlags = 0x40;
// Copy and move together is what the platform reports for a plain drop.
constexpr NSDragOperation kCopyMove = NSDragOperationCopy | NSDragOperationMove;

NSString* Str(const std::string& text) { return platform::MakeString(text); }

// Nil for a null identifier, and also when CFStringGetCStringPtr has no UTF-8 buffer to lend,
// which it may report for a valid string. Callers then leave the file type out.
NSString* UTIString(CFStringRef uti) {
  const char* text = uti ? CFStringGetCStringPtr(uti, kCFStringEncodingUTF8) : nullptr;
  return text ? Str(text) : nil;
}

// Writes into a file that this call created; the name may come from a page,
// so an existing file (or a link in its place) is never opened.
class NewFileWriteHandler : public CefWriteHandler {
 public:
  // Null when the file cannot be created, which includes a name that is already taken. On success
  // the handler owns the descriptor and closes it.
  static CefRefPtr<NewFileWriteHandler> Create(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd < 0 ? nullptr : new NewFileWriteHandler(fd);
  }
  ~NewFileWriteHandler() override { Close(); }

  // Follows fwrite: the result counts whole items, not bytes. With size 4 and n 3, a failure after
  // 6 bytes returns 1, because the second item is incomplete.
  size_t Write(const void* ptr, size_t size, size_t n) override {
    if (fd_ < 0 || size == 0) return 0;
    const char* bytes = static_cast<const char*>(ptr);
    size_t done = 0;
    while (done < n) {
      size_t left = size;
      while (left > 0) {
        // Continues where a short write stopped: in the second item of size 4, with 2 bytes still
        // left, the offset is 1 * 4 + 2 = 6.
        const ssize_t wrote = ::write(fd_, bytes + done * size + (size - left), left);
        // A signal interrupted the call before it wrote anything, so the same bytes are tried
        // again.
        if (wrote < 0 && errno == EINTR) continue;
        // Zero ends the loop too, as it would otherwise repeat without progress.
        if (wrote <= 0) return done;
        left -= static_cast<size_t>(wrote);
      }
      ++done;
    }
    return n;
  }
  // Follows fseek: 0 on success and -1 on failure, not the new position that lseek gives.
  int Seek(int64 offset, int whence) override {
    return fd_ >= 0 && ::lseek(fd_, offset, whence) >= 0 ? 0 : -1;
  }
  int64 Tell() override { return fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1; }
  // Write() passes bytes straight to the descriptor, so the handler has nothing buffered.
  int Flush() override { return 0; }
  // Tells the framework that calls may wait for the disk, so that it can choose a suitable thread.
  bool MayBlock() override { return true; }
  // False when the bytes may not all be on disk.
  bool Close() {
    // A repeated call succeeds and does nothing, which lets the destructor run after an explicit
    // Close().
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    // Cleared even when close() failed, because the number may already belong to another file and
    // must not be closed twice.
    fd_ = -1;
    return ok;
  }

 private:
  explicit NewFileWriteHandler(int fd) : fd_(fd) {}
  int fd_;
  IMPLEMENT_REFCOUNTING(NewFileWriteHandler);
};

// One path component that names a file: no separators, not "." or "..".
bool IsPlainFileName(const std::string& name) {
  // "photo.png" and ".hidden" pass; "a/b", ".." and an empty name do not. This keeps the joined
  // path directly inside the drop folder.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// The extension the framework looks the MIME type up by: after the last
// dot, or the whole name without one.
std::string ExtensionOf(const std::string& file_name) {
  // "archive.tar.gz" gives "gz", "README" gives "README", and a name that ends in a dot gives an
  // empty string.
  const size_t dot = file_name.rfind('.');
  return dot == std::string::npos ? file_name : file_name.substr(dot + 1);
}

}  // namespace

// ---- Drag source ----

bool BrowserOpenGLView::startDragging_allowedOps_point(CefRefPtr<CefDragData> drag_data,
                                                       uint64_t allowed_ops, NSPoint point) {
  // Clears what an earlier drag left behind. It has to run before the new values are stored, since
  // it would wipe them too.
  resetDragDrop();
  NSWindow* view_window = window();
  // Without a window no drag session would ever end this drag: the
  // framework ends it at once instead.
  if (!view_window) return false;
  current_allowed_ops_ = allowed_ops;
  current_drag_data_ = drag_data;
  // Reads current_drag_data_, so the data must be in place by now.
  fillPasteboard();
  // No event is being dispatched when the framework asks, so no timestamp.
  NSEvent* event = NSEvent::
      mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
          NSEventTypeLeftMouseDragged, point, kDragEventFlags, 0,
          view_window->windowNumber(), nil, 0, 1, 1.0f);
  // The view is the source, so AppKit asks it for the allowed operations and reports the end
  // through draggedImage_endedAt_operation(), which clears the state.
  view_window->dragImage_at_offset_event_pasteboard_source_slideBack(
      nullptr, point, NSMakeSize(0, 0), event, pasteboard_, this, YES);
  return true;
}

// Announces types without their data; the view is the owner, and pasteboard_provideDataForType()
// delivers each one when a target asks. It overwrites pasteboard_ and may overwrite fileUTI_
// without releasing old values, so resetDragDrop() has to come first.
void BrowserOpenGLView::fillPasteboard() {
  pasteboard_ = static_cast<NSPasteboard*>(NSPasteboard::pasteboardWithName(NSDragPboard)->retain());
  // Declaring wipes the shared drag pasteboard, so it comes first; the calls below add to the
  // list.
  pasteboard_->declareTypes_owner(NSArray::arrayWithObjects({Str(kDummyType)}), this);
  if (!current_drag_data_) return;
  if (current_drag_data_->IsLink()) {
    pasteboard_->addTypes_owner(NSArray::arrayWithObjects({NSURLPboardType, Str(kUrlNameType)}),
                                this);
  }
  // With no writer the framework gives the size and reads nothing.
  if (current_drag_data_->GetFileContents(nullptr) > 0) {
    const std::string extension = ExtensionOf(current_drag_data_->GetFileName().ToString());
    const std::string mime_type = CefGetMimeType(extension).ToString();
    if (!mime_type.empty()) {
      CFStringRef mime = CFStringCreateWithCString(nullptr, mime_type.c_str(), kCFStringEncodingUTF8);
      // The identifier is owned by this view until resetDragDrop() releases it, because later
      // requests are compared with it.
      fileUTI_ = UTTypeCreatePreferredIdentifierForTag(kUTTagClassMIMEType, mime, nullptr);
      if (mime) CFRelease(mime);
    }
    // A file with an unknown MIME type gets no identifier and is not offered; a link or text in
    // the same drag still is.
    if (NSString* uti = UTIString(fileUTI_)) {
      pasteboard_->addTypes_owner(NSArray::arrayWithObjects({NSFilesPromisePboardType}), this);
      // A file promise names the type of the file to come. The file itself is written once a
      // target names a folder, in namesOfPromisedFilesDroppedAtDestination().
      pasteboard_->setPropertyList_forType(NSArray::arrayWithObjects({uti}),
                                           NSFilesPromisePboardType);
      // Also offers the bytes directly, for targets that take the content without a file.
      pasteboard_->addTypes_owner(NSArray::arrayWithObjects({uti}), this);
    }
  }
  if (!current_drag_data_->GetFragmentText().empty()) {
    pasteboard_->addTypes_owner(NSArray::arrayWithObjects({NSStringPboardType}), this);
  }
}

// Runs when a target reads a type that fillPasteboard() announced. It depends on
// current_drag_data_ and fileUTI_ still being set, which is why they are kept for the whole drag.
void BrowserOpenGLView::pasteboard_provideDataForType(NSPasteboard* sender, NSString* type) {
  if (!current_drag_data_ || !sender || !type) return;
  if (type->isEqual(NSURLPboardType)) {
    NSURLWriteToPasteboard(NSURL::URLWithString(Str(current_drag_data_->GetLinkURL().ToString())),
                           sender);
  } else if (type->isEqual(Str(kUrlNameType))) {
    sender->setString_forType(Str(current_drag_data_->GetLinkTitle().ToString()), type);
  } else if (NSString* uti = UTIString(fileUTI_); uti && type->isEqual(uti)) {
    // Two passes: the first, without a writer, gives the size for the buffer and the second fills
    // it.
    const size_t size = current_drag_data_->GetFileContents(nullptr);
    CefRefPtr<client::BytesWriteHandler> handler = new client::BytesWriteHandler(size);
    current_drag_data_->GetFileContents(CefStreamWriter::CreateForHandler(handler.get()));
    sender->setData_forType(NSData::dataWithBytes_length(handler->GetData(), handler->GetDataSize()),
                            type);
  } else if (type->isEqual(NSStringPboardType)) {
    sender->setString_forType(Str(current_drag_data_->GetFragmentText().ToString()), type);
  } else if (type->isEqual(Str(kDummyType))) {
    // The marker type has no content, so it is answered with zero bytes.
    sender->setData_forType(NSData::dataWithBytes_length(nullptr, 0), type);
  }
}

// Keeps the file promise: writes the dragged file into the target's folder and returns its path,
// or nil if anything fails along the way.
NSArray* BrowserOpenGLView::namesOfPromisedFilesDroppedAtDestination(NSURL* dropDestination) {
  if (!dropDestination || !dropDestination->isFileURL() || !current_drag_data_) return nil;
  const size_t size = current_drag_data_->GetFileContents(nullptr);
  if (size == 0) return nil;
  // Directories in the suggested name are cut off, so "dir/photo.png" becomes "photo.png". The
  // check below catches what this step can leave, such as "..".
  const std::string name =
      Str(current_drag_data_->GetFileName().ToString())->lastPathComponent()->stdString();
  if (!IsPlainFileName(name)) return nil;
  const std::string path = dropDestination->path()->stdString() + "/" + name;
  CefRefPtr<NewFileWriteHandler> file = NewFileWriteHandler::Create(path);
  // No other name is tried when the file exists already; the promise is simply not kept.
  if (!file) return nil;
  const size_t written =
      current_drag_data_->GetFileContents(CefStreamWriter::CreateForHandler(file.get()));
  // Close() stands first so that it runs whatever the count is. The file is then closed before it
  // is removed, and a late disk error reported by close() counts as a failure as well.
  if (!file->Close() || written != size) {
    // A partial file is worse than none.
    ::unlink(path.c_str());
    return nil;
  }
  return NSArray::arrayWithObjects({Str(path)});
}

NSDragOperation BrowserOpenGLView::draggingSession_sourceOperationMaskForDraggingContext(
    NSDraggingSession*, NSDraggingContext) {
  // What the page allowed when the drag began; zero, meaning no operation, once the drag has been
  // reset.
  return current_allowed_ops_;
}

void BrowserOpenGLView::draggedImage_endedAt_operation(NSImage*, NSPoint screenPoint,
                                                       NSDragOperation operation) {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return;
  // From screen to window to the view's top-left origin, in points. Without a window the screen
  // point is used unchanged.
  NSPoint point = window() ? window()->convertScreenToBase(screenPoint) : screenPoint;
  point = flipWindowPointToView(point);
  // The page expects a single operation: copy (1) and move (16) arrive together as 17 and are
  // passed on as 1.
  if (operation == kCopyMove) operation = NSDragOperationCopy;
  CefRefPtr<CefBrowserHost> host = browser->GetHost();
  host->DragSourceEndedAt(static_cast<int>(point.x), static_cast<int>(point.y),
                          static_cast<CefBrowserHost::DragOperationsMask>(operation));
  // Must follow DragSourceEndedAt(): it tells the browser that the system's drag is over and no
  // more calls for it will come.
  host->DragSourceSystemDragEnded();
  // Last, because the data marks a drag as the view's own until it has ended.
  resetDragDrop();
}

// Returns the drag state to empty. Pointers are cleared after release, so a second call in a row
// releases nothing twice.
void BrowserOpenGLView::resetDragDrop() {
  current_drag_op_ = 0;
  current_allowed_ops_ = 0;
  current_drag_data_ = nullptr;
  // The test is needed because CFRelease() crashes on null.
  if (fileUTI_) {
    CFRelease(fileUTI_);
    fileUTI_ = nullptr;
  }
  if (pasteboard_) {
    pasteboard_->release();
    pasteboard_ = nullptr;
  }
}

// ---- Drag target ----

void BrowserOpenGLView::getMouseEvent_forDragInfo(CefMouseEvent* mouseEvent,
                                                  NSDraggingInfo* info) const {
  // The same route as for mouse events: window point, top-left view point, backing pixels, then
  // logical pixels. No popup offset is added here.
  const NSPoint point =
      convertPointToBackingInternal(flipWindowPointToView(info->draggingLocation()));
  mouseEvent->x = client::DeviceToLogical(static_cast<int>(point.x), device_scale_factor_);
  mouseEvent->y = client::DeviceToLogical(static_cast<int>(point.y), device_scale_factor_);
  // An event type with neither buttons nor keys: only the modifier keys count.
  NSEvent* state = NSEvent::eventWithType(NSEventTypeApplicationDefined);
  // The drag info holds no modifier keys, so the current keyboard state is put on a made-up event
  // and goes through the same conversion as real ones.
  state->SetModifierFlags(NSEvent::currentModifierFlags());
  mouseEvent->modifiers = static_cast<uint32_t>(getModifiersForEvent(state));
}

// Introduces a drag to the page. Data set by startDragging marks it as the view's own; otherwise
// its content is read from the pasteboard.
NSDragOperation BrowserOpenGLView::draggingEntered(NSDraggingInfo* info) {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return NSDragOperationNone;
  CefRefPtr<CefDragData> drag_data;
  if (current_drag_data_) {
    // A copy, because the file contents are removed for the page while the original must keep them
    // for pasteboard_provideDataForType() and the file promise.
    drag_data = current_drag_data_->Clone();
    if (drag_data) drag_data->ResetFileContents();
  } else {
    drag_data = CefDragData::Create();
    if (drag_data) populateDropData_fromPasteboard(drag_data, info->draggingPasteboard());
  }
  if (!drag_data) return NSDragOperationNone;
  CefMouseEvent mouseEvent;
  getMouseEvent_forDragInfo(&mouseEvent, info);
  const auto mask =
      static_cast<CefBrowserHost::DragOperationsMask>(info->draggingSourceOperationMask());
  browser->GetHost()->DragTargetDragEnter(drag_data, mouseEvent, mask);
  // Gives the page a position at once, without waiting for the pointer to move.
  browser->GetHost()->DragTargetDragOver(mouseEvent, mask);
  // Copy is the first answer; draggingUpdated() returns whatever setCurrentDragOp() has stored
  // since.
  current_drag_op_ = NSDragOperationCopy;
  return current_drag_op_;
}

NSDragOperation BrowserOpenGLView::draggingUpdated(NSDraggingInfo* info) {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return NSDragOperationNone;
  CefMouseEvent mouseEvent;
  getMouseEvent_forDragInfo(&mouseEvent, info);
  browser->GetHost()->DragTargetDragOver(
      mouseEvent,
      static_cast<CefBrowserHost::DragOperationsMask>(info->draggingSourceOperationMask()));
  return current_drag_op_;
}

void BrowserOpenGLView::draggingExited(NSDraggingInfo*) {
  // The drag data stays, so a drag that began here is still known as the view's own if it comes
  // back.
  if (CefRefPtr<CefBrowser> browser = getBrowser()) browser->GetHost()->DragTargetDragLeave();
}

// AppKit asks this before performDragOperation(); NO would cancel the drop.
BOOL BrowserOpenGLView::prepareForDragOperation(NSDraggingInfo*) { return YES; }

BOOL BrowserOpenGLView::performDragOperation(NSDraggingInfo* info) {
  CefRefPtr<CefBrowser> browser = getBrowser();
  if (!browser) return NO;
  CefMouseEvent mouseEvent;
  getMouseEvent_forDragInfo(&mouseEvent, info);
  // Sends only position and modifiers, as the page received the data in draggingEntered().
  browser->GetHost()->DragTargetDrop(mouseEvent);
  return YES;
}

// Collects text and files from a foreign drag. Both can be present, and a pasteboard with neither
// leaves the data empty.
void BrowserOpenGLView::populateDropData_fromPasteboard(CefRefPtr<CefDragData> data,
                                                        NSPasteboard* pboard) {
  if (!data || !pboard) return;
  NSArray* types = pboard->types();
  if (types->containsObject(NSStringPboardType)) {
    if (NSString* text = pboard->stringForType(NSStringPboardType))
      data->SetFragmentText(text->stdString());
  }
  if (!types->containsObject(NSFilenamesPboardType)) return;
  // Another program supplies this list, so its class is checked: anything but an array becomes
  // null and the loop does not run.
  auto* files = dynamic_cast<NSArray*>(pboard->propertyListForType(NSFilenamesPboardType));
  for (NSUInteger i = 0; files && i < files->count(); ++i) {
    auto* path = dynamic_cast<NSString*>(files->objectAtIndex(i));
    // Entries that are not strings, or whose file is gone, are skipped and the rest are still
    // added.
    if (path && NSFileManager::defaultManager()->fileExistsAtPath(path)) {
      data->AddFile(path->stdString(), CefString());
    }
  }
}
