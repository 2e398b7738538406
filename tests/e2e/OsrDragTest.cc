// Drags on the room page in an off-screen window: a link dragged out of the
// page puts its address on the drag pasteboard, and what is dropped from
// outside lands in the page.
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "BundleProcess.h"
#include "DemoRoomProcess.h"
#include "RoomWindow.h"
#include "gtest/gtest.h"

namespace e2e {
namespace {

// Serves a page from a temporary folder, opens it in an off-screen window, plays drags through
// JSON commands and checks what the page, the pasteboard or a folder received. A drag "out" begins
// on a page element, while "enter", "move", "leave" and "drop" play one coming from outside.
// Effects can arrive after a command's answer, so the tests poll for them: the page's script
// leaves them in variables such as ended, dropped and seen, and other commands read the pasteboard
// and the journal. The tests' points come from the positions in this page's styles, so the two
// must change together.
const char kPage[] = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>osr drags</title>
<style>
body { margin: 0; background: #fff; }
a, input, div { position: absolute; margin: 0; padding: 0; }
#lesson { left: 20px; top: 20px; width: 200px; height: 30px; display: block; font-size: 20px; }
#field { left: 20px; top: 100px; width: 200px; height: 30px; border: 1px solid #000; }
#zone { left: 300px; top: 100px; width: 200px; height: 100px; background: #ccc; }
#pic { position: absolute; left: 20px; top: 250px; width: 80px; height: 80px; }
</style></head><body>
<a id="lesson" href="/lessons/7?part=2" title="Lesson seven">Lesson seven</a>
<input id="field">
<div id="zone"></div>
<img id="pic" src="data:image/png;base64,%PNG%">
<script>
window.seen = [];
window.clicks = 0;
document.getElementById('lesson').addEventListener('click', () => clicks++);
document.getElementById('lesson').addEventListener('dragend',
    (event) => window.ended = event.dataTransfer.dropEffect);
const zone = document.getElementById('zone');
for (const type of ['dragenter', 'dragleave']) zone.addEventListener(type, () => seen.push(type));
zone.addEventListener('dragover', (event) => {
  event.preventDefault();
  event.dataTransfer.dropEffect = 'move';
});
zone.addEventListener('drop', async (event) => {
  event.preventDefault();
  const files = [];
  for (const file of event.dataTransfer.files) files.push(file.name + '=' + await file.text());
  window.dropped = event.dataTransfer.getData('text/plain') + '|' + files.join(',');
});
</script>
</body></html>
)";

// One white pixel.
const char kPng[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";

class OsrDragTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string page = kPage;
    // The 5 is the length of the marker "%PNG%". The marker must stay in the page, since replace
    // throws when find returns npos.
    page.replace(page.find("%PNG%"), 5, kPng);
    // The temporary stream is closed at the end of this statement, so the page is fully on disk
    // before the server starts.
    std::ofstream(site_.path() + "/drag.html") << page;
    room_.reset(new rzt_test::DemoRoomProcess(site_.path()));
    port_ = room_->WaitForPort();
    ASSERT_GT(port_, 0) << room_->Output();
    window_.reset(new RoomWindow(home_.path()));
    window_->AddArgument("--off-screen-rendering-enabled");
    std::string error;
    ASSERT_TRUE(window_->Open(Address("/drag.html"), &error)) << error;
    ASSERT_TRUE(WaitFor(
        [&] {
          // The title tells this page from a document shown before it, whose readyState could be
          // "complete" as well.
          return window_->Eval("document.title") == "osr drags" &&
                 window_->Eval("document.readyState") == "complete";
        },
        std::chrono::seconds(30)))
        << window_->Output();
    // The page is laid out in the view once it was painted there.
    Json::Value view;
    view["cmd"] = "osr_view";
    ASSERT_TRUE(WaitFor([&] { return Ask(view)["flushes"].asInt() > 0; }, std::chrono::seconds(30)))
        << window_->Output();
  }
  void TearDown() override {
    // A failed assertion in SetUp still leads here, possibly before the window was made.
    if (window_) {
      EXPECT_EQ(0, window_->Close()) << window_->Output();
    }
  }

  std::string Address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Takes the request by value, so the id is added to a copy and a caller can send the same
  // request again while polling.
  Json::Value Ask(Json::Value request) {
    request["id"] = window_->window();
    return window_->Ask(request);
  }
  // The optional request brings the extras of a drag, such as its destination, text or files. A
  // null one turns into an object at the first key set here.
  Json::Value Drag(const std::string& action, double x, double y, Json::Value request = Json::Value()) {
    request["cmd"] = "osr_drag";
    request["action"] = action;
    request["x"] = x;
    request["y"] = y;
    return Ask(request);
  }
  // The drag pasteboard's entry for `type`, or null.
  Json::Value DragPasteboardType(const std::string& type) {
    Json::Value request;
    request["cmd"] = "pasteboard";
    const Json::Value answer = window_->Ask(request);
    for (const Json::Value& entry : answer["types"]) {
      if (entry["type"] == type) return entry;
    }
    // Null also suits callers that read a field at once: its "string" is null too, and asString()
    // makes that an empty text, so a comparison fails instead of throwing.
    return Json::Value();
  }

  // The files the last drag session that ended at a folder gave it.
  Json::Value LastSessionFiles() {
    Json::Value request;
    request["cmd"] = "journal";
    const Json::Value answer = window_->Ask(request);
    Json::Value files;
    for (const Json::Value& entry : answer["entries"]) {
      // There is no break, so a later session overwrites an earlier one. Without a session the
      // result stays null, whose size() is 0.
      if (entry["kind"] == "drag_session") files = entry["files"];
    }
    return files;
  }

  // Members are destroyed in reverse order: the window goes first, then the room's server, then
  // the folders they were given.
  TempDir site_;
  TempDir home_;
  int port_ = 0;
  std::unique_ptr<rzt_test::DemoRoomProcess> room_;
  std::unique_ptr<RoomWindow> window_;
};

TEST_F(OsrDragTest, ALinkDraggedOutOfThePagePutsItsAddressOnThePasteboard) {
  // The link covers 20 to 220 across and 20 to 50 down, so (60, 35) is on it.
  const Json::Value answer = Drag("out", 60, 35);
  ASSERT_TRUE(answer["ok"].asBool()) << answer;
  ASSERT_TRUE(WaitFor([&] { return !DragPasteboardType("public.url").isNull(); },
                      std::chrono::seconds(10)))
      << window_->Output();
  // The page's href is only a path; the pasteboard must hold it resolved against the server's
  // address, port included.
  EXPECT_EQ(Address("/lessons/7?part=2"), DragPasteboardType("public.url")["string"].asString());
  EXPECT_EQ("Lesson seven", DragPasteboardType("public.url-name")["string"].asString());
  EXPECT_FALSE(DragPasteboardType("org.CEF.drag-dummy-type").isNull());
  // The page hears how its drag ended; the button's release was no click.
  EXPECT_TRUE(WaitFor([&] { return window_->Eval("window.ended || ''") == "copy"; },
                      std::chrono::seconds(10)))
      << window_->Eval("window.ended || ''");
  EXPECT_EQ(0, window_->Eval("clicks").asInt());
  // The drag must not have followed the link either.
  EXPECT_EQ(Address("/drag.html"), window_->Eval("location.href").asString());
}

TEST_F(OsrDragTest, ALinkDraggedNowhereLeavesThePasteboardAloneAndEndsWithNone) {
  Json::Value nowhere;
  // The destination picks where the drag ends. The test above sends none, and its page hears
  // "copy".
  nowhere["destination"]["kind"] = "nowhere";
  ASSERT_TRUE(Drag("out", 60, 35, nowhere)["ok"].asBool());
  EXPECT_TRUE(WaitFor([&] { return window_->Eval("window.ended || ''") == "none"; },
                      std::chrono::seconds(10)))
      << window_->Eval("window.ended || ''");
  const Json::Value url = DragPasteboardType("public.url");
  // Passes both when the type is not listed and when it is listed without a string.
  EXPECT_FALSE(url.isMember("string")) << url;
}

TEST_F(OsrDragTest, ALinkDraggedOntoTheInputOfItsOwnPageLeavesItsAddressThere) {
  Json::Value onto_field;
  onto_field["destination"]["kind"] = "view";
  // The point is in the view, inside the input, which starts at (20, 100) and is 200 by 30 within
  // its border.
  onto_field["destination"]["x"] = 100;
  onto_field["destination"]["y"] = 115;
  ASSERT_TRUE(Drag("out", 60, 35, onto_field)["ok"].asBool());
  EXPECT_TRUE(WaitFor(
      [&] {
        return window_->Eval("document.getElementById('field').value") ==
               Address("/lessons/7?part=2");
      },
      std::chrono::seconds(10)))
      << window_->Eval("document.getElementById('field').value") << window_->Output();
  EXPECT_TRUE(WaitFor([&] { return window_->Eval("window.ended || ''") == "copy"; },
                      std::chrono::seconds(10)));
}

TEST_F(OsrDragTest, AnImageDroppedOnAFolderBecomesANewFileThere) {
  TempDir folder;
  Json::Value to_folder;
  to_folder["destination"]["kind"] = "folder";
  to_folder["destination"]["path"] = folder.path();
  // This is the middle of the image: 20 + 80 / 2 = 60 and 250 + 80 / 2 = 290.
  ASSERT_TRUE(Drag("out", 60, 290, to_folder)["ok"].asBool());
  const std::string written = folder.path() + "/image.png";
  // Waits for the journal to name the file before reading it. A null list has size 0, so polling
  // goes on until a session is recorded.
  ASSERT_TRUE(WaitFor([&] { return LastSessionFiles().size() == 1; }, std::chrono::seconds(10)))
      << window_->Output();
  EXPECT_EQ(written, LastSessionFiles()[0].asString());
  std::ifstream in(written, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A PNG file begins with these four bytes, so the folder got real image data and not, for
  // example, the image's address as text.
  EXPECT_EQ(std::string("\x89PNG", 4), bytes.substr(0, 4));
  // A second drop never replaces the file the first one made.
  std::ofstream(written, std::ios::trunc) << "kept";
  // Later than a double click would be, which starts no drag.
  usleep(800 * 1000);
  ASSERT_TRUE(Drag("out", 60, 290, to_folder)["ok"].asBool());
  // The first session's entry still lists one file, so this holds only once the second session is
  // journalled with an empty list. The isArray check is needed because empty() is true for null
  // too.
  ASSERT_TRUE(WaitFor([&] { return LastSessionFiles().isArray() && LastSessionFiles().empty(); },
                      std::chrono::seconds(10)));
  std::ifstream again(written);
  std::string kept;
  again >> kept;
  EXPECT_EQ("kept", kept);
}

TEST_F(OsrDragTest, TextDroppedOntoAnInputLandsThere) {
  Json::Value text;
  text["text"] = "dropped words";
  // A single "drop" is enough here, with no "enter" or "move" sent before it.
  const Json::Value answer = Drag("drop", 100, 115, text);
  ASSERT_TRUE(answer["ok"].asBool()) << answer;
  EXPECT_TRUE(answer["accepted"].asBool()) << answer;
  EXPECT_TRUE(WaitFor(
      [&] { return window_->Eval("document.getElementById('field').value") == "dropped words"; },
      std::chrono::seconds(10)))
      << window_->Eval("document.getElementById('field').value") << window_->Output();
}

TEST_F(OsrDragTest, APageThatTakesTheDragChoosesTheCursorAndGetsTextAndFiles) {
  const std::string file = site_.path() + "/notes.txt";
  std::ofstream(file) << "take notes";
  Json::Value drag;
  drag["text"] = "zone words";
  drag["files"].append(file);
  // This file is not created, and the text expected from the page below lists notes.txt alone.
  drag["files"].append(site_.path() + "/missing.txt");
  // Text and files are handed over on entering only; the moves and the drop that follow send just
  // a point.
  ASSERT_TRUE(Drag("enter", 400, 150, drag)["ok"].asBool());
  // The view answers copy on entering; then the page's answer: none where
  // nothing takes the drag, copy again over the zone.
  EXPECT_TRUE(WaitFor([&] { return Drag("move", 100, 300)["operation"].asInt() == 0; },
                      std::chrono::seconds(10)))
      << window_->Output();
  EXPECT_TRUE(WaitFor([&] { return Drag("move", 410, 150)["operation"].asInt() == 1; },
                      std::chrono::seconds(10)))
      << window_->Output();
  // However many moves the polling sent, the zone hears an event only when the drag crosses its
  // edge: in, out, and in again.
  EXPECT_EQ("dragenter,dragleave,dragenter", window_->Eval("seen.join(',')").asString());
  ASSERT_TRUE(Drag("drop", 410, 150)["accepted"].asBool());
  EXPECT_TRUE(WaitFor([&] { return window_->Eval("window.dropped || ''") ==
                                   "zone words|notes.txt=take notes"; },
                      std::chrono::seconds(10)))
      << window_->Eval("window.dropped || ''");
  // A drag that leaves the zone is told so.
  ASSERT_TRUE(Drag("enter", 400, 150, drag)["ok"].asBool());
  ASSERT_TRUE(Drag("move", 100, 300)["ok"].asBool());
  ASSERT_TRUE(Drag("leave", 100, 300)["ok"].asBool());
  // The list was not cleared, so it goes on from the first three entries. The drop gave no
  // dragleave, hence two dragenter in a row before the last dragleave.
  EXPECT_TRUE(WaitFor([&] { return window_->Eval("seen.join(',')") ==
                                   "dragenter,dragleave,dragenter,dragenter,dragleave"; },
                      std::chrono::seconds(10)))
      << window_->Eval("seen.join(',')");
}

}  // namespace
}  // namespace e2e
