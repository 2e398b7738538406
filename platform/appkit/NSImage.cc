/*
 * Loads images by name, file or data and reads their size from a PNG or GIF header, without
 * decoding pixels. imageNamed searches the main bundle's resource folder and caches what it finds.
 * The init methods release the object and return nil when there is no data, so callers must use
 * the returned pointer.
 */
#include "AppKit/NSImage.h"

#include <unistd.h>

#include <map>

#include "Foundation/NSBundle.h"
#include "Foundation/NSData.h"
#include "Foundation/NSString.h"

namespace {

// The casts to unsigned char stop bytes from 0x80 up being sign-extended over the others. Bytes 00
// 00 01 00 give 256. The caller checks the length.
std::uint32_t BigEndian32(const std::string& b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// Bytes 2C 01 give 300.
std::uint32_t LittleEndian16(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}

// A leading dot or one before a slash does not count: icon.png has an extension, .icon and
// a.b/icon have none.
bool HasExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string::npos && dot > 0 && name.find('/', dot) == std::string::npos;
}

}  // namespace

bool NSImage::ReadImageSize(const std::string& bytes, NSSize* size) {
  static const char kPng[] = "\x89PNG\r\n\x1a\n";
  // The 24 bytes reach to the end of the height: signature at 0, IHDR at 12, width at 16 and
  // height at 20.
  if (bytes.size() >= 24 && bytes.compare(0, 8, kPng, 8) == 0 &&
      bytes.compare(12, 4, "IHDR") == 0) {
    *size = NSMakeSize(BigEndian32(bytes, 16), BigEndian32(bytes, 20));
    return true;
  }
  if (bytes.size() >= 10 &&
      (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0)) {
    *size = NSMakeSize(LittleEndian16(bytes, 6), LittleEndian16(bytes, 8));
    return true;
  }
  return false;
}

NSImage* NSImage::imageNamed(NSString* name) {
  if (name == nullptr || name->stdString().empty()) return nil;
  static std::map<std::string, NSImage*>* cache = new std::map<std::string, NSImage*>;
  auto cached = cache->find(name->stdString());
  if (cached != cache->end()) return cached->second;

  const std::string folder = NSBundle::mainBundle()->resourcePath()->stdString();
  std::string path = folder + "/" + name->stdString();
  // The name is tried as given first. An unreadable icon becomes icon.png, while icon.gif is left
  // alone.
  if (access(path.c_str(), R_OK) != 0 && !HasExtension(name->stdString())) path += ".png";
  NSImage* image = (new NSImage)->initWithContentsOfFile(platform::MakeString(path));
  // A miss is not cached, so a later call looks on disk again.
  if (image == nullptr) return nil;
  image->name_ = name->stdString();
  (*cache)[name->stdString()] = image;  // the cache keeps the one reference
  return image;
}

NSImage* NSImage::initWithContentsOfFile(NSString* path) {
  NSData* data = NSData::dataWithContentsOfFile(path);
  if (data == nullptr) {
    release();
    return nil;
  }
  NSImage* image = initWithData(data);
  if (image != nullptr) image->path_ = path->stdString();
  return image;
}

NSImage* NSImage::initWithData(NSData* data) {
  if (data == nullptr || data->length() == 0) {
    release();
    return nil;
  }
  // Data in another format still makes an image, with a zero size.
  if (!ReadImageSize(data->Bytes(), &size_)) size_ = NSZeroSize;
  return this;
}

NSString* NSImage::name() const { return name_.empty() ? nil : platform::MakeString(name_); }
