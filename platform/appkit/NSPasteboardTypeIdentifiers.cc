// Uniform type identifiers for MIME types and extensions: a table of the
// common ones, and a dynamic identifier derived from the tag otherwise.
#include <glib.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "AppKit/NSPasteboard.h"

// These two are recognized by address further down, so callers pass the constants themselves.
const CFStringRef kUTTagClassMIMEType = CFSTR("public.mime-type");
const CFStringRef kUTTagClassFilenameExtension = CFSTR("public.filename-extension");

namespace {

struct KnownType {
  const char* identifier;
  const char* mime_type;
  const char* extension;
};

// Searched from the top by one column at a time. A type with two extensions has two rows with the
// same identifier, so a MIME lookup gives the same answer whichever row matches. All tags are in
// lower case.
const KnownType kKnownTypes[] = {
    {"public.png", "image/png", "png"},
    {"public.jpeg", "image/jpeg", "jpg"},
    {"public.jpeg", "image/jpeg", "jpeg"},
    {"com.compuserve.gif", "image/gif", "gif"},
    {"public.svg-image", "image/svg+xml", "svg"},
    {"public.plain-text", "text/plain", "txt"},
    {"public.html", "text/html", "html"},
    {"public.html", "text/html", "htm"},
    {"public.xml", "text/xml", "xml"},
    {"public.json", "application/json", "json"},
    {"com.adobe.pdf", "application/pdf", "pdf"},
};

std::string Text(CFStringRef string) {
  // A null string, or one without direct UTF-8 access, becomes empty text.
  const char* text = string ? CFStringGetCStringPtr(string, kCFStringEncodingUTF8) : nullptr;
  return text ? text : std::string();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A dynamic identifier names its tag, so equal tags give equal identifiers.
std::string DynamicIdentifier(const std::string& tag_class, const std::string& tag) {
  // The class is part of the encoded text, so the same tag as extension and as MIME type gives two
  // identifiers.
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>((tag_class + "=" + tag).data()),
                                   tag_class.size() + 1 + tag.size());
  std::string identifier = std::string("dyn.") + encoded;
  g_free(encoded);
  std::replace(identifier.begin(), identifier.end(), '/', '_');
  std::replace(identifier.begin(), identifier.end(), '+', '-');
  // Padding carries no information. An unknown three-letter extension makes 29 bytes, thus 40
  // base64 characters with one '=', of which 39 remain after "dyn.".
  identifier.erase(std::remove(identifier.begin(), identifier.end(), '='), identifier.end());
  return identifier;
}

}  // namespace

CFStringRef UTTypeCreatePreferredIdentifierForTag(CFStringRef tag_class, CFStringRef tag,
                                                  CFStringRef /*conforming_to*/) {
  // A missing argument or an unknown tag class gives null; otherwise the caller owns the returned
  // string and must release it.
  if (!tag || !tag_class) return nullptr;
  const bool by_mime = tag_class == kUTTagClassMIMEType;
  if (!by_mime && tag_class != kUTTagClassFilenameExtension) return nullptr;
  // Case is ignored: "PNG" becomes "png" and finds public.png. Dynamic identifiers use the lowered
  // tag too.
  const std::string wanted = Lower(Text(tag));
  for (const KnownType& type : kKnownTypes) {
    if (wanted == (by_mime ? type.mime_type : type.extension)) {
      return CFStringCreateWithCString(nullptr, type.identifier, kCFStringEncodingUTF8);
    }
  }
  return CFStringCreateWithCString(nullptr, DynamicIdentifier(Text(tag_class), wanted).c_str(),
                                   kCFStringEncodingUTF8);
}
