/*
 * Builds and removes the view shown while a start page is slow to load, and holds the timer that
 * goes with it. The view is one tagged container with a picture above a line of text. The tag is
 * the only link between building and removing: no pointer is kept, so removal searches the content
 * view's direct subviews. The timer is a process-wide global with no lock, so its use has to stay
 * on the main thread.
 */
#include "LoadAnimation.h"

#include <vector>

#include "AppKit/NSColor.h"
#include "AppKit/NSFont.h"
#include "AppKit/NSImage.h"
#include "AppKit/NSImageView.h"
#include "AppKit/NSTextView.h"
#include "AppKit/NSView.h"
#include "Foundation/NSArray.h"
#include "Foundation/NSBundle.h"
#include "Foundation/NSData.h"
#include "Foundation/NSString.h"

namespace client {

// Holds a reference that CancelLoadAnimTimer releases. Cancel an earlier timer before storing a
// new one, or the old one leaks and can still fire.
dispatch_source_t g_load_anim_timer = nullptr;

namespace {

constexpr int kTextHeight = 20;
constexpr CGFloat kFontSize = 16;
const char kTextEn[] = "Connecting，wait please...";
const char kTextZh[] = "正在连接，请稍后...";

std::string WithoutFinalSlash(std::string url) {
  // Only one slash goes: "a/" becomes "a", but "a//" becomes "a/" and so does not equal "a".
  if (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

NSImage* LoadingPicture() {
  NSBundle* bundle = NSBundle::mainBundle();
  NSString* path = bundle ? bundle->pathForResource_ofType(NSString::stringWithUTF8String("loading"),
                                                           NSString::stringWithUTF8String("gif"))
                          : nullptr;
  NSData* data = path ? NSData::dataWithContentsOfFile(path) : nullptr;
  if (!data) return nullptr;
  // The caller owns the returned image and must release it. A missing bundle, file or readable
  // data gives null instead.
  NSImage* image = new NSImage;
  return image->initWithData(data);
}

}  // namespace

bool IsStartPageNavigation(const std::string& default_url, const std::string& request_url) {
  return WithoutFinalSlash(default_url) == WithoutFinalSlash(request_url);
}

NSRect LoadAnimFrame(NSRect content_bounds) {
  // In a content area of 1000 by 700 at the origin, the view lands at x = (1000 - 240) / 2 = 380
  // and y = (700 - 260) / 2 = 220. An area smaller than the view gives a negative offset, so the
  // view overhangs equally on both sides.
  return NSMakeRect(content_bounds.origin.x + (content_bounds.size.width - kLoadAnimWidth) * 0.5,
                    content_bounds.origin.y + (content_bounds.size.height - kLoadAnimHeight) * 0.5,
                    kLoadAnimWidth, kLoadAnimHeight);
}

NSView* MakeLoadAnimViewIn(NSView* content_view, bool chinese) {
  NSImageView* container = new NSImageView;
  container->initWithFrame(LoadAnimFrame(content_view->bounds()));
  container->setTag(kLoadAnimTag);

  NSImageView* picture = new NSImageView;
  // The picture is a 240 by 240 square starting above the 20-high text line, which together fill
  // the container's height of 260. Change kTextHeight or kLoadAnimHeight together.
  picture->initWithFrame(NSMakeRect(0, kTextHeight, kLoadAnimWidth, kLoadAnimWidth));
  if (NSImage* image = LoadingPicture()) {
    picture->setImage(image);
    // The image view retains its picture, so the reference from LoadingPicture is given up here.
    image->release();
  }
  picture->setAnimates(YES);

  NSTextView* text = new NSTextView;
  text->initWithFrame(NSMakeRect(0, 0, kLoadAnimWidth, kTextHeight));
  text->setBackgroundColor(NSColor::clearColor());
  text->setEditable(NO);
  text->setAlignment(static_cast<NSTextAlignment>(2));
  text->setFont(NSFont::systemFontOfSize(kFontSize));
  text->setTextColor(
      NSColor::colorWithCalibratedRed_green_blue_alpha(189 / 255.0, 198 / 255.0, 207 / 255.0, 1));
  text->setString(NSString::stringWithUTF8String(chinese ? kTextZh : kTextEn));

  container->addSubview(picture);
  // addSubview retains the child, so each release drops only the reference made by new. The
  // returned container therefore belongs to content_view and dies when it is removed, unless
  // someone else retained it.
  picture->release();
  container->addSubview(text);
  text->release();
  content_view->addSubview(container);
  container->release();
  return container;
}

void RemoveLoadAnimViews(NSView* content_view) {
  if (!content_view) return;
  // Matches are collected first and removed afterwards, because removing a view changes the list
  // of subviews and would upset the index loop.
  std::vector<NSView*> tagged;
  NSArray* subviews = content_view->subviews();
  for (NSUInteger i = 0; subviews && i < subviews->count(); ++i) {
    NSView* view = dynamic_cast<NSView*>(subviews->objectAtIndex(i));
    if (view && view->tag() == kLoadAnimTag) tagged.push_back(view);
  }
  for (NSView* view : tagged) view->removeFromSuperview();
}

void CancelLoadAnimTimer() {
  if (!g_load_anim_timer) return;
  // Cancelling comes before the release, so the handler is not started again. Clearing the pointer
  // makes a second call do nothing.
  dispatch_source_cancel(g_load_anim_timer);
  dispatch_release(g_load_anim_timer);
  g_load_anim_timer = nullptr;
}

}  // namespace client
