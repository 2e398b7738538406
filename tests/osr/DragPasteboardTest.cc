// The pasteboard and drag session the off-screen view's drags run over.
#include <string>

#include "AppKit/NSDragging.h"
#include "AppKit/NSPasteboard.h"
#include "CoreFoundation/CFBase.h"
#include "Foundation/NSAutoreleasePool.h"
#include "gtest/gtest.h"

namespace {

// Answers each request by writing its bytes back to the board that asked, under the type that was
// asked for. The count tells a test whether a read was served from what the board holds or came
// back here.
class CountingOwner : public NSPasteboardOwner {
 public:
  int asked = 0;
  std::string bytes = "owned";
  void pasteboard_provideDataForType(NSPasteboard* sender, NSString* type) override {
    ++asked;
    sender->setData_forType(NSData::dataWithBytes_length(bytes.data(), bytes.size()), type);
  }
};

class PasteboardTest : public ::testing::Test {
 protected:
  // The pool comes first so that objects autoreleased during the test have somewhere to go. The
  // board is fetched only after the reset, so the pointer is taken from the state the test starts
  // with.
  void SetUp() override {
    pool_ = new NSAutoreleasePool;
    NSPasteboard::ResetAll();
    pasteboard_ = NSPasteboard::pasteboardWithName(platform::MakeString("test.board"));
  }
  void TearDown() override { pool_->release(); }
  NSAutoreleasePool* pool_ = nullptr;
  NSPasteboard* pasteboard_ = nullptr;
};

TEST_F(PasteboardTest, AnOwnerIsAskedOncePerDeclaredTypeAndOnlyWhenRead) {
  CountingOwner owner;
  NSString* type = platform::MakeString("public.png");
  pasteboard_->declareTypes_owner(NSArray::arrayWithObjects({type}), &owner);
  // Declaring a type is only a promise; the owner has not been asked for bytes yet.
  EXPECT_EQ(0, owner.asked);
  EXPECT_EQ("owned", pasteboard_->dataForType(type)->Bytes());
  // The second read is served from what the owner stored during the first, so the count stays at
  // 1.
  EXPECT_EQ("owned", pasteboard_->dataForType(type)->Bytes());
  EXPECT_EQ(1, owner.asked);
  // A type that was not declared gives null and does not trouble the owner.
  EXPECT_EQ(nullptr, pasteboard_->dataForType(platform::MakeString("public.jpeg")));
  EXPECT_EQ(1, owner.asked);
  // Declaring again forgets the data.
  pasteboard_->declareTypes_owner(NSArray::arrayWithObjects({type}), &owner);
  // The new declaration dropped the stored bytes, so this read has to ask again and the count goes
  // to 2.
  pasteboard_->dataForType(type);
  EXPECT_EQ(2, owner.asked);
}

TEST_F(PasteboardTest, AnOwnerThatWentAwayIsNotAsked) {
  NSString* type = platform::MakeString("public.png");
  {
    CountingOwner owner;
    pasteboard_->declareTypes_owner(NSArray::arrayWithObjects({type}), &owner);
  }
  // The type is still declared, but its owner was destroyed at the end of the block. The read must
  // give null instead of calling through the old pointer.
  EXPECT_EQ(nullptr, pasteboard_->dataForType(type));
}

TEST_F(PasteboardTest, TheOldStringTypeIsTheNewOneAndUndeclaredTypesTakeNothing) {
  pasteboard_->declareTypes_owner(NSArray::arrayWithObjects({NSStringPboardType}), nullptr);
  // The type is declared under the old name, written under the new one and read back under the old
  // one, so both names have to lead to the same entry.
  EXPECT_TRUE(pasteboard_->setString_forType(platform::MakeString("text"), NSPasteboardTypeString));
  EXPECT_EQ("text", pasteboard_->stringForType(NSStringPboardType)->stdString());
  // The write is refused because the URL type was not declared, and the last check of this test
  // finds nothing stored for it.
  EXPECT_FALSE(pasteboard_->setString_forType(platform::MakeString("x"), NSURLPboardType));
  // Writing back what was read keeps it.
  NSData* held = pasteboard_->dataForType(NSStringPboardType);
  // This hands the board the object it has just returned. A setter that let go of its old value
  // before keeping the new one could lose the text here.
  EXPECT_TRUE(pasteboard_->setData_forType(held, NSStringPboardType));
  EXPECT_EQ("text", pasteboard_->stringForType(NSStringPboardType)->stdString());
  EXPECT_EQ(nullptr, pasteboard_->stringForType(NSURLPboardType));
}

TEST_F(PasteboardTest, ReadingAllGivesTextAsTextBytesAsBase64AndListsAsJson) {
  pasteboard_->declareTypes_owner(
      NSArray::arrayWithObjects({NSStringPboardType, platform::MakeString("public.png"),
                                 NSFilenamesPboardType}),
      nullptr);
  pasteboard_->setString_forType(platform::MakeString("héllo"), NSStringPboardType);
  // The first byte cannot begin a UTF-8 character, so this content cannot pass as text. Four bytes
  // make one full base64 group and one byte over, hence eight characters ending in two pad signs.
  const char png[] = {'\x89', 'P', 'N', 'G'};
  pasteboard_->setData_forType(NSData::dataWithBytes_length(png, 4), platform::MakeString("public.png"));
  pasteboard_->setPropertyList_forType(NSArray::arrayWithObjects({platform::MakeString("/a")}),
                                       NSFilenamesPboardType);
  const Json::Value all = pasteboard_->ReadAll();
  ASSERT_EQ(3u, all["types"].size());
  // Entries come in the order of declaration, and the key that holds the content tells its form:
  // string, data or property_list.
  EXPECT_EQ("héllo", all["types"][0]["string"].asString());
  EXPECT_EQ("iVBORw==", all["types"][1]["data"].asString());
  EXPECT_EQ("/a", all["types"][2]["property_list"][0].asString());
}

TEST(TypeIdentifierTest, MimeTypesAndExtensionsGiveTheirPreferredIdentifier) {
  struct Case {
    CFStringRef tag_class;
    const char* tag;
    const char* identifier;
  };
  // The upper-case row shows that MIME types match whatever their case. The last row looks up a
  // file extension instead of a MIME type.
  const Case cases[] = {
      {kUTTagClassMIMEType, "image/png", "public.png"},
      {kUTTagClassMIMEType, "IMAGE/JPEG", "public.jpeg"},
      {kUTTagClassMIMEType, "image/gif", "com.compuserve.gif"},
      {kUTTagClassMIMEType, "application/pdf", "com.adobe.pdf"},
      {kUTTagClassFilenameExtension, "htm", "public.html"},
  };
  for (const Case& c : cases) {
    CFStringRef tag = CFStringCreateWithCString(nullptr, c.tag, kCFStringEncodingUTF8);
    CFStringRef identifier = UTTypeCreatePreferredIdentifierForTag(c.tag_class, tag, nullptr);
    ASSERT_NE(nullptr, identifier) << c.tag;
    EXPECT_STREQ(c.identifier, CFStringGetCStringPtr(identifier, kCFStringEncodingUTF8)) << c.tag;
    CFRelease(identifier);
    CFRelease(tag);
  }
  CFStringRef unknown = CFStringCreateWithCString(nullptr, "x/unknown", kCFStringEncodingUTF8);
  // An unknown tag still gets an identifier, one that starts with "dyn.". Asking twice must give
  // the same text, so that two sides naming the same type agree.
  CFStringRef dynamic = UTTypeCreatePreferredIdentifierForTag(kUTTagClassMIMEType, unknown, nullptr);
  CFStringRef again = UTTypeCreatePreferredIdentifierForTag(kUTTagClassMIMEType, unknown, nullptr);
  const std::string text = CFStringGetCStringPtr(dynamic, kCFStringEncodingUTF8);
  EXPECT_EQ(0u, text.find("dyn."));
  EXPECT_EQ(text, CFStringGetCStringPtr(again, kCFStringEncodingUTF8));
  // A null tag gives null, not a dynamic identifier, so there is nothing to release.
  EXPECT_EQ(nullptr, UTTypeCreatePreferredIdentifierForTag(kUTTagClassMIMEType, nullptr, nullptr));
  CFRelease(again);
  CFRelease(dynamic);
  CFRelease(unknown);
}

TEST(DragOperationTest, ADestinationTakesWhatItWantsOnlyWhenTheSourceAllowsIt) {
  struct Case {
    NSDragOperation mask;
    NSDragOperation wanted;
    NSDragOperation chosen;
  };
  // A wanted value of 0 leaves the choice to a fixed preference: copy wins when everything is
  // allowed, link beats move, and move beats delete. Any other value must be allowed in full. 17
  // is copy (1) with move (16), so a mask of copy alone gives none, not the half that would fit.
  const Case cases[] = {
      {NSDragOperationEvery, 0, NSDragOperationCopy},
      {NSDragOperationLink | NSDragOperationMove, 0, NSDragOperationLink},
      {NSDragOperationMove | NSDragOperationDelete, 0, NSDragOperationMove},
      {NSDragOperationGeneric | NSDragOperationPrivate, 0, NSDragOperationGeneric},
      {NSDragOperationDelete, 0, NSDragOperationDelete},
      {NSDragOperationNone, 0, NSDragOperationNone},
      {NSDragOperationCopy | NSDragOperationMove, 17, 17},
      {NSDragOperationCopy, NSDragOperationMove, NSDragOperationNone},
      {NSDragOperationCopy, 17, NSDragOperationNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.chosen, platform::ChooseDragOperation(c.mask, c.wanted)) << c.mask << " " << c.wanted;
  }
}

}  // namespace
