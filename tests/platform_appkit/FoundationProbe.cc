// Prints what Foundation finds at start, one "name=value" per line.
#include <cstdio>

#include "Foundation/Foundation.h"

namespace {

void Print(const char* name, NSString* value) {
  // A null string becomes "(nil)", so the key still gets its line; NSBundleTest.cc compares with
  // that exact text when the probe has no identifier or config file.
  std::printf("%s=%s\n", name, value != nullptr ? value->UTF8String() : "(nil)");
}

}  // namespace

int main() {
  NSAutoreleasePool* pool = new NSAutoreleasePool;
  NSBundle* bundle = NSBundle::mainBundle();
  Print("bundle", bundle->bundlePath());
  Print("executable", bundle->executablePath());
  Print("resources", bundle->resourcePath());
  Print("identifier", bundle->bundleIdentifier());
  // Name and type must match "Probe Config.xml", which NSBundleTest.cc writes into its fake
  // bundle.
  Print("config", bundle->pathForResource_ofType(NSString::stringWithUTF8String("Probe Config"),
                                                 NSString::stringWithUTF8String("xml")));
  NSArray* languages = NSLocale::preferredLanguages();
  Print("first_language", static_cast<NSString*>(languages->firstObject()));
  // With no entry for the key, the given default "(none)" is printed, which differs from "(nil)".
  Print("title", bundle->localizedStringForKey_value_table(
                     NSString::stringWithUTF8String("title"),
                     NSString::stringWithUTF8String("(none)"), nullptr));
  pool->release();
  return 0;
}
