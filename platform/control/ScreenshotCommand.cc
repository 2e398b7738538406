// "screenshot": a PNG of a window as a person sees it. The GtkWindow is drawn
// with its children (menu bar, controls, the web view and plug-in tiles)
// after its next paint, so the picture holds the layout as it is now.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "AppKit/NSWindow.h"
#include "AppKit/NativeWidget.h"
#include "AppKitTesting.h"
#include "ControlServer.h"
#include "PlatformLog.h"

namespace platform {

namespace {

// A paint normally comes within a frame; a window the server never paints
// is drawn as it is after this long.
constexpr guint kPaintWaitMs = 1000;

// The pictures' folder: made once, the user's alone, removed at exit.
struct ShotFolder {
  std::string path;
  ~ShotFolder() {
    // An empty path means that no screenshot was ever written, so there is nothing to remove.
    if (path.empty()) return;
    // The files go first, because rmdir removes only an empty folder; GLib leaves "." and ".." out
    // of the listing.
    if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
      while (const char* name = g_dir_read_name(dir)) ::unlink((path + "/" + name).c_str());
      g_dir_close(dir);
    }
    ::rmdir(path.c_str());
  }
} g_folder;

// Makes the folder on the first call and hands out the same path afterwards. A failure stores
// nothing, so the next request tries again.
bool Folder(std::string* path, std::string* error) {
  if (g_folder.path.empty()) {
    GError* failure = nullptr;
    gchar* made = g_dir_make_tmp("vantir-screenshots-XXXXXX", &failure);
    if (made == nullptr) {
      *error = std::string("no folder for screenshots: ") + failure->message;
      g_error_free(failure);
      return false;
    }
    g_folder.path = made;
    g_free(made);
    ::chmod(g_folder.path.c_str(), 0700);
  }
  *path = g_folder.path;
  return true;
}

// Cairo expects the whole block to be taken, but write may take less: of 8192 bytes with 5000
// written, the loop goes on with the remaining 3192. An interrupted call is repeated; a result of
// 0 counts as an error, so the loop cannot spin.
cairo_status_t WriteToFd(void* closure, const unsigned char* data, unsigned int length) {
  const int fd = *static_cast<int*>(closure);
  while (length > 0) {
    const ssize_t written = ::write(fd, data, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return CAIRO_STATUS_WRITE_ERROR;
    data += written;
    length -= static_cast<unsigned int>(written);
  }
  return CAIRO_STATUS_SUCCESS;
}

// Written beside its final name and renamed, so a reader never sees half.
bool WritePng(cairo_surface_t* surface, NSInteger number, std::string* file,
              std::string* error) {
  std::string folder;
  if (!Folder(&folder, error)) return false;
  // The name depends only on the window number, so a later picture of the same window replaces the
  // earlier one.
  const std::string target = folder + "/window-" + std::to_string(number) + ".png";
  // The temporary file shares the folder with its target, which keeps the rename within one file
  // system and therefore atomic.
  std::string temp = folder + "/.window-XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) {
    *error = std::string("screenshot file: ") + std::strerror(errno);
    return false;
  }
  ::fchmod(fd, 0600);
  int closure = fd;
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, WriteToFd, &closure);
  // Closed before the status is looked at, so the descriptor is freed after a failed write too. A
  // failing close counts as a failed picture, since it can report a late write error.
  const bool closed = ::close(fd) == 0;
  if (status != CAIRO_STATUS_SUCCESS || !closed || ::rename(temp.c_str(), target.c_str()) != 0) {
    *error = status != CAIRO_STATUS_SUCCESS ? cairo_status_to_string(status)
                                            : std::string("screenshot file: ") + std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  }
  *file = target;
  return true;
}

// Looks the window up again by number, because it may have closed while the request waited. Each
// path replies exactly once.
void Draw(NSInteger number, const ControlReply& reply) {
  NSWindow* window = WindowWithNumber(number);
  GtkWidget* native = NativeWindow(window);
  if (window == nullptr || native == nullptr) {
    reply.Error("the window " + std::to_string(number) + " went before it was drawn");
    return;
  }
  // The size is read at drawing time, so it matches the layout after the paint and not the one at
  // the request.
  const int width = gtk_widget_get_allocated_width(native);
  const int height = gtk_widget_get_allocated_height(native);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  gtk_widget_draw(native, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::string file, error;
  const bool written = WritePng(surface, number, &file, &error);
  // Freed before the result is checked, so both outcomes release the surface.
  cairo_surface_destroy(surface);
  if (!written) {
    reply.Error(error);
    return;
  }
  Json::Value fields(Json::objectValue);
  fields["file"] = file;
  fields["width"] = width;
  fields["height"] = height;
  reply.Ok(fields);
}

// One request waiting for its window's next paint (or the time-out).
struct Pending {
  // Lives on the heap with two callbacks pointing at it, the paint and the time-out. Whichever
  // runs first must cancel the other before deleting it.
  Pending(NSInteger n, ControlReply r) : number(n), reply(std::move(r)) {}
  NSInteger number;
  ControlReply reply;
  // Holds a reference, so that the handler can still be disconnected if the window goes away in
  // the meantime.
  GdkFrameClock* clock = nullptr;
  gulong handler = 0;
  guint timeout = 0;
};

// The paint came first. The signal repeats with every frame, so it is disconnected before the
// object goes; the delete comes last because Draw still uses the reply inside.
void Finish(Pending* pending) {
  g_signal_handler_disconnect(pending->clock, pending->handler);
  g_source_remove(pending->timeout);
  g_object_unref(pending->clock);
  Draw(pending->number, pending->reply);
  delete pending;
}

void OnAfterPaint(GdkFrameClock*, gpointer data) { Finish(static_cast<Pending*>(data)); }

gboolean OnWaitedTooLong(gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  pending->timeout = 0;
  // The time-out came first, so only the paint handler needs cancelling; the source itself ends
  // through the return value below and must not be removed here as well.
  g_signal_handler_disconnect(pending->clock, pending->handler);
  g_object_unref(pending->clock);
  Draw(pending->number, pending->reply);
  delete pending;
  return G_SOURCE_REMOVE;
}

void Screenshot(const Json::Value& request, ControlReply reply) {
  if (!request["id"].isIntegral()) {
    reply.Error("screenshot needs an integer \"id\"");
    return;
  }
  const NSInteger number = static_cast<NSInteger>(request["id"].asLargestInt());
  NSWindow* window = WindowWithNumber(number);
  if (window == nullptr) {
    reply.Error("no window with id " + std::to_string(number));
    return;
  }
  GtkWidget* native = NativeWindow(window);
  if (native == nullptr) {
    reply.Error("the window is not shown: no display is open");
    return;
  }
  GdkFrameClock* clock = gtk_widget_get_frame_clock(native);
  // Without a mapped window and a frame clock there is no paint to wait for, so the request fails
  // at once.
  if (!window->isVisible() || !gtk_widget_get_mapped(native) || clock == nullptr) {
    reply.Error("the window is not on screen");
    return;
  }
  // The reply moves into the pending object here, so all checks that answer through it have to
  // come before this line.
  auto* pending = new Pending(number, std::move(reply));
  pending->clock = GDK_FRAME_CLOCK(g_object_ref(clock));
  pending->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(OnAfterPaint), pending);
  pending->timeout = g_timeout_add(kPaintWaitMs, OnWaitedTooLong, pending);
  // Marks the window for redrawing and then asks the clock for a paint, so that an idle window
  // also gets a frame. The handler is already connected and cannot miss it.
  gtk_widget_queue_draw(native);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
}

[[maybe_unused]] const bool g_registered = [] {
  ControlServer::Register("screenshot", Screenshot);
  return true;
}();

}  // namespace

}  // namespace platform
