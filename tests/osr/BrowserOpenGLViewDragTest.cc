// The off-screen view as drag source and drag target, with a drag session
// whose destination each test chooses, over the framework's drag data.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AppKit/NSDragging.h"
#include "AppKit/NSEvent.h"
#include "AppKit/NSPasteboard.h"
#include "AppKit/NSView.h"
#include "AppKit/NSWindow.h"
#include "BrowserOpenGLView.h"
#include "BrowserWindowOsrMac.h"
#include "Foundation/NSAutoreleasePool.h"
#include "MainContextImpl.h"
#include "MainMessageLoop.h"
#include "FrameworkFixture.h"
#include "PlatformJournal.h"
#include "RecordingBrowser.h"
#include "ViewTestSupport.h"
#include "gtest/gtest.h"

namespace {

using platform::DragDestination;

// One call received by the recording browser. Fields that a call does not carry keep their
// defaults, so the mask of a "drop" is 0.
struct DragCall {
  std::string name;
  // Holds a reference, so a test can still examine the data after the view has let go of it.
  CefRefPtr<CefDragData> data;
  CefMouseEvent event;
  uint32_t mask = 0;
  int x = 0;
  int y = 0;
};

// Records the drag calls that the view sends to its browser, in order of arrival. Both roles share
// one list: enter, over, leave and drop for the view as target, and the two end calls for the view
// as source.
class DragRecorder : public osr_test::RecordingBrowser {
 public:
  std::vector<DragCall> drags;

  void DragTargetDragEnter(CefRefPtr<CefDragData> data, const CefMouseEvent& event,
                           DragOperationsMask mask) override {
    DragCall call = Named("enter");
    call.data = data;
    call.event = event;
    call.mask = static_cast<uint32_t>(mask);
    drags.push_back(call);
  }
  void DragTargetDragOver(const CefMouseEvent& event, DragOperationsMask mask) override {
    DragCall call = Named("over");
    call.event = event;
    call.mask = static_cast<uint32_t>(mask);
    drags.push_back(call);
  }
  void DragTargetDragLeave() override { drags.push_back(Named("leave")); }
  void DragTargetDrop(const CefMouseEvent& event) override {
    DragCall call = Named("drop");
    call.event = event;
    drags.push_back(call);
  }
  void DragSourceEndedAt(int x, int y, DragOperationsMask op) override {
    DragCall call = Named("ended_at");
    call.mask = static_cast<uint32_t>(op);
    call.x = x;
    call.y = y;
    drags.push_back(call);
  }
  void DragSourceSystemDragEnded() override { drags.push_back(Named("system_drag_ended")); }
  static DragCall Named(const char* name) {
    DragCall call;
    call.name = name;
    return call;
  }

  // Reduces the record to its names so that a test can compare a whole sequence at once.
  std::vector<std::string> DragNames() const {
    std::vector<std::string> names;
    for (const DragCall& call : drags) names.push_back(call.name);
    return names;
  }
};

// Drag data whose file contents say one size and write another, and that
// counts how often its bytes were read.
class UnevenDragData : public CefDragData {
 public:
  // The first argument is the size reported on request, the second is what is really written.
  // Making them differ imitates contents that end too early.
  UnevenDragData(size_t told, std::string bytes) : told_(told), bytes_(std::move(bytes)) {}
  int reads = 0;

  bool IsLink() override { return false; }
  bool IsFragment() override { return false; }
  bool IsFile() override { return true; }
  CefString GetLinkURL() override { return CefString(); }
  CefString GetLinkTitle() override { return CefString(); }
  CefString GetFragmentText() override { return CefString(); }
  CefString GetFragmentHtml() override { return CefString(); }
  CefString GetFileName() override { return "short.png"; }
  bool GetFileNames(std::vector<CefString>& names) override {
    names.clear();
    return false;
  }
  size_t GetFileContents(CefRefPtr<CefStreamWriter> writer) override {
    // A null writer asks for the size alone, so it gives the told size and does not count as a
    // read.
    if (!writer) return told_;
    ++reads;
    // With an element size of 1, the number of elements written equals the number of bytes.
    return writer->Write(bytes_.data(), 1, bytes_.size());
  }

 private:
  const size_t told_;
  const std::string bytes_;
  IMPLEMENT_REFCOUNTING(UnevenDragData);
};

// Reads the drag's state when the session reports its end, before the view
// clears it.
class ProbeView : public BrowserOpenGLView {
 public:
  // Called while the drag data and the allowed operations are still set. When left empty, the view
  // behaves like its base class.
  std::function<void(ProbeView*)> at_end;
  void draggedImage_endedAt_operation(NSImage* image, NSPoint point,
                                      NSDragOperation operation) override {
    // Has to run before the base method, which clears the state that the probe wants to see.
    if (at_end) at_end(this);
    BrowserOpenGLView::draggedImage_endedAt_operation(image, point, operation);
  }
};

// Shared by the tests that convert between window points, counted from the bottom, and browser
// points, counted from the top.
constexpr double kViewHeight = 300;

DragDestination Destination(DragDestination::Kind kind, const std::string& path,
                            NSDragOperation operation) {
  DragDestination destination;
  destination.kind = kind;
  destination.path = path;
  destination.operation = operation;
  return destination;
}
// The drag ends without a taker, so nothing asks for the data behind the declared types.
DragDestination Nowhere() { return Destination(DragDestination::Kind::kNowhere, "", 0); }
DragDestination Folder(const std::string& path) {
  return Destination(DragDestination::Kind::kFolder, path, 0);
}
DragDestination Reader(NSDragOperation operation) {
  return Destination(DragDestination::Kind::kReader, "", operation);
}

// Puts a real view into a window and connects it to a recording browser. Each test queues a
// destination, starts a drag and then looks at the recorded calls, the pasteboard and the journal.
class ViewDragTest : public vantir_test::FrameworkTest {
 protected:
  void SetUp() override {
    // Created first and drained last, so objects autoreleased anywhere in the test live until the
    // view and the window are done.
    pool_ = new NSAutoreleasePool;
    // The view's client handler keeps its console log where the context says.
    std::vector<const char*> argv{"Vantir"};
    CefRefPtr<CefCommandLine> command_line = CefCommandLine::CreateCommandLine();
    command_line->InitFromArgv(static_cast<int>(argv.size()), argv.data());
    context_.reset(new client::MainContextImpl(command_line, true));
    // Pasteboards, queued destinations and the journal are shared by the whole process, so
    // leftovers of an earlier test are cleared here.
    NSPasteboard::ResetAll();
    platform::ClearDragDestinations();
    platform::PlatformJournal::Clear();
    window_ = (new NSWindow)
                  ->initWithContentRect_styleMask_backing_defer(
                      NSMakeRect(0, 0, 400, kViewHeight), 0x0F, NSBackingStoreBuffered, NO);
    browser_window_.reset(
        new client::BrowserWindowOsrMac(&delegate_, "about:blank", client::OsrRendererSettings()));
    browser_ = new DragRecorder;
    // Hands the recording browser to the window directly, so calls the view makes through its
    // window end up in the recorder.
    browser_window_->OnBrowserCreated(browser_.get());
    view_ = static_cast<ProbeView*>((new ProbeView)->initWithFrame_andBrowserWindow_andRenderer(
        NSMakeRect(0, 0, 400, kViewHeight), browser_window_.get(), nullptr));
    // A failure here skips the test body, but TearDown still runs, which is why it checks view_
    // before using it.
    ASSERT_NE(nullptr, view_) << "no OpenGL view";
    window_->contentView()->addSubview(view_);
    char folder[] = "/tmp/view-drag-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(folder));
    folder_ = folder;
  }
  void TearDown() override {
    if (view_) {
      view_->removeFromSuperview();
      // The view was given a plain pointer to the browser window, so it is detached before that
      // window is destroyed below.
      view_->detach();
      view_->release();
    }
    browser_window_.reset();
    window_->close();
    context_.reset();
    platform::ClearDragDestinations();
    std::system(("rm -rf '" + folder_ + "'").c_str());
    pool_->release();
  }

  // Builds drag data from up to three texts. An empty string means the drag lacks that part, as
  // the table of declared types shows.
  static CefRefPtr<CefDragData> Data(const std::string& url, const std::string& title,
                                     const std::string& text) {
    CefRefPtr<CefDragData> data = CefDragData::Create();
    data->SetLinkURL(url);
    data->SetLinkTitle(title);
    data->SetFragmentText(text);
    return data;
  }

  // Runs one complete drag. The destination must be queued before the drag starts, and the session
  // is over when the call returns, so tests can check the results on the next line.
  void Drag(CefRefPtr<CefDragData> data, DragDestination destination,
            uint64_t allowed = NSDragOperationCopy | NSDragOperationMove,
            NSPoint at = NSMakePoint(30, 40)) {
    platform::QueueDragDestination(destination);
    EXPECT_TRUE(view_->startDragging_allowedOps_point(data, allowed, at));
  }

  // Lists the drag pasteboard's types in their declared order, which the tests compare exactly.
  static std::vector<std::string> Types() {
    std::vector<std::string> types;
    NSArray* list = NSPasteboard::pasteboardWithName(NSDragPboard)->types();
    for (NSUInteger i = 0; i < list->count(); ++i)
      types.push_back(static_cast<NSString*>(list->objectAtIndex(i))->stdString());
    return types;
  }

  // Returns the newest drag session in the journal, or a null value when no session took place.
  static Json::Value LastSession() {
    Json::Value last;
    for (const Json::Value& entry : platform::PlatformJournal::Entries()) {
      if (entry["kind"] == "drag_session") last = entry;
    }
    return last;
  }

  // A file that does not exist also gives an empty string, so tests for absence use access
  // instead.
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  NSAutoreleasePool* pool_ = nullptr;
  osr_test::ThisThreadLoop loop_;
  std::unique_ptr<client::MainContextImpl> context_;
  // Declared before browser_window_, which holds a pointer to it, so it is destroyed later.
  osr_test::NullWindowDelegate delegate_;
  NSWindow* window_ = nullptr;
  std::unique_ptr<client::BrowserWindowOsrMac> browser_window_;
  CefRefPtr<DragRecorder> browser_;
  // Created with a reference that TearDown gives up. It stays null when the view could not be set
  // up.
  ProbeView* view_ = nullptr;
  std::string folder_;
};

TEST_F(ViewDragTest, DeclaredTypesFollowWhatTheDragCarries) {
  struct Case {
    const char* what;
    CefRefPtr<CefDragData> data;
    std::vector<std::string> types;
  };
  // The dummy type is declared even for a drag that carries nothing. A link adds the URL and its
  // title, and text adds the plain text type after them.
  const Case cases[] = {
      {"link", Data("http://tests/a", "A page", ""),
       {"org.CEF.drag-dummy-type", "public.url", "public.url-name"}},
      {"text", Data("", "", "some words"), {"org.CEF.drag-dummy-type", "public.utf8-plain-text"}},
      {"link with text", Data("http://tests/b", "B", "b"),
       {"org.CEF.drag-dummy-type", "public.url", "public.url-name", "public.utf8-plain-text"}},
      {"nothing", Data("", "", ""), {"org.CEF.drag-dummy-type"}},
  };
  for (const Case& c : cases) {
    Drag(c.data, Nowhere());
    EXPECT_EQ(c.types, Types()) << c.what;
  }
}

TEST_F(ViewDragTest, AReaderGetsEachTypeFromTheDragDataOnlyWhenItAsks) {
  // The reader asks during the session, and what it received stays on the pasteboard. The reads
  // below therefore work although the view has already dropped its data.
  Drag(Data("http://tests/page?x=1", "The page", "the words"), Reader(0));
  NSPasteboard* pasteboard = NSPasteboard::pasteboardWithName(NSDragPboard);
  EXPECT_EQ("http://tests/page?x=1", pasteboard->stringForType(NSURLPboardType)->stdString());
  EXPECT_EQ("The page", pasteboard->stringForType(platform::MakeString("public.url-name"))->stdString());
  EXPECT_EQ("the words", pasteboard->stringForType(NSPasteboardTypeString)->stdString());
  EXPECT_EQ(0u, pasteboard->dataForType(platform::MakeString("org.CEF.drag-dummy-type"))->length());
  EXPECT_EQ(nullptr, pasteboard->dataForType(platform::MakeString("public.png")));
  // After the drag the view neither holds data nor answers for it.
  EXPECT_EQ(nullptr, view_->currentDragData());
  EXPECT_EQ(0u, view_->currentAllowedOps());
  // Declaring the type again empties the pasteboard and names the view as the one to supply the
  // data. With no drag in progress it supplies nothing, so the result is null.
  pasteboard->declareTypes_owner(NSArray::arrayWithObjects({NSURLPboardType}), view_);
  EXPECT_EQ(nullptr, pasteboard->stringForType(NSURLPboardType));
}

TEST_F(ViewDragTest, FileContentsArePromisedAndReadOnlyByADestinationThatAsks) {
  CefRefPtr<UnevenDragData> data = new UnevenDragData(3, "PNG");
  Drag(data.get(), Nowhere());
  // Nobody asked, so the bytes were not written out. Asking for the size with a null writer would
  // not show up in this count.
  EXPECT_EQ(0, data->reads);
  const std::vector<std::string> promise = {"org.CEF.drag-dummy-type", "NSFilesPromisePboardType",
                                            "public.png"};
  EXPECT_EQ(promise, Types());
  NSPasteboard* pasteboard = NSPasteboard::pasteboardWithName(NSDragPboard);
  // The promise is a list of type identifiers and not of file names: "short.png" is announced as
  // "public.png".
  auto* promised = dynamic_cast<NSArray*>(pasteboard->propertyListForType(NSFilesPromisePboardType));
  ASSERT_NE(nullptr, promised);
  EXPECT_EQ("public.png", static_cast<NSString*>(promised->firstObject())->stdString());

  Drag(data.get(), Reader(0));
  // The count was 0 after the first drag, so this one read belongs to the reader.
  EXPECT_EQ(1, data->reads);
  NSData* bytes = pasteboard->dataForType(platform::MakeString("public.png"));
  ASSERT_NE(nullptr, bytes);
  EXPECT_EQ("PNG", bytes->Bytes());
}

TEST_F(ViewDragTest, TheFileNameGivesTheExtensionThatFindsTheTypeIdentifier) {
  struct Case {
    const char* name;
    bool promised;
  };
  // Without a dot the whole name is the extension; an unknown type promises
  // nothing.
  const Case cases[] = {{"photo.png", true}, {"archive.tar.gz", false}, {"png", true},
                        {"README", false}};
  for (const Case& c : cases) {
    // Keeps size and contents consistent at four bytes, so the file name is the one thing that
    // varies between cases. The pointer refers to a string literal, which outlives the drag.
    class Named : public UnevenDragData {
     public:
      explicit Named(const char* name) : UnevenDragData(4, "data"), name_(name) {}
      CefString GetFileName() override { return name_; }
      const char* name_;
    };
    CefRefPtr<CefDragData> data = new Named(c.name);
    Drag(data, Nowhere());
    const std::vector<std::string> types = Types();
    EXPECT_EQ(c.promised, std::find(types.begin(), types.end(), "NSFilesPromisePboardType") !=
                              types.end())
        << c.name;
  }
}

// Drag data whose reported size matches its contents, for tests in which writing the file should
// not fail for lack of bytes.
class FileDragData : public UnevenDragData {
 public:
  // The bytes are copied to the base and not moved. Function arguments are evaluated in no fixed
  // order, so with a move the size could be taken from an already emptied string.
  FileDragData(std::string name, std::string bytes)
      : UnevenDragData(bytes.size(), bytes), name_(std::move(name)) {}
  CefString GetFileName() override { return name_; }

 private:
  std::string name_;
};

TEST_F(ViewDragTest, APromisedFileIsWrittenUnderTheFolderByItsLastNameComponent) {
  // Of "a/b/c.png" just "c.png" is kept, so the file lands directly in the folder and the leading
  // parts of the name have no influence on where it goes.
  Drag(new FileDragData("a/b/c.png", "abc"),
       Folder(folder_));
  const Json::Value session = LastSession();
  ASSERT_EQ(1u, session["files"].size()) << session.toStyledString();
  EXPECT_EQ(folder_ + "/c.png", session["files"][0].asString());
  EXPECT_EQ("abc", FileText(folder_ + "/c.png"));
}

TEST_F(ViewDragTest, APromisedFileNeverReplacesOrFollowsWhatIsThere) {
  const std::string existing = folder_ + "/report.png";
  std::ofstream(existing) << "mine";
  const std::string target = folder_ + "/elsewhere.png";
  // The link points to a file that does not exist. Opening it for writing in the ordinary way
  // would create that target, which the last check rules out.
  ASSERT_EQ(0, symlink(target.c_str(), (folder_ + "/link.png").c_str()));
  struct Case {
    const char* name;
  };
  // The first two names are already taken, by a file and by a link. The other four have no usable
  // last component: "..", ".", nothing after the slash in "dir/", and an empty name.
  const Case cases[] = {{"report.png"}, {"link.png"}, {".."}, {"."}, {"dir/"}, {""}};
  for (const Case& c : cases) {
    Drag(new FileDragData(c.name, "page bytes"),
         Folder(folder_));
    EXPECT_EQ(0u, LastSession()["files"].size()) << c.name;
  }
  EXPECT_EQ("mine", FileText(existing));
  EXPECT_NE(0, access(target.c_str(), F_OK));
}

TEST_F(ViewDragTest, AShortWriteLeavesNoFileAndNoName) {
  // Ten bytes are announced but three are written. The incomplete file must be gone afterwards,
  // and its name must not be reported to the destination.
  Drag(new UnevenDragData(10, "abc"), Folder(folder_));
  EXPECT_EQ(0u, LastSession()["files"].size());
  EXPECT_NE(0, access((folder_ + "/short.png").c_str(), F_OK));
}

TEST_F(ViewDragTest, PromisesGoOnlyToFileDestinationsOfDragsWithContents) {
  // A marker that is never dereferenced. Since it is not null, finding null afterwards proves that
  // the view was asked and refused.
  NSArray* answer = reinterpret_cast<NSArray*>(1);
  // First half: the drag has file contents, but the destination is a web address and not a folder
  // on disk.
  view_->at_end = [&](ProbeView* view) {
    answer = view->namesOfPromisedFilesDroppedAtDestination(
        NSURL::URLWithString(platform::MakeString("http://tests/folder")));
  };
  Drag(new FileDragData("x.png", "xyz"), Nowhere());
  EXPECT_EQ(nullptr, answer);
  // Set back to the marker, because the first half has left null here and the second would pass
  // without being asked.
  answer = reinterpret_cast<NSArray*>(1);
  // Second half: the destination is a real folder, but the drag carries text and no file.
  view_->at_end = [&](ProbeView* view) {
    answer = view->namesOfPromisedFilesDroppedAtDestination(
        NSURL::fileURLWithPath(platform::MakeString(folder_)));
  };
  Drag(Data("", "", "no file"), Nowhere());
  EXPECT_EQ(nullptr, answer);
}

TEST_F(ViewDragTest, TheEndOfTheDragReachesTheBrowserWithCopyForCopyAndMove) {
  struct Case {
    NSDragOperation allowed;
    NSDragOperation wanted;
    uint32_t reported;
  };
  // Copy is 1, link 2 and move 16. Copy and move together make 17 and are reported as 1, while
  // move alone stays 16. A reader that names no operation ends as copy, and link against copy has
  // nothing in common and gives 0.
  const Case cases[] = {
      {NSDragOperationCopy | NSDragOperationMove, NSDragOperationCopy | NSDragOperationMove, 1},
      {NSDragOperationMove, NSDragOperationMove, 16},
      {NSDragOperationLink | NSDragOperationCopy, 0, 1},
      {NSDragOperationLink, NSDragOperationCopy, 0},
  };
  for (const Case& c : cases) {
    browser_->drags.clear();
    uint64_t mask_during = 0;
    // Reads the mask inside the session, because the view resets it to 0 when the drag ends.
    view_->at_end = [&](ProbeView* view) { mask_during = view->currentAllowedOps(); };
    Drag(Data("http://tests/", "", ""), Reader(c.wanted),
         c.allowed, NSMakePoint(30, 40));
    EXPECT_EQ(c.allowed, mask_during);
    // The browser must hear where the drag ended before it hears that the system drag is over. The
    // extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    ASSERT_EQ((std::vector<std::string>{"ended_at", "system_drag_ended"}), browser_->DragNames());
    EXPECT_EQ(c.reported, browser_->drags[0].mask) << c.allowed << " " << c.wanted;
    EXPECT_EQ(30, browser_->drags[0].x);
    // Window points count from the bottom and browser points from the top, so 40 becomes 300 - 40
    // = 260.
    EXPECT_EQ(static_cast<int>(kViewHeight) - 40, browser_->drags[0].y);
    EXPECT_EQ(c.allowed, LastSession()["mask"].asUInt64());
  }
  EXPECT_EQ(nullptr, view_->currentDragData());
}

TEST_F(ViewDragTest, ADropFromOutsideGivesTextAndTheFilesThatExist) {
  const std::string existing = folder_ + "/here.txt";
  std::ofstream(existing) << "x";
  // A pasteboard of its own, separate from the one the view uses as a source, so the drag looks
  // like it comes from elsewhere.
  NSPasteboard* pasteboard = NSPasteboard::pasteboardWithName(platform::MakeString("test.in"));
  pasteboard->declareTypes_owner(
      NSArray::arrayWithObjects({NSPasteboardTypeString, NSFilenamesPboardType}), nullptr);
  pasteboard->setString_forType(platform::MakeString("hello"), NSPasteboardTypeString);
  // Two paths are offered, but just the first exists, so one path is expected in the drag data.
  pasteboard->setPropertyList_forType(
      NSArray::arrayWithObjects({platform::MakeString(existing),
                                 platform::MakeString(folder_ + "/missing.txt")}),
      NSFilenamesPboardType);
  const NSEventModifierFlags shift = NSEventModifierFlagShift;
  NSEvent::SetCurrentModifierFlags(&shift);
  window_->SetBackingScaleFactor(2.0);
  view_->setDeviceScaleFactor(2.0f);
  bool accepted = false;
  // The point lies 20 below the top edge: its y is 280 from the bottom, which the browser sees as
  // 300 - 280 = 20. Copy and link together give the mask 3 checked below.
  const NSDragOperation answered =
      platform::DragOver(view_, window_, NSMakePoint(50, kViewHeight - 20),
                         NSDragOperationCopy | NSDragOperationLink, pasteboard, true, &accepted);
  // The flags are set for the whole process, so they are put back before the checks and cannot
  // reach a later test.
  NSEvent::SetCurrentModifierFlags(nullptr);
  EXPECT_EQ(NSDragOperationCopy, answered);
  EXPECT_TRUE(accepted);
  ASSERT_EQ((std::vector<std::string>{"enter", "over", "over", "drop"}), browser_->DragNames());
  const DragCall& enter = browser_->drags[0];
  EXPECT_EQ("hello", enter.data->GetFragmentText().ToString());
  std::vector<CefString> paths;
  enter.data->GetFilePaths(paths);
  ASSERT_EQ(1u, paths.size());
  EXPECT_EQ(existing, paths[0].ToString());
  EXPECT_EQ(3u, enter.mask);
  // Points reach the browser in logical pixels, whatever the backing scale.
  EXPECT_EQ(50, enter.event.x);
  EXPECT_EQ(20, enter.event.y);
  EXPECT_EQ(static_cast<uint32_t>(EVENTFLAG_SHIFT_DOWN), enter.event.modifiers);
}

TEST_F(ViewDragTest, TheBrowsersCursorAnswerIsWhatUpdatesReturn) {
  NSPasteboard* pasteboard = NSPasteboard::pasteboardWithName(platform::MakeString("test.in"));
  pasteboard->declareTypes_owner(NSArray::arrayWithObjects({NSPasteboardTypeString}), nullptr);
  auto* info = new NSDraggingInfo(window_, NSMakePoint(10, 10), NSDragOperationEvery, pasteboard);
  // No answer from the browser has come yet, so the view offers copy.
  EXPECT_EQ(NSDragOperationCopy, view_->draggingEntered(info));
  // Stands for the browser choosing an operation. The next update returns it, and the source
  // allows every operation, so its mask does not narrow the result.
  view_->setCurrentDragOp(NSDragOperationMove);
  EXPECT_EQ(NSDragOperationMove, view_->draggingUpdated(info));
  view_->draggingExited(info);
  EXPECT_EQ("leave", browser_->DragNames().back());
  EXPECT_TRUE(view_->prepareForDragOperation(info));
  info->release();
}

// File drag data whose clone can drop its contents.
class CloneableFileData : public FileDragData {
 public:
  CloneableFileData() : FileDragData("own.png", "own bytes") {}
  // Kept per object, so the test can tell whether the clone or the original lost its contents.
  bool reset = false;
  // The clone starts with its contents intact. When the browser receives data of size 0, the view
  // must have called ResetFileContents on the clone.
  CefRefPtr<CefDragData> Clone() override { return new CloneableFileData; }
  void ResetFileContents() override { reset = true; }
  size_t GetFileContents(CefRefPtr<CefStreamWriter> writer) override {
    return reset ? 0 : FileDragData::GetFileContents(writer);
  }
};

TEST_F(ViewDragTest, ItsOwnDragComingBackCarriesNoFileContents) {
  CefRefPtr<CefDragData> cloned;
  // Drags the view's own pasteboard back over the view while the session is still open, which is
  // when the view still holds the data it started with.
  view_->at_end = [&](ProbeView* view) {
    NSPasteboard* pasteboard = NSPasteboard::pasteboardWithName(NSDragPboard);
    platform::DragOver(view, window_, NSMakePoint(5, 5), NSDragOperationCopy, pasteboard, false,
                       nullptr);
  };
  CefRefPtr<CloneableFileData> data = new CloneableFileData;
  Drag(data.get(), Nowhere());
  ASSERT_FALSE(browser_->drags.empty());
  ASSERT_EQ("enter", browser_->drags[0].name);
  cloned = browser_->drags[0].data;
  // The browser must get a separate object. Dropping the contents of the original would leave a
  // later file destination with nothing to write.
  EXPECT_NE(static_cast<CefDragData*>(data.get()), cloned.get());
  // A null writer asks for the size. The original would answer 9, the length of "own bytes".
  EXPECT_EQ(0u, cloned->GetFileContents(nullptr));
  EXPECT_FALSE(data->reset);
}

TEST_F(ViewDragTest, AViewOutsideAWindowRefusesTheDragAndKeepsNothing) {
  // Leaves the view without a window, which a drag session needs.
  view_->removeFromSuperview();
  platform::QueueDragDestination(Reader(0));
  EXPECT_FALSE(view_->startDragging_allowedOps_point(Data("http://tests/", "", ""), 1,
                                                     NSMakePoint(1, 1)));
  EXPECT_EQ(nullptr, view_->currentDragData());
  EXPECT_EQ(0u, view_->currentAllowedOps());
  // No session was recorded, so the view refused before it started one and the queued destination
  // was not used.
  EXPECT_TRUE(LastSession().isNull());
}

TEST_F(ViewDragTest, WithoutABrowserNothingIsSentAndNothingTaken) {
  // Cuts the view off from its browser window. TearDown detaches it once more, so detach has to
  // tolerate a second call.
  view_->detach();
  NSPasteboard* pasteboard = NSPasteboard::pasteboardWithName(platform::MakeString("test.in"));
  auto* info = new NSDraggingInfo(window_, NSMakePoint(10, 10), NSDragOperationCopy, pasteboard);
  EXPECT_EQ(NSDragOperationNone, view_->draggingEntered(info));
  EXPECT_EQ(NSDragOperationNone, view_->draggingUpdated(info));
  EXPECT_FALSE(view_->performDragOperation(info));
  view_->draggingExited(info);
  info->release();
  // The drag itself still starts, which Drag checks, but its end is not reported because there is
  // no browser to tell.
  Drag(Data("http://tests/", "", ""), Reader(0));
  // The fixture keeps its own reference to the recorder, so its list can still be read after the
  // view was detached.
  EXPECT_TRUE(browser_->drags.empty());
}

}  // namespace
