// The demo classroom as scripts/run.sh shows it: the room server, the frame
// producer and the program launched into the room. A screenshot of the
// window must hold the page and, on the video tile's place, the frame the
// plug-in drew from the producer's picture.
#include <cairo.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "BundleProcess.h"
#include "DemoRoomProcess.h"
#include "ProducerFiles.h"
#include "RoomWindow.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

const std::string kProducer =
    std::string(VANTIR_BUILD_DIR) + "/tools/frame_producer/frame_producer";

// The room bar's colour in tools/demo_room/site/index.html.
struct Colour {
  int r, g, b;
};
constexpr Colour kRoomBar = {29, 111, 165};

// A PNG read back: B, G, R, A per pixel, as cairo keeps it.
class Picture {
 public:
  explicit Picture(const std::string& file)
      : surface_(cairo_image_surface_create_from_png(file.c_str()), cairo_surface_destroy) {}
  bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_.get()); }
  int height() const { return cairo_image_surface_get_height(surface_.get()); }
  const unsigned char* At(int x, int y) const {
    return cairo_image_surface_get_data(surface_.get()) +
           y * cairo_image_surface_get_stride(surface_.get()) + x * 4;
  }
  bool Is(int x, int y, Colour colour) const {
    const unsigned char* p = At(x, y);
    return std::abs(p[2] - colour.r) <= 2 && std::abs(p[1] - colour.g) <= 2 &&
           std::abs(p[0] - colour.b) <= 2;
  }
  // The first pixel of `colour`, row by row; false when there is none.
  bool Find(Colour colour, int* x, int* y) const {
    for (*y = 0; *y < height(); ++*y) {
      for (*x = 0; *x < width(); ++*x) {
        if (Is(*x, *y, colour)) return true;
      }
    }
    return false;
  }

 private:
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface_;
};

// A box in CSS pixels: left, top, width, height.
struct Box {
  int x = 0, y = 0, width = 0, height = 0;
  // Layout boxes may fall between pixels; the engine rounds them.
  explicit Box(const Json::Value& value)
      : x(Round(value[0])), y(Round(value[1])), width(Round(value[2])), height(Round(value[3])) {}
  static int Round(const Json::Value& value) { return static_cast<int>(std::lround(value.asDouble())); }
};

class DemoRoomPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::access(kProducer.c_str(), X_OK), 0) << "the frame producer is not built";
    port_ = room_.WaitForPort();
    ASSERT_GT(port_, 0) << room_.Output();
  }

  // The page's boxes by element id, as the page lays them out.
  Json::Value Boxes() {
    Json::Value boxes;
    Json::Reader().parse(
        window_.Eval("JSON.stringify(['room-bar', 'heading', 'video'].map(function (id) {"
                     " var r = document.getElementById(id).getBoundingClientRect();"
                     " return [r.left, r.top, r.width, r.height]; }))")
            .asString(),
        boxes);
    return boxes;
  }

  Json::Value Tile() {
    Json::Value request;
    request["cmd"] = "plugin_tiles";
    request["browser"] = window_.browser();
    return window_.Ask(request)["tiles"][0];
  }

  Json::Value Frame() {
    Json::Value request;
    request["cmd"] = "plugin_frame";
    request["browser"] = window_.browser();
    request["element"] = "video";
    return window_.Ask(request);
  }

  rzt_test::DemoRoomProcess room_;
  int port_ = 0;
  TempDir home_;
  RoomWindow window_{home_.path()};
};

TEST_F(DemoRoomPictureTest, ScreenshotShowsThePageAndTheProducersFrame) {
  const std::string user = "7" + std::to_string(::getpid());
  ProducerFiles files(user);
  // One frame only: the tile then holds still for the comparison.
  BundleProcess producer(kProducer, home_.path());
  ASSERT_TRUE(producer.Start({"--user", user, "--frames", "1"}));
  std::string error;
  ASSERT_TRUE(window_.Open("http://127.0.0.1:" + std::to_string(port_) + "/?user=" + user, &error))
      << error;

  // Until the tile widget has its element's size and shows a frame of that
  // size, the picture is of a layout still settling.
  Json::Value tile;
  ASSERT_TRUE(WaitFor(
      [&] {
        tile = Tile();
        const Json::Value frame = Frame();
        const Box widget(tile["widget"]);
        return frame["ok"].asBool() && tile["visible"].asBool() && tile["flushes"].asInt() > 0 &&
               frame["width"].asInt() == widget.width && frame["height"].asInt() == widget.height;
      },
      std::chrono::seconds(30)))
      << tile << window_.Console() << window_.Output();
  const Json::Value boxes = Boxes();
  ASSERT_EQ(boxes.size(), 3u) << boxes;
  const Box bar(boxes[0]), heading(boxes[1]), video(boxes[2]);
  const Box place(tile["widget"]);
  EXPECT_EQ(tile["element"], "video");
  EXPECT_NEAR(place.x, video.x, 1) << tile << boxes;
  EXPECT_NEAR(place.y, video.y, 1) << tile << boxes;

  // The engine paints the laid-out page a moment later on a loaded machine:
  // the bar, found by its colour, says where the page sits in the window.
  std::string shot;
  std::unique_ptr<Picture> taken;
  int bar_x = 0, bar_y = 0;
  WaitFor(
      [&] {
        shot = window_.Screenshot();
        if (shot.empty()) return false;
        taken.reset(new Picture(shot));
        return taken->ok() && taken->Find(kRoomBar, &bar_x, &bar_y);
      },
      std::chrono::seconds(15));
  ASSERT_FALSE(shot.empty());
  ASSERT_TRUE(taken && taken->ok()) << shot;
  const Picture& picture = *taken;
  ASSERT_TRUE(picture.Find(kRoomBar, &bar_x, &bar_y)) << "no room bar in " << shot;
  const int left = bar_x - bar.x;
  const int top = bar_y - bar.y;
  ASSERT_GE(left, 0);
  ASSERT_GE(top, 0);
  ASSERT_LE(left + place.x + place.width, picture.width());
  ASSERT_LE(top + place.y + place.height, picture.height());
  for (int y = bar.y; y < bar.y + bar.height; y += 4) {
    for (int x = bar.x; x < bar.x + bar.width; x += 16) {
      ASSERT_TRUE(picture.Is(left + x, top + y, kRoomBar)) << x << "," << y << " in " << shot;
    }
  }

  // The heading's text: dark strokes on the page's white.
  int dark = 0, white = 0;
  for (int y = heading.y; y < heading.y + heading.height; ++y) {
    for (int x = heading.x; x < heading.x + heading.width; ++x) {
      const unsigned char* p = picture.At(left + x, top + y);
      dark += p[0] < 80 && p[1] < 80 && p[2] < 80;
      white += p[0] > 240 && p[1] > 240 && p[2] > 240;
    }
  }
  EXPECT_GT(dark, 100) << "no heading text in " << shot;
  EXPECT_GT(white, dark) << "the heading is a block, not text, in " << shot;

  // The tile's pixels are the frame the plug-in drew.
  const Json::Value frame = Frame();
  ASSERT_TRUE(frame["ok"].asBool()) << frame;
  ASSERT_EQ(frame["width"].asInt(), place.width) << frame << tile;
  ASSERT_EQ(frame["height"].asInt(), place.height) << frame << tile;
  const std::string pixels = ReadFile(frame["file"].asString());
  ASSERT_EQ(pixels.size(), size_t(place.width) * place.height * 4);
  const auto* drawn = reinterpret_cast<const unsigned char*>(pixels.data());
  int same = 0, varied = 0;
  for (int y = 0; y < place.height; ++y) {
    for (int x = 0; x < place.width; ++x) {
      const unsigned char* shown = picture.At(left + place.x + x, top + place.y + y);
      const unsigned char* own = drawn + (size_t(y) * place.width + x) * 4;
      bool close = true;
      for (int channel = 0; channel < 3; ++channel) {
        close = close && std::abs(shown[channel] - own[channel]) <= 3;
      }
      same += close;
      varied += own[0] != drawn[0] || own[1] != drawn[1] || own[2] != drawn[2];
    }
  }
  const int all = place.width * place.height;
  EXPECT_GT(varied, all / 4) << "the producer's frame is one colour";
  EXPECT_GE(same, all * 99 / 100) << same << " of " << all << " pixels match, in " << shot;

  EXPECT_EQ(0, window_.Close()) << window_.Output();
  producer.Signal(SIGTERM);
  producer.Wait(std::chrono::seconds(10));
}

}  // namespace
}  // namespace e2e
