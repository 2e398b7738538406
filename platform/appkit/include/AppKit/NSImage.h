// Images known by their file: the size is read from a PNG or GIF header
// (zero for other or unreadable data); no pixels are decoded.
#pragma once

#include <string>

#include "Foundation/NSGeometry.h"
#include "Foundation/NSObject.h"

class NSData;
class NSString;

class NSImage : public NSObject {
 public:
  NSImage() = default;

  // Main thread. The image of the main bundle's Resources/name (also tried
  // with ".png" when the name has no extension); nil when there is no such
  // file. The same object for the same name.
  static NSImage* imageNamed(NSString* name);

  // For `new NSImage`: this, or nil (after releasing this) when the file
  // cannot be read or the data is empty.
  NSImage* initWithContentsOfFile(NSString* path);
  NSImage* initWithData(NSData* data);

  NSSize size() const { return size_; }
  void setSize(NSSize size) { size_ = size; }
  NSString* name() const;                            // nil unless made by imageNamed
  const std::string& Path() const { return path_; }  // "" unless from a file

  // Width and height of PNG or GIF data; false for other data.
  static bool ReadImageSize(const std::string& bytes, NSSize* size);

 private:
  NSSize size_;
  std::string name_;
  std::string path_;
};
