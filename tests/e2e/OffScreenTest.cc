// The room page in an off-screen window: the engine paints it into buffers,
// the OpenGL view shows the rendered frames, and a user's clicks and typing
// on the view reach the page, at backing scale factors 1 and 2.
#include <cairo.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "BundleProcess.h"
#include "DemoRoomProcess.h"
#include "RoomWindow.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

struct Colour {
  int r, g, b;
};
constexpr Colour kRed = {255, 0, 0};
constexpr Colour kBlue = {0, 0, 255};
constexpr Colour kGreen = {0, 128, 0};
// The option list's chosen row.
constexpr Colour kChosenRow = {51, 102, 204};

class Picture {
 public:
  explicit Picture(const std::string& file)
      : surface_(cairo_image_surface_create_from_png(file.c_str()), cairo_surface_destroy) {}
  bool ok() const { return cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_.get()); }
  int height() const { return cairo_image_surface_get_height(surface_.get()); }
  bool Is(int x, int y, Colour colour) const {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return false;
    const unsigned char* p = cairo_image_surface_get_data(surface_.get()) +
                             y * cairo_image_surface_get_stride(surface_.get()) + x * 4;
    return std::abs(p[2] - colour.r) <= 3 && std::abs(p[1] - colour.g) <= 3 &&
           std::abs(p[0] - colour.b) <= 3;
  }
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

// Blocks of known colours at known places, a button and an input.
const char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>osr room</title>
<style>
body { margin: 0; background: #fff; }
div, button, input, select { position: absolute; margin: 0; border: 0; padding: 0; }
#red { left: 0; top: 0; width: 200px; height: 100px; background: rgb(255,0,0); }
#blue { left: 200px; top: 0; width: 200px; height: 100px; background: rgb(0,0,255); }
#green { left: 0; top: 100px; width: 400px; height: 50px; background: rgb(0,128,0); }
#press { left: 50px; top: 200px; width: 100px; height: 50px; }
#field { left: 50px; top: 300px; width: 200px; height: 30px; border: 1px solid #000; }
#pick { left: 50px; top: 400px; width: 150px; height: 24px; }
</style></head><body>
<div id="red"></div><div id="blue"></div><div id="green"></div>
<button id="press" onclick="window.clicks = (window.clicks || 0) + 1">press</button>
<input id="field">
<h1 id="title" style="position: absolute; left: 450px; top: 200px; margin: 0">Lesson plan</h1>
<select id="pick" onchange="window.chosen = this.value">
<option value="a">A</option><option value="b">B</option><option value="c">C</option>
</select>
<script>
window.composition = [];
for (const type of ['compositionstart', 'compositionupdate', 'compositionend']) {
  document.getElementById('field').addEventListener(type,
      (event) => window.composition.push(type + ':' + event.data));
}
</script>
</body></html>
)";

class OffScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(site_.path() + "/osr.html") << kPage;
    room_.reset(new rzt_test::DemoRoomProcess(site_.path()));
    const int port = room_->WaitForPort();
    ASSERT_GT(port, 0) << room_->Output();
    window_.reset(new RoomWindow(home_.path()));
    window_->AddArgument("--off-screen-rendering-enabled");
    std::string error;
    ASSERT_TRUE(window_->Open("http://127.0.0.1:" + std::to_string(port) + "/osr.html", &error))
        << error;
    ASSERT_TRUE(WaitFor([&] { return window_->Eval("document.readyState") == "complete"; },
                        std::chrono::seconds(30)))
        << window_->Output();
    // A user acts on what the view shows.
    int x = 0, y = 0;
    ASSERT_TRUE(WaitFor([&] { return RedBlockShown(&x, &y, &shown_); }, std::chrono::seconds(30)))
        << shown_ << "\n" << window_->Output();
  }
  void TearDown() override {
    if (window_) {
      EXPECT_EQ(0, window_->Close()) << window_->Output();
    }
  }

  Json::Value Ask(Json::Value request) {
    request["id"] = window_->window();
    return window_->Ask(request);
  }
  // The rendered frame holds the page's red block with blue to its right.
  bool RedBlockShown(int* x, int* y, std::string* file) {
    *file = window_->Screenshot();
    if (file->empty()) return false;
    Picture picture(*file);
    return picture.ok() && picture.Find(kRed, x, y);
  }
  void Click(double x, double y) {
    Json::Value click;
    click["cmd"] = "osr_mouse";
    click["x"] = x;
    click["y"] = y;
    ASSERT_TRUE(Ask(click)["ok"].asBool());
  }

  TempDir site_;
  TempDir home_;
  std::unique_ptr<rzt_test::DemoRoomProcess> room_;
  std::unique_ptr<RoomWindow> window_;
  std::string shown_;
};

TEST_F(OffScreenTest, ScreenshotShowsTheRenderedPageColoursInPlace) {
  int x = 0, y = 0;
  std::string file;
  ASSERT_TRUE(RedBlockShown(&x, &y, &file)) << file;
  Picture picture(file);
  // The red block's top left is the page's origin: the others follow at
  // their CSS places, one window pixel per CSS pixel.
  EXPECT_TRUE(picture.Is(x + 199, y + 99, kRed)) << file;
  EXPECT_TRUE(picture.Is(x + 200, y, kBlue)) << file;
  EXPECT_TRUE(picture.Is(x + 399, y + 99, kBlue)) << file;
  EXPECT_TRUE(picture.Is(x + 10, y + 100, kGreen)) << file;
  EXPECT_TRUE(picture.Is(x + 399, y + 149, kGreen)) << file;
  EXPECT_FALSE(picture.Is(x + 400, y + 10, kBlue)) << file;

  Json::Value view;
  view["cmd"] = "osr_view";
  const Json::Value answer = Ask(view);
  ASSERT_TRUE(answer["ok"].asBool()) << answer;
  EXPECT_GT(answer["flushes"].asInt(), 0);
}

TEST_F(OffScreenTest, ClickOnTheViewRunsTheButtonsHandlerAtScaleOneAndTwo) {
  Click(100, 225);
  ASSERT_TRUE(WaitFor([&] { return window_->Eval("window.clicks || 0") == 1; },
                      std::chrono::seconds(10)))
      << window_->Output();

  ASSERT_TRUE(window_->ScaleOffScreenView(2));
  // The page keeps its CSS layout; the same point in view points still hits.
  Click(100, 225);
  EXPECT_TRUE(WaitFor([&] { return window_->Eval("window.clicks || 0") == 2; },
                      std::chrono::seconds(10)))
      << window_->Output();
  // A point beside the button clicks nothing.
  Click(300, 225);
  usleep(300 * 1000);
  EXPECT_EQ(2, window_->Eval("window.clicks || 0").asInt());
}

TEST_F(OffScreenTest, TypedTextLandsInThePagesInput) {
  Click(100, 315);
  ASSERT_TRUE(WaitFor([&] { return window_->Eval("document.activeElement.id") == "field"; },
                      std::chrono::seconds(10)))
      << window_->Output();
  Json::Value type;
  type["cmd"] = "osr_type";
  type["text"] = "Hello room";
  ASSERT_TRUE(Ask(type)["ok"].asBool());
  EXPECT_TRUE(WaitFor(
      [&] { return window_->Eval("document.getElementById('field').value") == "Hello room"; },
      std::chrono::seconds(10)))
      << window_->Eval("document.getElementById('field').value") << window_->Output();
}

// GTK's own input method composes a character from its code: Ctrl+Shift+U,
// the digits (marked text), then the space that commits it.
TEST_F(OffScreenTest, TextComposedByTheInputMethodLandsWithCompositionEvents) {
  Click(100, 315);
  ASSERT_TRUE(WaitFor([&] { return window_->Eval("document.activeElement.id") == "field"; },
                      std::chrono::seconds(10)));
  // The digits are typed with Control and Shift still held; the space
  // commits.
  const struct {
    int code;
    const char* characters;
  } kKeys[] = {{32, "U"}, {14, "e"}, {25, "9"}, {49, " "}};
  for (const auto& entry : kKeys) {
    Json::Value key;
    key["cmd"] = "osr_key";
    key["key_code"] = entry.code;
    key["characters"] = entry.characters;
    key["modifiers"] = 0x20000 | 0x40000;
    ASSERT_TRUE(Ask(key)["ok"].asBool());
    key["action"] = "up";
    ASSERT_TRUE(Ask(key)["ok"].asBool());
    if (entry.code == 25) {
      ASSERT_TRUE(WaitFor(
          [&] {
            return window_->Eval("window.composition.join(',')").asString().find(
                       "compositionupdate:ue9") != std::string::npos;
          },
          std::chrono::seconds(10)))
          << window_->Eval("window.composition.join(',')");
    }
  }
  EXPECT_TRUE(WaitFor(
      [&] { return window_->Eval("document.getElementById('field').value") == "\u00e9"; },
      std::chrono::seconds(10)))
      << window_->Eval("document.getElementById('field').value")
      << window_->Eval("window.composition.join(',')");
  const std::string events = window_->Eval("window.composition.join(',')").asString();
  EXPECT_EQ(0u, events.find("compositionstart:")) << events;
  EXPECT_NE(std::string::npos, events.find("compositionend:\u00e9")) << events;
}

TEST_F(OffScreenTest, SelectListShowsAsPopupAndAChosenOptionChangesThePage) {
  Click(100, 412);
  int x = 0, y = 0;
  std::string file;
  ASSERT_TRUE(WaitFor(
      [&] {
        file = window_->Screenshot();
        return !file.empty() && Picture(file).Find(kChosenRow, &x, &y);
      },
      std::chrono::seconds(10)))
      << file << window_->Output();
  int red_x = 0, red_y = 0;
  ASSERT_TRUE(Picture(file).Find(kRed, &red_x, &red_y));
  // The list opens under the select, its first (chosen) row first, inside
  // a one-pixel border.
  EXPECT_NEAR(424, y - red_y, 1) << file;
  EXPECT_NEAR(50, x - red_x, 1) << file;

  // Rows are 20 pixels high: the second is "b".
  Click(100, 424 + 20 + 10);
  EXPECT_TRUE(WaitFor([&] { return window_->Eval("window.chosen || ''") == "b"; },
                      std::chrono::seconds(10)))
      << window_->Output();
  EXPECT_EQ("b", window_->Eval("document.getElementById('pick').value").asString());
}

// An assistive tool reads the page's tree from the view: the button and the
// heading with their roles and names, and a change of the page's DOM.
TEST_F(OffScreenTest, AccessibilityTreeListsButtonAndHeadingAndFollowsTheDom) {
  Json::Value enable;
  enable["cmd"] = "accessibility";
  enable["enable"] = true;
  ASSERT_TRUE(Ask(enable)["ok"].asBool());
  Json::Value read;
  read["cmd"] = "accessibility";
  auto shows = [&](const std::string& role, const std::string& title) {
    const Json::Value answer = Ask(read);
    for (const Json::Value& node : answer["nodes"]) {
      if (node["role"].asString() == role && node["title"].asString() == title) return true;
    }
    return false;
  };
  ASSERT_TRUE(WaitFor([&] { return shows("AXButton", "press"); }, std::chrono::seconds(20)))
      << Ask(read) << window_->Output();
  EXPECT_FALSE(Ask(read)["ignored"].asBool());
  EXPECT_TRUE(shows("heading", "Lesson plan")) << Ask(read);

  // The system's accessibility interface offers the same elements.
  Json::Value atk = read;
  atk["through"] = "atk";
  auto offers = [&](const std::string& role, const std::string& name) {
    const Json::Value answer = Ask(atk);
    for (const Json::Value& node : answer["nodes"]) {
      if (node["role"].asString() == role && node["name"].asString() == name) return true;
    }
    return false;
  };
  EXPECT_TRUE(offers("push button", "press")) << Ask(atk);
  EXPECT_TRUE(offers("heading", "Lesson plan")) << Ask(atk);

  window_->Eval("document.getElementById('title').textContent = 'Quiz time'");
  EXPECT_TRUE(WaitFor([&] { return shows("heading", "Quiz time"); }, std::chrono::seconds(10)))
      << Ask(read);
  EXPECT_FALSE(shows("heading", "Lesson plan"));
  EXPECT_TRUE(offers("heading", "Quiz time")) << Ask(atk);
  EXPECT_FALSE(offers("heading", "Lesson plan"));
}

}  // namespace
}  // namespace e2e
