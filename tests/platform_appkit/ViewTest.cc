// Views in a window: autoresizing when the window's size changes, the tree,
// tags, and the controls' target and action.
#include "WindowTestSupport.h"

namespace {

using platform_test::ExpectRect;
using platform_test::WindowTest;

// The view comes back autoreleased: callers do not release it, and retain it if they must keep it
// themselves.
NSView* MakeView(NSRect frame, NSAutoresizingMaskOptions mask) {
  NSView* view = (new NSView)->initWithFrame(frame);
  view->setAutoresizingMask(mask);
  return static_cast<NSView*>(view->autorelease());
}

TEST_F(WindowTest, SubviewsFollowTheirMasksWhenTheWindowGrows) {
  // Content 400 by 300 growing to 600 by 400: 200 wider, 100 taller.
  const struct {
    // The bits name the parts that may stretch, not the fixed ones. 12 is the right margin (4)
    // plus the bottom margin (8), and 10 is the width (2) plus the bottom margin (8).
    NSAutoresizingMaskOptions mask;
    NSRect after;
  } cases[] = {
      {NSViewNotSizable, NSMakeRect(20, 250, 16, 16)},
      {12, NSMakeRect(20, 350, 16, 16)},   // fixed left and top, as toolbar buttons
      {10, NSMakeRect(20, 350, 216, 16)},  // flexible width, fixed top
      {NSViewWidthSizable | NSViewHeightSizable, NSMakeRect(20, 250, 216, 116)},
      {NSViewMinXMargin | NSViewMaxXMargin, NSMakeRect(20 + 200 * 20 / 384.0, 250, 16, 16)},
      {NSViewMinXMargin | NSViewWidthSizable | NSViewMaxXMargin,
       NSMakeRect(20 + 200 * 0.05, 250, 16 + 200 * 0.04, 16)},
  };
  // With y pointing up, a flexible bottom margin takes all 100 points and lifts y from 250 to 350.
  // Several flexible parts share the growth by their old sizes: margins of 20 and 364 give the
  // left one 200 * 20 / 384, about 10.4. When the width joins in, the total is 400, so the left
  // margin gets 10 and the width 8.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    // Each case needs a new window, as the last one has already grown.
    NSWindow* window = MakeWindow(NSMakeRect(0, 0, 400, 300));
    NSView* view = MakeView(NSMakeRect(20, 250, 16, 16), c.mask);
    window->contentView()->addSubview(view);
    EXPECT_EQ(window, view->window());
    window->setContentSize(NSMakeSize(600, 400));
    ExpectRect(c.after, view->frame());
  }
}

TEST_F(WindowTest, NestedViewsResizeInTurnAndLeaveTheirWindowWhenRemoved) {
  NSWindow* window = MakeWindow(NSMakeRect(0, 0, 400, 300));
  NSView* outer = MakeView(NSMakeRect(0, 0, 400, 300), NSViewWidthSizable | NSViewHeightSizable);
  NSView* inner = MakeView(NSMakeRect(10, 10, 380, 280), NSViewWidthSizable | NSViewHeightSizable);
  outer->addSubview(inner);
  window->contentView()->addSubview(outer);
  EXPECT_EQ(window, inner->window());
  window->setContentSize(NSMakeSize(500, 350));
  // The growth of 100 by 50 passes through outer unchanged: 380 + 100 is 480 and 280 + 50 is 330.
  ExpectRect(NSMakeRect(10, 10, 480, 330), inner->frame());

  // From here outer still follows the window, but its subviews are left alone, so inner keeps its
  // larger size inside the smaller parent.
  outer->setAutoresizesSubviews(NO);
  window->setContentSize(NSMakeSize(400, 300));
  ExpectRect(NSMakeRect(0, 0, 400, 300), outer->frame());
  ExpectRect(NSMakeRect(10, 10, 480, 330), inner->frame());

  // Holds inner through the time it has no superview; the release at the end balances it.
  inner->retain();
  inner->removeFromSuperview();
  EXPECT_EQ(nullptr, inner->window());
  EXPECT_EQ(nullptr, inner->superview());
  EXPECT_EQ(0U, outer->subviews()->count());
  // Moving a view takes it out of its old superview.
  outer->addSubview(inner);
  // No removal comes first: adding it elsewhere must detach it from outer, or it would be in two
  // subview lists.
  window->contentView()->addSubview(inner);
  EXPECT_EQ(0U, outer->subviews()->count());
  EXPECT_EQ(window->contentView(), inner->superview());
  inner->release();
}

// Records what the action was called with. last_sender is not retained and serves only for
// comparison.
class Target : public NSObject {
 public:
  void clicked(id sender) {
    ++clicks;
    last_sender = sender;
  }
  int clicks = 0;
  id last_sender = nullptr;
};

TEST_F(WindowTest, ControlsSendTheirActionAndAreFoundByTag) {
  NSWindow* window = MakeWindow();
  Target target;
  NSButton* button = (new NSButton)->initWithFrame(NSMakeRect(20, 550, 16, 16));
  button->setTarget(&target);
  button->setAction(&Target::clicked);
  button->setTag(7);
  window->contentView()->addSubview(button);
  // The content view now keeps the button alive, so the pointer stays usable below.
  button->release();

  button->performClick(nil);
  EXPECT_EQ(1, target.clicks);
  EXPECT_EQ(static_cast<id>(button), target.last_sender);
  // A disabled control must swallow the click, so the count stays at 1.
  button->setEnabled(NO);
  button->performClick(nil);
  EXPECT_EQ(1, target.clicks);

  NSImageView* container = (new NSImageView)->initWithFrame(NSMakeRect(0, 0, 240, 260));
  container->setTag(22);
  window->contentView()->addSubview(container);
  container->release();
  // Both tagged views are found whatever order they were added in, and a tag nobody has gives
  // null.
  EXPECT_EQ(container, window->contentView()->viewWithTag(22));
  EXPECT_EQ(button, window->contentView()->viewWithTag(7));
  EXPECT_EQ(nullptr, window->contentView()->viewWithTag(99));

  NSTextField* field = (new NSTextField)->initWithFrame(NSMakeRect(0, 0, 100, 22));
  // A new field has empty text, not null, so reading it needs no check.
  EXPECT_EQ("", field->stringValue()->stdString());
  field->setStringValue(NSString::stringWithUTF8String("http://a.test/"));
  field->cell()->setWraps(NO);
  field->cell()->setScrollable(YES);
  EXPECT_EQ("http://a.test/", field->stringValue()->stdString());
  EXPECT_FALSE(field->cell()->wraps());
  // The field was never put in a window, so this gives up the reference taken when it was created.
  field->release();
}

TEST(NSImageTest, ImagesComeFromTheResourcesWithTheirSize) {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  NSImage* image = NSImage::imageNamed(NSString::stringWithUTF8String("probe_image.png"));
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(3, image->size().width);
  EXPECT_EQ(2, image->size().height);
  // The same object is expected, not an equal one: a second lookup by the same name must not load
  // another image.
  EXPECT_EQ(image, NSImage::imageNamed(NSString::stringWithUTF8String("probe_image.png")));
  NSImage* without_extension = NSImage::imageNamed(NSString::stringWithUTF8String("probe_image"));
  ASSERT_NE(nullptr, without_extension);
  EXPECT_EQ(3, without_extension->size().width);
  EXPECT_EQ(nullptr, NSImage::imageNamed(NSString::stringWithUTF8String("missing.png")));

  // Just the start of a GIF: the six-character signature, then width and height as two bytes each,
  // low byte first, so 10 00 is 16 and 20 00 is 32. The length of 10 leaves out the literal's
  // closing zero. No pixels follow, so the size has to come from the header.
  const char gif[] = "GIF89a\x10\x00\x20\x00";
  NSImage* from_data = (new NSImage)->initWithData(NSData::dataWithBytes_length(gif, 10));
  ASSERT_NE(nullptr, from_data);
  EXPECT_EQ(16, from_data->size().width);
  EXPECT_EQ(32, from_data->size().height);
  from_data->release();
  // Empty data makes the initializer itself return null.
  EXPECT_EQ(nullptr, (new NSImage)->initWithData(NSData::dataWithBytes_length("", 0)));
  pool->release();
}

}  // namespace
