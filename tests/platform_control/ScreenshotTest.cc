// The control socket's "screenshot": the window drawn as a person sees it,
// child widgets included, into a PNG only the user may read.
#include <gtk/gtk.h>
#include <sys/stat.h>

#include <string>

#include "AppKit/NativeWidget.h"
#include "ControlServer.h"
#include "LoopTestSupport.h"
#include "WindowTestSupport.h"

namespace {

using platform_test::RunLoopUntil;
using platform_test::WindowTest;

// Hands requests straight to the control server's line handler, without a socket or a client
// thread, and checks the PNG it writes. Ask runs the loop until the reply callback has stored the
// answer; the callback writes into Ask's locals, which is why Ask waits for it. The drawing test
// puts a blue GTK widget into a red window, loads the file named in the answer and reads pixels on
// both sides of the widget's edges. The other test covers windows that cannot be drawn.
Json::Value Ask(const std::string& line) {
  Json::Value answer;
  bool answered = false;
  platform::ControlServer::HandleLine(line, platform::ControlReply([&](const Json::Value& value) {
                                        answer = value;
                                        answered = true;
                                      }));
  EXPECT_TRUE(RunLoopUntil([&] { return answered; }));
  return answer;
}

std::string ShotOf(NSWindow* window) {
  return "{\"cmd\":\"screenshot\",\"id\":" + std::to_string(window->windowNumber()) + "}";
}

// Stands for the web view a browser puts into its view.
gboolean PaintBlue(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  // TRUE tells GTK that drawing is finished, so no further handler paints over the blue.
  return TRUE;
}

// Red, green, blue of one pixel.
std::string PixelAt(cairo_surface_t* image, int x, int y) {
  // Rows are stride bytes apart, which may be more than the pixels need, so the row is found in
  // bytes before it is read as 32-bit pixels.
  const unsigned char* row =
      cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
  const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
  char text[8];
  // The mask drops the top byte, which holds alpha or nothing. Six digits and the closing zero
  // take 7 of the 8 bytes.
  std::snprintf(text, sizeof(text), "%06x", pixel & 0xffffff);
  return text;
}

// -1 on failure cannot equal any mode, so a missing file fails the comparison.
int ModeOf(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

using ScreenshotTest = WindowTest;

TEST_F(ScreenshotTest, DrawsTheWindowWithItsChildWidgets) {
  NSWindow* window = MakeWindow(NSMakeRect(0, 0, 300, 200), NSWindowStyleMaskBorderless);
  window->setBackgroundColor(NSColor::colorWithRed_green_blue_alpha(1, 0, 0, 1));
  // AppKit counts y from the bottom and the image from the top. In a window 200 high, y 20 to 100
  // becomes rows 100 to 179, and x 100 with width 150 becomes columns 100 to 249.
  NSView* page = static_cast<NSView*>(
      (new NSView)->initWithFrame(NSMakeRect(100, 20, 150, 80))->autorelease());
  window->contentView()->addSubview(page);
  GtkWidget* area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(PaintBlue), nullptr);
  gtk_widget_show(area);
  platform::SetNativeWidget(page, area);
  window->orderFront(nil);

  const Json::Value answer = Ask(ShotOf(window));
  ASSERT_TRUE(answer["ok"].asBool()) << answer;
  EXPECT_EQ(300, answer["width"].asInt());
  EXPECT_EQ(200, answer["height"].asInt());
  const std::string file = answer["file"].asString();
  EXPECT_EQ(0600, ModeOf(file));
  EXPECT_EQ(0700, ModeOf(file.substr(0, file.rfind('/'))));

  cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
  // Cairo returns a surface in an error state, not null, when the file cannot be read, so the
  // status has to be asked before the pixels.
  ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(image));
  EXPECT_EQ(300, cairo_image_surface_get_width(image));
  const struct {
    int x, y;
    const char* rgb;
  } pixels[] = {
      {5, 5, "ff0000"},      // the window's background
      {99, 150, "ff0000"},   // just left of the page
      {100, 100, "0000ff"},  // the page's top left corner (80 below the top)
      {249, 179, "0000ff"},  // its bottom right corner
      {250, 179, "ff0000"},
      {175, 181, "ff0000"},  // below it
  };
  for (const auto& p : pixels) EXPECT_EQ(p.rgb, PixelAt(image, p.x, p.y)) << p.x << "," << p.y;
  cairo_surface_destroy(image);
}

TEST_F(ScreenshotTest, RefusesWindowsThatAreNotThereOrNotOnScreen) {
  // This window exists but is never ordered front, so its refusal must differ from the one for an
  // unknown id.
  NSWindow* hidden = MakeWindow();
  const struct {
    std::string request;
    const char* error;
  } cases[] = {
      {"{\"cmd\":\"screenshot\",\"id\":999999}", "no window with id 999999"},
      {"{\"cmd\":\"screenshot\"}", "screenshot needs an integer \"id\""},
      {ShotOf(hidden), "the window is not on screen"},
  };
  for (const auto& c : cases) {
    const Json::Value answer = Ask(c.request);
    EXPECT_FALSE(answer["ok"].asBool()) << c.request;
    EXPECT_EQ(c.error, answer["error"].asString()) << c.request;
  }
}

}  // namespace
